/*
 * Tests GitHubBridgeEvent::fromJson, normalizedState and the issue and pull request models, then
 * GitHubBridgeStreamMessage::fromServerSentEvent and message equality. The helpers build a full
 * payload and a minimal payload, serialize them to compact JSON, and decode them, aborting when
 * decoding fails. Required keys that are missing or null reject the payload. Optional keys that
 * are missing or null become empty optionals. Values of the wrong JSON type reject the payload.
 * Stream messages of kind "github" carry a decoded event, "resync" messages carry an optional
 * reason, and both keep the event id as given.
 */
#include "common/TestHome.h"
#include "services/github/GitHubBridgeStreamMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// A complete payload with every key; tests remove or replace keys from it.
QJsonObject fullPayload()
{
    // Each optional key has a non-null value, so decodesEveryField can check every field, and the
    // model tests reuse 42, the title and the url.
    return QJsonObject {
        { "schema_version", 1 },
        { "epoch", "e-7" },
        { "event", "pull_request" },
        { "action", "edited" },
        { "repo_full_name", "Octo/Widgets" },
        { "number", 42 },
        { "delivery_id", "d-1" },
        { "sent_at", "2026-01-02T03:04:05Z" },
        { "title", "Fix the thing" },
        { "state", "open" },
        { "labels", QJsonArray { "bug", "ui" } },
        { "author", "mona" },
        { "created_at", "2026-01-01T00:00:00Z" },
        { "updated_at", "2026-01-02T00:00:00Z" },
        { "url", "https://github.com/Octo/Widgets/pull/42" },
        { "is_draft", true },
    };
}

// The smallest payload that decodes.
QJsonObject requiredPayload()
{
    // These seven keys are the required ones, and rejectsBrokenPayloads removes or nulls each of
    // them in turn.
    return QJsonObject {
        { "schema_version", 1 }, { "event", "issues" },  { "action", "opened" }, { "repo_full_name", "o/r" },
        { "number", 7 },         { "delivery_id", "d" }, { "sent_at", "t" },
    };
}

std::optional<QString> text(const char *value)
{
    // Wrapping the text in an optional lets QCOMPARE match it against the event's
    // std::optional<QString> fields.
    return QString::fromUtf8(value);
}

QByteArray bytes(const QJsonObject &object)
{
    // Compact output stays on one line; the multi-line server-sent event row uses Indented output
    // to contrast with it.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

GitHubBridgeEvent decoded(const QJsonObject &object)
{
    // qFatal stops the whole test run, so this helper is used only for payloads that must decode;
    // rejected payloads are tested by calling fromJson directly.
    const std::optional<GitHubBridgeEvent> event = GitHubBridgeEvent::fromJson(bytes(object));
    if (!event)
        qFatal("payload did not decode");
    return *event;
}

} // namespace

class TestGitHubBridgeEvent : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesEveryField()
    {
        const GitHubBridgeEvent event = decoded(fullPayload());
        QCOMPARE(event.schemaVersion, qint64(1));
        QCOMPARE(event.epoch, text("e-7"));
        QCOMPARE(event.event, QStringLiteral("pull_request"));
        QCOMPARE(event.action, QStringLiteral("edited"));
        QCOMPARE(event.repoFullName, QStringLiteral("Octo/Widgets"));
        QCOMPARE(event.number, qint64(42));
        QCOMPARE(event.deliveryID, QStringLiteral("d-1"));
        QCOMPARE(event.sentAt, QStringLiteral("2026-01-02T03:04:05Z"));
        QCOMPARE(event.title, text("Fix the thing"));
        QCOMPARE(event.state, text("open"));
        QCOMPARE(event.labels, std::optional<QStringList>(QStringList { "bug", "ui" }));
        QCOMPARE(event.author, text("mona"));
        QCOMPARE(event.createdAt, text("2026-01-01T00:00:00Z"));
        QCOMPARE(event.updatedAt, text("2026-01-02T00:00:00Z"));
        QCOMPARE(event.url, text("https://github.com/Octo/Widgets/pull/42"));
        QCOMPARE(event.isDraft, std::optional<bool>(true));
    }

    void optionalKeysMissingOrNullAreAbsent()
    {
        QJsonObject withNulls = requiredPayload();
        // Nulls on every optional key, plus an unknown key, must decode to the same event as the
        // bare payload, which shows that null counts as absent and unknown keys are ignored.
        for (const char *key :
             { "epoch", "title", "state", "labels", "author", "created_at", "updated_at", "url", "is_draft" })
            withNulls.insert(QLatin1String(key), QJsonValue::Null);
        withNulls.insert(QLatin1String("unknown_key"), QJsonArray { 1, 2 });

        for (const QJsonObject &payload : { requiredPayload(), withNulls }) {
            const GitHubBridgeEvent event = decoded(payload);
            QVERIFY(!event.epoch && !event.title && !event.state && !event.labels && !event.author);
            QVERIFY(!event.createdAt && !event.updatedAt && !event.url && !event.isDraft);
        }
        QCOMPARE(decoded(requiredPayload()), decoded(withNulls));
    }

    void rejectsBrokenPayloads_data()
    {
        QTest::addColumn<QByteArray>("data");

        // Each required key yields two rows, one with the key missing and one with it null, which
        // gives fourteen rows.
        for (const char *key :
             { "schema_version", "event", "action", "repo_full_name", "number", "delivery_id", "sent_at" }) {
            QJsonObject missing = requiredPayload();
            missing.remove(QLatin1String(key));
            QTest::addRow("missing %s", key) << bytes(missing);
            QJsonObject null = requiredPayload();
            null.insert(QLatin1String(key), QJsonValue::Null);
            QTest::addRow("null %s", key) << bytes(null);
        }
        // Decoding is type-strict: number must be a JSON integer, so the string "7" and 7.5 both
        // fail; is_draft must be a bool, every label must be a string, and title must be a string.
        QJsonObject quotedNumber = requiredPayload();
        quotedNumber.insert(QLatin1String("number"), "7");
        QTest::newRow("quoted number") << bytes(quotedNumber);
        QJsonObject fractionalNumber = requiredPayload();
        fractionalNumber.insert(QLatin1String("number"), 7.5);
        QTest::newRow("fractional number") << bytes(fractionalNumber);
        QJsonObject numericDraft = requiredPayload();
        numericDraft.insert(QLatin1String("is_draft"), 1);
        QTest::newRow("numeric is_draft") << bytes(numericDraft);
        QJsonObject numericLabel = requiredPayload();
        numericLabel.insert(QLatin1String("labels"), QJsonArray { "bug", 3 });
        QTest::newRow("label not a string") << bytes(numericLabel);
        QJsonObject numericTitle = requiredPayload();
        numericTitle.insert(QLatin1String("title"), 5);
        QTest::newRow("title not a string") << bytes(numericTitle);
        // Malformed text, a top-level array and empty data all fail before any key is read.
        QTest::newRow("not json") << QByteArray("{schema_version: 1");
        QTest::newRow("array") << QByteArray("[1, 2]");
        QTest::newRow("empty") << QByteArray();
    }

    void rejectsBrokenPayloads()
    {
        QFETCH(QByteArray, data);
        QVERIFY(!GitHubBridgeEvent::fromJson(data));
    }

    void equalityCoversCarriedOnlyFields()
    {
        QJsonObject other = fullPayload();
        // Changing only delivery_id makes the events unequal, so equality includes delivery_id
        // even though neither model uses it.
        other.insert(QLatin1String("delivery_id"), "d-2");
        QVERIFY(decoded(fullPayload()) != decoded(other));
        QCOMPARE(decoded(fullPayload()), decoded(fullPayload()));
    }

    void normalizedState_data()
    {
        QTest::addColumn<QJsonValue>("state");
        QTest::addColumn<QString>("expected");
        // A missing, null, empty or whitespace-only state normalizes to OPEN; any other value is
        // trimmed and upper-cased, so "  oPeN \n" gives "OPEN".
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "OPEN";
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "OPEN";
        QTest::newRow("empty") << QJsonValue("") << "OPEN";
        QTest::newRow("blanks") << QJsonValue(" \t\n") << "OPEN";
        QTest::newRow("open with blanks") << QJsonValue("  oPeN \n") << "OPEN";
        QTest::newRow("closed") << QJsonValue("closed") << "CLOSED";
        QTest::newRow("merged") << QJsonValue("merged") << "MERGED";
    }

    void normalizedState()
    {
        QFETCH(QJsonValue, state);
        QFETCH(QString, expected);
        QJsonObject payload = requiredPayload();
        // Rows marked Undefined leave the key out instead of inserting it.
        if (!state.isUndefined())
            payload.insert(QLatin1String("state"), state);
        QCOMPARE(decoded(payload).normalizedState(), expected);
    }

    void modelsFromFullPayload()
    {
        const GitHubBridgeEvent event = decoded(fullPayload());
        const QStringList labels { "bug", "ui" };
        const std::optional<QString> updated = QStringLiteral("2026-01-02T00:00:00Z");
        // The raw state "open" comes back as "OPEN" in both models, and only the pull request
        // model also takes is_draft.
        QCOMPARE(
            event.issueModel(),
            std::optional(GitHubIssue(42, 42, "Fix the thing", "OPEN", labels, "mona", "2026-01-01T00:00:00Z",
                                      updated, "https://github.com/Octo/Widgets/pull/42")));
        QCOMPARE(event.pullRequestModel(),
                 std::optional(GitHubPullRequest(42, 42, "Fix the thing", "OPEN", labels, "mona",
                                                 "2026-01-01T00:00:00Z", updated, true,
                                                 "https://github.com/Octo/Widgets/pull/42")));
    }

    void modelsFillDefaults()
    {
        // Title and url are present but empty, and " closed " trims to CLOSED. Missing labels,
        // author and created_at become empty values, updated_at stays nullopt, and a missing
        // is_draft becomes false.
        QJsonObject payload = requiredPayload();
        payload.insert(QLatin1String("title"), "");
        payload.insert(QLatin1String("url"), "");
        payload.insert(QLatin1String("state"), " closed ");
        const GitHubBridgeEvent event = decoded(payload);
        // Empty texts count as present.
        QCOMPARE(event.issueModel(),
                 std::optional(GitHubIssue(7, 7, "", "CLOSED", {}, "", "", std::nullopt, "")));
        QCOMPARE(event.pullRequestModel(),
                 std::optional(GitHubPullRequest(7, 7, "", "CLOSED", {}, "", "", std::nullopt, false, "")));
    }

    void noModelWithoutTitleOrUrl_data()
    {
        QTest::addColumn<QString>("removedKey");
        QTest::newRow("no title") << "title";
        QTest::newRow("no url") << "url";
    }

    void noModelWithoutTitleOrUrl()
    {
        QFETCH(QString, removedKey);
        QJsonObject payload = fullPayload();
        // Removing either title or url means neither model is built, although the event itself
        // still decodes.
        payload.remove(removedKey);
        const GitHubBridgeEvent event = decoded(payload);
        QVERIFY(!event.issueModel());
        QVERIFY(!event.pullRequestModel());
    }

    void messageFromServerSentEvent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<std::optional<GitHubBridgeStreamMessage>>("expected");

        const std::optional<QString> noId;
        const std::optional<QString> id42 = QStringLiteral("42");
        const GitHubBridgeEvent event = decoded(fullPayload());
        using Message = GitHubBridgeStreamMessage;
        const std::optional<Message> nothing;

        // The id passes through unchanged as lastEventID, and an empty string stays distinct from
        // no id.
        QTest::newRow("github with id") << "github" << bytes(fullPayload()) << id42
                                        << std::optional<Message>(Message::github(event, id42));
        QTest::newRow("github without id") << "github" << bytes(fullPayload()) << noId
                                           << std::optional<Message>(Message::github(event, noId));
        QTest::newRow("github with empty id")
            << "github" << bytes(fullPayload()) << std::optional<QString>(QString())
            << std::optional<Message>(Message::github(event, QString()));
        // Indented JSON spans several lines yet decodes to the same event as the compact form.
        QByteArray split = QJsonDocument(fullPayload()).toJson(QJsonDocument::Indented);
        QTest::newRow("github data over several lines")
            << "github" << split << noId << std::optional<Message>(Message::github(event, noId));
        QJsonObject noDelivery = fullPayload();
        noDelivery.remove(QLatin1String("delivery_id"));
        // Under the name "github" the data must decode as an event, otherwise no message is made.
        // The name match is case-sensitive, and other names such as "message" or "" give nothing.
        QTest::newRow("github without delivery_id") << "github" << bytes(noDelivery) << id42 << nothing;
        QTest::newRow("github not json") << "github" << QByteArray("hello") << id42 << nothing;
        QTest::newRow("github in other case") << "GitHub" << bytes(fullPayload()) << noId << nothing;
        QTest::newRow("message name") << "message" << bytes(fullPayload()) << noId << nothing;
        QTest::newRow("empty name") << "" << bytes(fullPayload()) << noId << nothing;

        // A "resync" event always yields a message. The reason is taken only when the data is an
        // object whose reason is a string; otherwise it is nullopt, as with "soon", {"reason":5}
        // or empty data.
        QTest::newRow("resync with reason")
            << "resync" << QByteArray(R"({"reason":"buffer_overflow"})") << id42
            << std::optional<Message>(Message::resync(QStringLiteral("buffer_overflow"), id42));
        QTest::newRow("resync empty object") << "resync" << QByteArray("{}") << noId
                                             << std::optional<Message>(Message::resync(std::nullopt, noId));
        QTest::newRow("resync not json") << "resync" << QByteArray("soon") << id42
                                         << std::optional<Message>(Message::resync(std::nullopt, id42));
        QTest::newRow("resync reason not text")
            << "resync" << QByteArray(R"({"reason":5})") << noId
            << std::optional<Message>(Message::resync(std::nullopt, noId));
        QTest::newRow("resync empty data") << "resync" << QByteArray() << noId
                                           << std::optional<Message>(Message::resync(std::nullopt, noId));
    }

    void messageFromServerSentEvent()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        QFETCH(std::optional<QString>, id);
        QFETCH(std::optional<GitHubBridgeStreamMessage>, expected);
        const std::optional<GitHubBridgeStreamMessage> message
            = GitHubBridgeStreamMessage::fromServerSentEvent(name, data, id);
        // Presence is compared first, so the dereferences below run only when both values exist.
        QCOMPARE(message.has_value(), expected.has_value());
        if (expected) {
            QCOMPARE(message->kind(), expected->kind());
            QCOMPARE(message->lastEventID(), expected->lastEventID());
            QCOMPARE(message->reason(), expected->reason());
            QCOMPARE(*message, *expected);
        }
    }

    void messageEqualityComparesCaseAndPayload()
    {
        const GitHubBridgeEvent event = decoded(fullPayload());
        using Message = GitHubBridgeStreamMessage;
        // Messages differ when their ids differ, when their events differ, when their kinds differ
        // even with a default event, and when only one of them has a reason.
        QVERIFY(Message::github(event, QStringLiteral("1")) != Message::github(event, QStringLiteral("2")));
        QVERIFY(Message::github(event, std::nullopt)
                != Message::github(decoded(requiredPayload()), std::nullopt));
        QVERIFY(Message::resync(std::nullopt, std::nullopt)
                != Message::github(GitHubBridgeEvent(), std::nullopt));
        QVERIFY(Message::resync(QStringLiteral("a"), std::nullopt)
                != Message::resync(std::nullopt, std::nullopt));
        QCOMPARE(Message::resync(QStringLiteral("a"), QStringLiteral("9")),
                 Message::resync(QStringLiteral("a"), QStringLiteral("9")));
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestGitHubBridgeEvent)

#include "tst_githubbridgeevent.moc"
