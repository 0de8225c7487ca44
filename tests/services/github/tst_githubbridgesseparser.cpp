/*
 * Checks the two stages that turn bridge stream bytes into messages. GitHubBridgeLineFramer cuts
 * bytes into lines, and its static decode drops lines it cannot decode. GitHubBridgeSSEParser
 * collects fields and returns a message when a block ends. parseChunks chains them as one
 * connection would, keeping one framer and one parser across all chunks so partial lines carry
 * over. The tests cover field rules, CR handling, chunk boundaries and the line-length limit that
 * puts the framer into an overflowed state.
 */
#include "common/TestHome.h"
#include "services/github/GitHubBridgeLineFramer.h"
#include "services/github/GitHubBridgeSSEParser.h"

#include <QtTest>

namespace {

const QByteArray kEvent = R"({"schema_version":1,"event":"issues","action":"opened","repo_full_name":"o/r",)"
                          R"("number":7,"delivery_id":"d","sent_at":"t","title":"T","url":"u"})";

// Frames and parses a whole byte stream the way one connection does, cut into the given chunks.
QList<GitHubBridgeStreamMessage> parseChunks(const QList<QByteArray> &chunks)
{
    // One framer and one parser for all chunks, so a line or block cut between chunks is still
    // joined.
    GitHubBridgeLineFramer framer;
    GitHubBridgeSSEParser parser;
    QList<GitHubBridgeStreamMessage> messages;
    for (const QByteArray &chunk : chunks) {
        for (const QByteArray &line : framer.append(chunk)) {
            const std::optional<QString> text = GitHubBridgeLineFramer::decode(line);
            // A line that fails to decode is skipped without ending the block.
            if (!text)
                continue;
            // feed returns a message only on the blank line that closes a usable block.
            if (std::optional<GitHubBridgeStreamMessage> message = parser.feed(*text))
                messages.append(*message);
        }
    }
    return messages;
}

QList<GitHubBridgeStreamMessage> parse(const QByteArray &stream)
{
    return parseChunks({ stream });
}

GitHubBridgeEvent event7()
{
    return *GitHubBridgeEvent::fromJson(kEvent);
}

// Wraps a literal as a present optional id, to tell an empty id apart from std::nullopt in
// expectations.
std::optional<QString> text(const char *value)
{
    return QString::fromUtf8(value);
}

using Messages = QList<GitHubBridgeStreamMessage>;

} // namespace

class TestGitHubBridgeSSEParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesBlocks_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<Messages>("expected");
        const QByteArray data = "data: " + kEvent + "\n";
        const auto github = [](std::optional<QString> id) {
            return GitHubBridgeStreamMessage::github(event7(), id);
        };
        QTest::newRow("github with id") << "event: github\n" + data + "id: 42\n\n"
                                        << Messages { github(text("42")) };
        // Each block starts without an id: the second block has none even though the first had 1.
        QTest::newRow("id not carried to the next block")
            << "event: github\n" + data + "id: 1\n\nevent: github\n" + data + "\n"
            << Messages { github(text("1")), github(std::nullopt) };
        // "id:" with nothing after it gives a present but empty id.
        QTest::newRow("empty id is present") << "event: github\n" + data + "id:\n\n"
                                             << Messages { github(text("")) };
        QTest::newRow("json split over data lines") << QByteArray(
            "event: github\ndata: {\"schema_version\":1,\"event\":\"issues\",\"action\":\"opened\",\n"
            "data: \"repo_full_name\":\"o/r\",\"number\":7,\"delivery_id\":\"d\",\"sent_at\":\"t\","
            "\"title\":\"T\",\"url\":\"u\"}\n\n") << Messages { github(std::nullopt) };
        // Tabs and spaces are trimmed after the colon and at the end of the value, in the event
        // name, data and id alike.
        QTest::newRow("blanks trimmed at both ends") << "event:\t github  \ndata:   " + kEvent
                + " \t\nid:  9 \n\n" << Messages { github(text("9")) };
        QTest::newRow("crlf") << "event: github\r\ndata: " + kEvent + "\r\n\r\n"
                              << Messages { github(std::nullopt) };
        // Lines starting with a colon are comments, and unknown fields such as retry are ignored.
        QTest::newRow("comments and unknown fields ignored")
            << ": keep-alive\nevent: github\nretry: 10\n: x\ndata\n" + data + "\n"
            << Messages { github(std::nullopt) };
        QTest::newRow("resync reason")
            << QByteArray("event: resync\ndata: {\"reason\":\"epoch\"}\nid: 3\n\n")
            << Messages { GitHubBridgeStreamMessage::resync(text("epoch"), text("3")) };
        // A resync whose data is not JSON still yields a message, with no reason and no id; a
        // resync with no data line yields nothing.
        QTest::newRow("resync without json")
            << QByteArray("event: resync\ndata: not json\n\n")
            << Messages { GitHubBridgeStreamMessage::resync(std::nullopt, std::nullopt) };
        QTest::newRow("resync without data") << QByteArray("event: resync\n\n") << Messages {};
        // Event names are matched case-sensitively, and a block without an event line yields
        // nothing.
        QTest::newRow("name differs in case") << "event: GitHub\n" + data + "\n" << Messages {};
        QTest::newRow("no event line") << data + "\n" << Messages {};
        // A payload that fails to parse drops only its own block; the next block still comes out.
        QTest::newRow("broken payload then good block")
            << "event: github\ndata: {\"number\":\"7\"}\n\nevent: github\n" + data + "\n"
            << Messages { github(std::nullopt) };
        QTest::newRow("invalid utf-8 line does not end the block") << QByteArray(
            "event: github\ndata: "
            "{\"schema_version\":1,\"event\":\"issues\",\"action\":\"opened\",\n\xff\xfe\n"
            "data: \"repo_full_name\":\"o/r\",\"number\":7,\"delivery_id\":\"d\",\"sent_at\":\"t\","
            "\"title\":\"T\",\"url\":\"u\"}\n\n") << Messages { github(std::nullopt) };
        // A block without the closing blank line never comes out.
        QTest::newRow("open block at the end is lost") << "event: github\n" + data << Messages {};
    }

    void parsesBlocks()
    {
        QFETCH(QByteArray, stream);
        QFETCH(Messages, expected);
        QCOMPARE(parse(stream), expected);
    }

    void twoCarriageReturnsKeepOne()
    {
        GitHubBridgeLineFramer framer;
        // Only the CR right before LF is stripped: "\r\r\n" keeps one CR, and a lone CR inside a
        // line stays.
        QCOMPARE(framer.append("data: x\r\r\n"), QList<QByteArray> { "data: x\r" });
        QCOMPARE(framer.append("a\rb\n"), QList<QByteArray> { "a\rb" });
    }

    // Every split point of the stream, CR/LF pairs included, gives the same messages.
    void chunkBoundariesChangeNothing()
    {
        const QByteArray stream = "event: github\r\ndata: " + kEvent + "\r\nid: 5\r\n\r\n: ping\r\n"
            + "event: resync\r\ndata: {}\r\n\r\n";
        const Messages whole = parse(stream);
        QCOMPARE(whole.size(), 2);
        // Tries every two-way split, including each point between a CR and its LF, then feeds one
        // byte at a time.
        for (qsizetype cut = 1; cut < stream.size(); ++cut)
            QCOMPARE(parseChunks({ stream.first(cut), stream.sliced(cut) }), whole);
        QList<QByteArray> bytes;
        for (char c : stream)
            bytes.append(QByteArray(1, c));
        QCOMPARE(parseChunks(bytes), whole);
    }

    void longLinesOverflow_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<bool>("overflowed");
        QTest::addColumn<int>("lines");
        const QByteArray limit(64, 'x');
        // 64 bytes plus CRLF sits at the limit and passes as one line.
        QTest::newRow("line at the limit") << QList<QByteArray> { limit + "\r\n" } << false << 1;
        // "a" comes out, the 65-byte line overflows, and "b" after it is lost.
        QTest::newRow("complete line past the limit")
            << QList<QByteArray> { "a\n" + limit + "y\nb\n" } << true << 1;
        // 40 + 25 = 65 bytes pending without a line end overflow before any newline arrives.
        QTest::newRow("pending tail past the limit")
            << QList<QByteArray> { "a\n" + limit.first(40), limit.first(25) } << true << 1;
    }

    void longLinesOverflow()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(bool, overflowed);
        QFETCH(int, lines);
        GitHubBridgeLineFramer framer(64);
        int count = 0;
        for (const QByteArray &chunk : chunks)
            count += framer.append(chunk).size();
        QCOMPARE(framer.hasOverflowed(), overflowed);
        QCOMPARE(count, lines);
        if (overflowed) {
            // Once overflowed, the framer emits nothing more and holds no bytes.
            QCOMPARE(framer.append("more\n").size(), 0);
            QCOMPARE(framer.pendingByteCount(), 0);
        }
    }

    void defaultLimitIsOneMebibyte() { QCOMPARE(GitHubBridgeLineFramer().maximumLineLength(), 1024 * 1024); }
};

QUORVANE_TEST_GUILESS_MAIN(TestGitHubBridgeSSEParser)
#include "tst_githubbridgesseparser.moc"
