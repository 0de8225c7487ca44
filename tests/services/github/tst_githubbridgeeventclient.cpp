/*
 * Drives GitHubBridgeEventClient against a local HttpTestServer and checks everything the client
 * reports: parsed stream messages, connect callbacks, the delays sent by reconnectScheduled, the
 * requests it makes and the BRIDGE lines it writes to the scan log. Each test builds a Harness.
 * Its responder decides, per connection index, what the server writes. The test then starts the
 * client, waits with QTRY_* for the expected messages or requests, and stops it. Fake wake and
 * path monitors let tests force reconnects by emitting their signals directly. The last tests call
 * the static helpers backoffSeconds, streamUrl and BridgeUrlPolicy::isAllowed with no network.
 */
#include "common/HttpTestServer.h"
#include "common/ScanLogProbe.h"
#include "common/TestHome.h"
#include "platform/NetworkPathMonitor.h"
#include "platform/SystemWakeMonitor.h"
#include "services/github/BridgeUrlPolicy.h"
#include "services/github/GitHubBridgeEventClient.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// The harness aborts the whole run if this exact value shows up in any log line, so it must not
// match any other text the tests expect in the log.
const QString kToken = QStringLiteral("s3cret-token-value");

// The tests build their expected messages from GitHubBridgeEvent::fromJson of this same text, so
// changing a field here changes every expectation at once; its number 7 is also checked directly.
const QByteArray kEventJson = R"({"schema_version":1,"event":"issues","action":"opened",)"
                              R"("repo_full_name":"o/r","number":7,"delivery_id":"d","sent_at":"t"})";

// Builds one server-sent-event block: an event line, a data line and an id line, closed by the
// blank line that ends the block. The id line is written only when id is non-null. The default
// QByteArray() is null, so githubBlock() leaves the id out. An empty but non-null id would still
// write an id line.
QByteArray githubBlock(const QByteArray &id = QByteArray())
{
    QByteArray block = "event: github\ndata: " + kEventJson + "\n";
    if (!id.isNull())
        block += "id: " + id + "\n";
    return block + "\n";
}

// Adds nothing; tests emit its resumed() signal themselves to play a system wake.
class FakeWakeMonitor : public SystemWakeMonitor
{
};

// Counts start and stop calls so tests can check when the client switches path monitoring on and
// off; tests emit pathUpdated on it directly.
class FakePathMonitor : public NetworkPathMonitor
{
public:
    void start() override { ++starts; }
    void stop() override { ++stops; }
    int starts = 0;
    int stops = 0;
};

// One client against one test server, with everything the client reports.
class Harness
{
public:
    // backoffSecondMs defaults to 1, so even 60-second backoff steps pass in milliseconds and a
    // test can watch many reconnects; stopDuringBackoff passes 60000 to keep one pending.
    explicit Harness(HttpTestServer::Responder responder, int backoffSecondMs = 1,
                     int provenConnectionMs = GitHubBridgeEventClient::Timing().provenConnectionMs)
        : server(std::move(responder))
    {
        if (!logDir.isValid())
            qFatal("no temporary directory");
        // Sends the scan log to the temporary directory, so each harness reads only the lines its
        // own client wrote.
        logPath = ScanLogProbe::useFreshLog(logDir.path());
        if (!server.listen())
            qFatal("cannot listen");
        // Points the client at the server root with the test token; tests may change url or reset
        // the whole optional before start() to test refused or missing credentials.
        credentials = GitHubBridgeCredentials { server.url(QStringLiteral("/")), kToken };
        auto wakeMonitor = std::make_unique<FakeWakeMonitor>();
        auto pathMonitor = std::make_unique<FakePathMonitor>();
        // The client takes ownership of both monitors below, so raw pointers are kept first; they
        // stay valid only while client lives.
        wake = wakeMonitor.get();
        path = pathMonitor.get();
        GitHubBridgeEventClient::Timing timing;
        timing.backoffSecondMs = backoffSecondMs;
        timing.provenConnectionMs = provenConnectionMs;
        client = std::make_unique<GitHubBridgeEventClient>(
            [this] {
                if (onCredentials)
                    onCredentials();
                return credentials;
            },
            [this] {
                // Counts only streams the client accepted; error statuses such as 401 never reach
                // this callback, as unauthorizedBacksOffUpToOneMinute checks.
                ++connects;
                if (onConnect)
                    onConnect();
            },
            [this](const GitHubBridgeStreamMessage &message) {
                messages.append(message);
                if (onMessage)
                    onMessage(message);
            },
            std::move(wakeMonitor), std::move(pathMonitor), timing);
        // Records each reconnectScheduled signal; delaySeconds reads their first arguments in
        // order.
        delays = std::make_unique<QSignalSpy>(client.get(), &GitHubBridgeEventClient::reconnectScheduled);
    }

    // Scans every line of the log, BRIDGE or not, and aborts if the token appears anywhere; only
    // then does it keep just the lines starting with BRIDGE.
    QStringList bridgeLog() const
    {
        QStringList lines = ScanLogProbe::messages(logPath);
        const QStringList all = lines;
        for (const QString &line : all) {
            if (line.contains(kToken))
                qFatal("the token reached the log");
        }
        lines.removeIf([](const QString &line) { return !line.startsWith(QLatin1String("BRIDGE")); });
        return lines;
    }

    // Turns the recorded signals into a list, e.g. two reconnects after short connections give {
    // 1, 2 }.
    QList<int> delaySeconds() const
    {
        QList<int> values;
        for (const QList<QVariant> &arguments : *delays)
            values.append(arguments.at(0).toInt());
        return values;
    }

    // Members are destroyed in reverse order: the spy goes first, then the client together with
    // the monitors it owns, then the server.
    QTemporaryDir logDir;
    QString logPath;
    HttpTestServer server;
    // Optional so a test can reset it and make the provider answer with no credentials.
    std::optional<GitHubBridgeCredentials> credentials;
    FakeWakeMonitor *wake = nullptr;
    FakePathMonitor *path = nullptr;
    std::unique_ptr<GitHubBridgeEventClient> client;
    std::unique_ptr<QSignalSpy> delays;
    QList<GitHubBridgeStreamMessage> messages;
    // Runs after the message is appended, so a hook that stops the client finds it already
    // counted.
    std::function<void(const GitHubBridgeStreamMessage &)> onMessage;
    // Runs while the client waits for its credentials, as a keyring's event loop would.
    std::function<void()> onCredentials;
    // Runs when the client has taken a stream.
    std::function<void()> onConnect;
    int connects = 0;
};

// Writes the pieces one event-loop turn apart, so the client reads them separately.
void writeLater(QTcpSocket *socket, QList<QByteArray> pieces, bool chunked, std::function<void()> then)
{
    // The recursion ends here; then runs only after the last piece was written.
    if (pieces.isEmpty()) {
        if (then)
            then();
        return;
    }
    // pieces is a by-value copy, so taking the first element leaves the caller's list alone; the
    // lambda carries the shortened list into the next turn.
    const QByteArray piece = pieces.takeFirst();
    HttpTestServer::writeBody(socket, piece, chunked);
    // The socket is the timer's context, so if it is destroyed the remaining writes are dropped
    // with it.
    QTimer::singleShot(15, socket, [=] { writeLater(socket, pieces, chunked, then); });
}

} // namespace

class TestGitHubBridgeEventClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eventsWithAndWithoutIdsAndLastEventID()
    {
        // Connection 0 ends cleanly after an event with id 7. Connection 1 is cut off after an
        // event without an id. Connection 2 sends a resync with id 9 and stays open. Any later
        // index would get only the head.
        Harness h([](int index, const HttpTestServer::Request &, QTcpSocket *socket) {
            HttpTestServer::writeStreamHead(socket);
            if (index == 0) {
                HttpTestServer::writeBody(socket, ": hello\n\n" + githubBlock("7"));
                HttpTestServer::endChunkedBody(socket);
            } else if (index == 1) {
                HttpTestServer::writeBody(socket, githubBlock());
                QTimer::singleShot(20, socket, [socket] { socket->abort(); }); // dropped, no chunk end
            } else if (index == 2) {
                HttpTestServer::writeBody(socket, "event: resync\ndata: {\"reason\":\"epoch\"}\nid: 9\n\n");
            }
        });
        h.client->start();
        // A second start() must not open another stream; the log check below expects one start
        // line.
        h.client->start();
        QTRY_COMPARE(h.messages.size(), 3);
        h.client->stop();

        // The expected event comes from the same JSON the server sent, so only framing and ids are
        // under test here.
        const auto event = *GitHubBridgeEvent::fromJson(kEventJson);
        QCOMPARE(h.messages,
                 (QList<GitHubBridgeStreamMessage> {
                     GitHubBridgeStreamMessage::github(event, QStringLiteral("7")),
                     GitHubBridgeStreamMessage::github(event, std::nullopt),
                     GitHubBridgeStreamMessage::resync(QStringLiteral("epoch"), QStringLiteral("9")) }));
        QCOMPARE(h.client->lastEventID(), std::optional<QString>(QStringLiteral("9")));
        QCOMPARE(h.connects, 3);
        // Short connections back off, events or not.
        QCOMPARE(h.delaySeconds(), (QList<int> { 1, 2 }));

        const QList<HttpTestServer::Request> &requests = h.server.requests();
        QCOMPARE(requests.size(), 3);
        for (const HttpTestServer::Request &request : requests) {
            QCOMPARE(request.method, QByteArray("GET"));
            QCOMPARE(request.target, QByteArray("/events"));
            QCOMPARE(request.header("Authorization"), "Bearer " + kToken.toUtf8());
            QCOMPARE(request.header("Accept"), QByteArray("text/event-stream"));
        }
        // Request 1 resumes from id 7, but request 2 sends no Last-Event-ID. The last message
        // before it had no id, so the client sends the id of the latest message, not the latest id
        // ever seen.
        QVERIFY(!requests.at(0).hasHeader("Last-Event-ID"));
        QCOMPARE(requests.at(1).header("Last-Event-ID"), QByteArray("7"));
        QVERIFY(!requests.at(2).hasHeader("Last-Event-ID"));

        const QStringList log = h.bridgeLog();
        // The connect line shows the server root URL, not the /events target the requests use.
        const QString connectLine
            = QStringLiteral("BRIDGE client connect to ") + h.server.url("/").toString();
        QCOMPARE(log.count(QStringLiteral("BRIDGE client start")), 1);
        QCOMPARE(log.count(connectLine), 3);
        QCOMPARE(log.count(QStringLiteral("BRIDGE stream connected")), 3);
        QVERIFY(log.contains(QStringLiteral("BRIDGE stream ended")));
        QVERIFY(log.contains(
            QStringLiteral("BRIDGE stream parsed github event=issues action=opened repo=o/r number=7")));
        QVERIFY(log.contains(QStringLiteral("BRIDGE stream parsed resync reason=epoch")));
        // stop() must be the last thing logged, after any stream-ended lines.
        QCOMPARE(log.last(), QStringLiteral("BRIDGE client stop"));
    }

    void linesCutAcrossReads_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("chunked body") << true;
        QTest::newRow("body until close") << false;
    }

    void linesCutAcrossReads()
    {
        QFETCH(bool, chunked);
        // CRLF line ends here, unlike githubBlock, so one cut can fall between a CR and its LF.
        const QByteArray stream = "event: github\r\ndata: " + kEventJson + "\r\nid: 42\r\n\r\n";
        // There are four pieces. The first is five bytes, which ends inside the word "event". The
        // second runs to the middle of the JSON. The third runs up to and including the CR before
        // "id:". The fourth starts with that LF. writeLater sends them 15 ms apart.
        const qsizetype insideData = stream.indexOf("repo_full_name");
        const qsizetype betweenCrLf = stream.indexOf("\r\nid:") + 1;
        const QList<QByteArray> pieces { stream.first(5), stream.sliced(5, insideData - 5),
                                         stream.sliced(insideData, betweenCrLf - insideData),
                                         stream.sliced(betweenCrLf) };
        Harness h([chunked, pieces](int, const HttpTestServer::Request &, QTcpSocket *socket) {
            // For the chunked row each piece is its own chunk; otherwise the body has no framing
            // and runs until the connection closes.
            HttpTestServer::writeStreamHead(socket, chunked);
            writeLater(socket, pieces, chunked, {});
        });
        h.client->start();
        QTRY_COMPARE(h.messages.size(), 1);
        QCOMPARE(h.messages.first().lastEventID(), std::optional<QString>(QStringLiteral("42")));
        QCOMPARE(h.messages.first().event().number, 7);
        h.client->stop();
    }

    void unauthorizedBacksOffUpToOneMinute()
    {
        Harness h([](int, const HttpTestServer::Request &, QTcpSocket *socket) {
            // Every attempt is refused, so no stream is ever accepted and the backoff never
            // resets.
            HttpTestServer::writeStatus(socket, 401);
        });
        h.client->start();
        QTRY_VERIFY(h.delays->size() >= 9);
        h.client->stop();
        // The delays double from 1 to 32 and then hold at 60.
        QCOMPARE(h.delaySeconds().first(9), (QList<int> { 1, 2, 4, 8, 16, 32, 60, 60, 60 }));
        QCOMPARE(h.connects, 0);
        // The attempt counter is capped rather than growing with each failure.
        QVERIFY(h.client->reconnectAttempt() <= GitHubBridgeEventClient::kMaximumReconnectAttempt);
        QVERIFY(h.bridgeLog().count(QStringLiteral("BRIDGE stream HTTP status 401")) >= 9);
        // Every retry still sends the bearer token; the 401 does not make the client drop it.
        for (const HttpTestServer::Request &request : h.server.requests())
            QCOMPARE(request.header("Authorization"), "Bearer " + kToken.toUtf8());
    }

    void acceptedStreamResetsBackoffOnlyOnceProven_data()
    {
        // Each row pairs how long a stream stays open (openMs) with how long it must stay open to
        // count as proven (provenMs). With 0 against 30000, no connection is proven and the delays
        // double. With 150 against 20, every connection is proven, so each delay starts again at
        // 1.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("openMs");
        QTest::addColumn<int>("provenMs");
        QTest::addColumn<QList<int>>("delays");
        const QByteArray resync = "event: resync\ndata: {}\n\n";
        QTest::newRow("200 then close") << QByteArray() << 0 << 30000 << QList<int> { 1, 2, 4, 8, 16 };
        QTest::newRow("200, resync, close") << resync << 0 << 30000 << QList<int> { 1, 2, 4, 8, 16 };
        QTest::newRow("open long enough") << resync << 150 << 20 << QList<int> { 1, 1, 1, 1, 1 };
        // A bridge that hands over one event and closes has not proved itself either.
        QTest::newRow("event, close") << githubBlock() << 0 << 30000 << QList<int> { 1, 2, 4, 8, 16, 32, 60 };
        QTest::newRow("event, open long enough")
            << githubBlock() << 150 << 20 << QList<int> { 1, 1, 1, 1, 1 };
    }

    void acceptedStreamResetsBackoffOnlyOnceProven()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, openMs);
        QFETCH(int, provenMs);
        QFETCH(QList<int>, delays);
        // The stream ends `openMs` after the client took it, not after the server sent it: a busy
        // client may read the head late, and the time open is what it saw.
        auto stream = std::make_shared<QPointer<QTcpSocket>>();
        Harness h(
            [body, stream](int, const HttpTestServer::Request &, QTcpSocket *socket) {
                *stream = socket;
                HttpTestServer::writeStreamHead(socket);
                if (!body.isEmpty())
                    HttpTestServer::writeBody(socket, body);
            },
            1, provenMs);
        // Runs when the client takes the stream. The shared pointer hands it the socket the
        // responder just saw. The QPointer turns null if that socket is gone before the timer
        // fires, so the chunk end is then skipped.
        h.onConnect = [stream, openMs] {
            const QPointer<QTcpSocket> socket = *stream;
            QTimer::singleShot(openMs, socket.data(), [socket] {
                if (socket)
                    HttpTestServer::endChunkedBody(socket);
            });
        };
        h.client->start();
        // Waits up to 20 s, longer than the QTRY default, for the expected number of reconnects.
        QTRY_VERIFY_WITH_TIMEOUT(h.delays->size() >= delays.size(), 20000);
        h.client->stop();
        QCOMPARE(h.delaySeconds().first(delays.size()), delays);
        // Every delay here follows an accepted stream, so there are at least as many connects as
        // delays.
        QVERIFY(h.connects >= delays.size());
    }

    void backoffSteps()
    {
        // The delay doubles from 1 with each attempt and stops at 60. Attempt 5 gives 2^5 = 32;
        // attempt 6 would give 64 and is cut to 60.
        QCOMPARE(GitHubBridgeEventClient::backoffSeconds(0), 1);
        QCOMPARE(GitHubBridgeEventClient::backoffSeconds(5), 32);
        QCOMPARE(GitHubBridgeEventClient::backoffSeconds(6), 60);
        QCOMPARE(GitHubBridgeEventClient::backoffSeconds(40), 60);
    }

    void garbageIsDroppedAndLongLinesEndTheConnection()
    {
        // Only the first connection gets the hostile input; the second just opens a stream. The
        // input is garbage bytes, orphan data, broken JSON, a ":::" line and a block with unusable
        // data. Of all that, only the block with id 1 must become a message.
        Harness h([](int index, const HttpTestServer::Request &, QTcpSocket *socket) {
            HttpTestServer::writeStreamHead(socket);
            if (index > 0)
                return;
            static const char garbage[] = "\x00\xff\xfe\x01 garbage\n";
            HttpTestServer::writeBody(socket, QByteArray(garbage, sizeof garbage - 1));
            HttpTestServer::writeBody(socket,
                                      "data: orphan\n\nevent: github\ndata: {broken\n\n:::\nevent: github\n");
            HttpTestServer::writeBody(socket, "data: \xc3\x28\n\n" + githubBlock("1"));
            // This writes 1 MiB plus 10 bytes with no line end. The pending line passes the
            // 1048576-byte limit, so the client closes the connection and reconnects.
            HttpTestServer::writeBody(socket, QByteArray(1024 * 1024 + 10, 'x'));
        });
        h.client->start();
        QTRY_COMPARE(h.server.requests().size(), 2);
        QCOMPARE(h.messages.size(), 1);
        QCOMPARE(h.messages.first().lastEventID(), std::optional<QString>(QStringLiteral("1")));
        // One reconnect after the overflow; the second connection stays open, so no further delay
        // follows.
        QCOMPARE(h.delaySeconds(), QList<int> { 1 });
        QVERIFY(h.bridgeLog().contains(
            QStringLiteral("BRIDGE stream line longer than 1048576 bytes; closing the connection")));
        // The reconnect resumes from the last id read before the overflow.
        QCOMPARE(h.server.requests().at(1).header("Last-Event-ID"), QByteArray("1"));
        h.client->stop();
    }

    void serverTextsAreCutInLogLines_data()
    {
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QString>("logged");
        // A 1000-byte reason is logged as its first 300 characters.
        QTest::newRow("long") << QByteArray(1000, 'r') << QString(300, u'r');
        // Hidden before the cut, so the part left of a secret cut in two does not show.
        QTest::newRow("token across the cut") << QByteArray(290, 'r') + " token ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              << QString(QString(290, u'r') + QStringLiteral(" token ***"));
    }

    void serverTextsAreCutInLogLines()
    {
        QFETCH(QByteArray, reason);
        QFETCH(QString, logged);
        Harness h([reason](int, const HttpTestServer::Request &, QTcpSocket *socket) {
            HttpTestServer::writeStreamHead(socket);
            HttpTestServer::writeBody(socket, "event: resync\ndata: {\"reason\":\"" + reason + "\"}\n\n");
        });
        h.client->start();
        QTRY_COMPARE(h.messages.size(), 1);
        h.client->stop();
        // The message keeps the whole reason; only the log line is cut.
        QCOMPARE(h.messages.first().reason()->size(), reason.size());
        // In the token row, 290 r plus " token " is already 297 characters. A plain cut at 300
        // would leave three letters of the secret. Masking first gives 290 + " token ***" = 300
        // characters.
        QVERIFY(h.bridgeLog().contains(QStringLiteral("BRIDGE stream parsed resync reason=") + logged));
    }

    void redirectIsNotFollowed_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("301") << 301;
        QTest::newRow("302") << 302;
        QTest::newRow("307") << 307;
        QTest::newRow("308") << 308;
    }

    void redirectIsNotFollowed()
    {
        QFETCH(int, status);
        HttpTestServer other([](int, const HttpTestServer::Request &, QTcpSocket *socket) {
            HttpTestServer::writeStreamHead(socket);
        });
        // Another loopback address: another host as far as the client can tell.
        if (!other.listen(QHostAddress(QStringLiteral("127.0.0.2"))))
            QVERIFY(other.listen(QHostAddress::LocalHost));
        QUrl target = other.url(QStringLiteral("/events"));
        // If the other server also ended up on the usual loopback address, naming it localhost
        // still gives a host that differs from the harness server's URL.
        if (target.host() == QLatin1String("127.0.0.1"))
            target.setHost(QStringLiteral("localhost"));
        Harness h([status, target](int, const HttpTestServer::Request &, QTcpSocket *socket) {
            // Every answer is a redirect whose Location points at the other server.
            HttpTestServer::writeStatus(socket, status, "Location: " + target.toEncoded() + "\r\n");
        });
        h.client->start();
        // At least two requests to the harness server show the client retried there instead of
        // following Location.
        QTRY_VERIFY(h.server.requests().size() >= 2);
        h.client->stop();
        // Gives a late request to the other server time to arrive, so it would be counted.
        QTest::qWait(50);
        QCOMPARE(other.requests().size(), 0);
        QVERIFY(h.bridgeLog().contains(QStringLiteral("BRIDGE stream HTTP status %1").arg(status)));
        QCOMPARE(h.delaySeconds().first(), 1);
    }

    void tokenGoesOnlyToAllowedUrls()
    {
        // The responder never answers; no request is expected to reach it anyway.
        Harness h([](int, const HttpTestServer::Request &, QTcpSocket *) {});
        // A plain http URL to a non-loopback host, carrying user info, a query and a fragment.
        h.credentials->url = QUrl(QStringLiteral("http://user:pw@192.0.2.1:9/hook?key=abc#frag"));
        h.client->start();
        QTRY_VERIFY(h.bridgeLog().size() >= 3);
        // The connect line drops user info, query and fragment, and the client refuses before
        // sending anything.
        QCOMPARE(h.bridgeLog(),
                 (QStringList { QStringLiteral("BRIDGE client start"),
                                QStringLiteral("BRIDGE client connect to http://192.0.2.1:9/hook"),
                                QStringLiteral("BRIDGE client refused URL; the token is sent only over https "
                                               "or to a loopback host") }));
        // A refused URL schedules no reconnect.
        QCOMPARE(h.delays->size(), 0);
        h.client->stop();
    }

    void connectLineHidesUserInfoAndQuery()
    {
        Harness h([](int, const HttpTestServer::Request &, QTcpSocket *socket) {
            HttpTestServer::writeStreamHead(socket);
        });
        // The query is set on the base URL given to the client, not on the server's own URL.
        QUrl url = h.server.url(QStringLiteral("/"));
        url.setUserName(QStringLiteral("mona"));
        url.setPassword(QStringLiteral("hunter2"));
        url.setQuery(QStringLiteral("access_token=abc123"));
        h.credentials->url = url;
        h.client->start();
        QTRY_COMPARE(h.connects, 1);
        h.client->stop();
        // The query still reaches the server: "/" became "/events" and the query was kept.
        QCOMPARE(h.server.requests().first().target, QByteArray("/events?access_token=abc123"));
        const QStringList log = h.bridgeLog();
        // The log line shows only the server root, without the added parts.
        QVERIFY(log.contains(QStringLiteral("BRIDGE client connect to ") + h.server.url("/").toString()));
        QVERIFY(!log.join('\n').contains(QLatin1String("hunter2")));
        QVERIFY(!log.join('\n').contains(QLatin1String("abc123")));
        QVERIFY(!log.join('\n').contains(QLatin1String("mona")));
    }

    void stopWhileEventsAreInFlight()
    {
        Harness h([](int, const HttpTestServer::Request &, QTcpSocket *socket) {
            HttpTestServer::writeStreamHead(socket);
            // Blocks 1 to 3 go out in one write, so they can arrive in the same read; block 4
            // follows 20 ms later.
            HttpTestServer::writeBody(socket, githubBlock("1") + githubBlock("2") + githubBlock("3"));
            QTimer::singleShot(20, socket, [socket] { HttpTestServer::writeBody(socket, githubBlock("4")); });
        });
        // Stops the client from inside the first message callback, with later blocks already
        // buffered.
        h.onMessage = [&h](const GitHubBridgeStreamMessage &) {
            h.client->stop();
        };
        h.client->start();
        QTRY_COMPARE(h.messages.size(), 1);
        // Waits past the 20 ms write, so block 4 would have been counted if the stream were still
        // read.
        QTest::qWait(80);
        QCOMPARE(h.messages.size(), 1);
        QCOMPARE(h.server.requests().size(), 1);
        // stop() ends the stream without scheduling a reconnect and stops path monitoring exactly
        // once.
        QCOMPARE(h.delays->size(), 0);
        QCOMPARE(h.bridgeLog().last(), QStringLiteral("BRIDGE client stop"));
        QCOMPARE(h.path->stops, 1);
    }

    // The keyring answers inside an event loop, in which the scanner may stop the client and
    // delete it (monitoring switched off or restarted).
    void deletedWhileReadingCredentials_data()
    {
        QTest::addColumn<bool>("onReconnect");
        QTest::newRow("at start") << false;
        QTest::newRow("on a reconnect") << true;
    }
    void deletedWhileReadingCredentials()
    {
        QFETCH(bool, onReconnect);
        Harness h([](int, const HttpTestServer::Request &, QTcpSocket *socket) {
            // A 503 on every request makes the client reconnect, so the "on a reconnect" row reads
            // credentials a second time.
            HttpTestServer::writeStatus(socket, 503);
        });
        int reads = 0;
        h.onCredentials = [&h, &reads, onReconnect] {
            // Destroys the client from inside its own credentials call; the test expects the
            // client to return from the provider without touching itself afterwards.
            if (++reads == (onReconnect ? 2 : 1)) {
                h.client->stop();
                h.client.reset();
            }
        };
        // The QPointer turns null when the client is destroyed, which QTRY_VERIFY waits for.
        QPointer<GitHubBridgeEventClient> client = h.client.get();
        h.client->start();
        QTRY_VERIFY(!client);
        QCOMPARE(reads, onReconnect ? 2 : 1);
        // At start no request was sent yet; on a reconnect only the first one had been.
        QCOMPARE(h.server.requests().size(), onReconnect ? 1 : 0);
        QCOMPARE(h.bridgeLog().last(), QStringLiteral("BRIDGE client stop"));
    }

    void stopDuringBackoff()
    {
        Harness h([](int, const HttpTestServer::Request &,
                     QTcpSocket *socket) { HttpTestServer::writeStatus(socket, 503); },
                  60000);
        h.client->start();
        QTRY_VERIFY(h.client->isReconnectPending());
        h.client->stop();
        QVERIFY(!h.client->isReconnectPending());
        // Leaves time for the cancelled reconnect to fire if it were still scheduled.
        QTest::qWait(50);
        QCOMPARE(h.server.requests().size(), 1);
        QCOMPARE(h.delaySeconds(), QList<int> { 1 });
    }

    void missingCredentialsWaitForWakeOrPathChange()
    {
        Harness h([](int, const HttpTestServer::Request &, QTcpSocket *socket) {
            HttpTestServer::writeStreamHead(socket);
        });
        const auto credentials = h.credentials;
        // From now on the provider answers with no credentials.
        h.credentials.reset();
        const QString missing = QStringLiteral("BRIDGE client missing credentials");
        h.client->start();
        // start() starts path monitoring even when credentials are missing.
        QCOMPARE(h.path->starts, 1);
        QTest::qWait(30);
        QCOMPARE(h.bridgeLog(), (QStringList { QStringLiteral("BRIDGE client start"), missing }));
        // Missing credentials schedule no backoff; the client waits for a wake or a path change.
        QCOMPARE(h.delays->size(), 0);

        Q_EMIT h.path->pathUpdated(true, { QStringLiteral("eth0") }); // first report: recorded only
        // Losing the path does not retry.
        Q_EMIT h.path->pathUpdated(false, {});
        QTest::qWait(30);
        QCOMPARE(h.bridgeLog().count(missing), 1);

        // Back on the path after it was lost: this report differs from the previous one, so the
        // client retries and again finds no credentials.
        Q_EMIT h.path->pathUpdated(true, { QStringLiteral("eth0") });
        QTRY_COMPARE(h.bridgeLog().count(missing), 2);
        QVERIFY(h.bridgeLog().contains(
            QStringLiteral("BRIDGE path update reconnect streamConnected=false interfaces=eth0")));

        h.credentials = credentials;
        Q_EMIT h.wake->resumed();
        QTRY_COMPARE(h.connects, 1);
        // Both the path change and the wake asked for an immediate reconnect, reported as a delay
        // of 0.
        QCOMPARE(h.delaySeconds(), (QList<int> { 0, 0 }));
        h.client->stop();
    }

    void pathChangesWhileStreaming()
    {
        Harness h([](int, const HttpTestServer::Request &, QTcpSocket *socket) {
            HttpTestServer::writeStreamHead(socket);
        });
        h.client->start();
        // The first report after start is only recorded, so the single connect comes from start()
        // itself.
        Q_EMIT h.path->pathUpdated(true, { QStringLiteral("eth0") });
        QTRY_COMPARE(h.connects, 1);
        // The same path again does not reconnect.
        Q_EMIT h.path->pathUpdated(true, { QStringLiteral("eth0") });
        QTest::qWait(30);
        QCOMPARE(h.server.requests().size(), 1);

        // A new interface reconnects even while a stream is open.
        Q_EMIT h.path->pathUpdated(true, { QStringLiteral("eth0"), QStringLiteral("wlan0") });
        QTRY_COMPARE(h.connects, 2);
        QVERIFY(h.bridgeLog().contains(
            QStringLiteral("BRIDGE path update reconnect streamConnected=true interfaces=eth0,wlan0")));

        Q_EMIT h.wake->resumed();
        QTRY_COMPARE(h.connects, 3);
        // Two immediate reconnects: the interface change and the wake.
        QCOMPARE(h.delaySeconds(), (QList<int> { 0, 0 }));
        h.client->stop();
    }

    void streamUrl_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("stream");
        // An empty path or "/" becomes "/events", the query is kept, and any other path is used as
        // given.
        QTest::newRow("no path") << "https://b.example"
                                 << "https://b.example/events";
        QTest::newRow("slash") << "https://b.example/"
                               << "https://b.example/events";
        QTest::newRow("query kept") << "https://b.example/?a=1"
                                    << "https://b.example/events?a=1";
        QTest::newRow("other path") << "https://b.example/hook"
                                    << "https://b.example/hook";
    }

    void streamUrl()
    {
        QFETCH(QString, base);
        QFETCH(QString, stream);
        QCOMPARE(GitHubBridgeEventClient::streamUrl(QUrl(base)).toString(), stream);
    }

    void urlPolicy_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        // https is allowed for any host, including IP addresses.
        QTest::newRow("https") << "https://bridge.example/events" << true;
        QTest::newRow("https ip") << "https://192.0.2.4:8443" << true;
        // Plain http is allowed only for loopback: the IPv4 loopback range, IPv6 loopback and
        // localhost in any case.
        QTest::newRow("http loopback v4") << "http://127.0.0.1:8080" << true;
        QTest::newRow("http loopback range") << "http://127.3.2.1" << true;
        QTest::newRow("http loopback v6") << "http://[::1]:9000/" << true;
        QTest::newRow("http localhost") << "http://LocalHost:9000/" << true;
        QTest::newRow("http remote") << "http://bridge.example/events" << false;
        QTest::newRow("http private ip") << "http://10.0.0.1/" << false;
        // Names that merely start with a loopback name are refused, as are other schemes and URLs
        // without a host, relative ones and empty ones.
        QTest::newRow("localhost lookalike") << "http://localhost.evil.example/" << false;
        QTest::newRow("loopback lookalike") << "http://127.0.0.1.evil.example/" << false;
        QTest::newRow("other scheme") << "ftp://127.0.0.1/" << false;
        QTest::newRow("no host") << "https:///events" << false;
        QTest::newRow("relative") << "/events" << false;
        QTest::newRow("empty") << "" << false;
    }

    void urlPolicy()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(BridgeUrlPolicy::isAllowed(QUrl(url)), allowed);
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestGitHubBridgeEventClient)
#include "tst_githubbridgeeventclient.moc"
