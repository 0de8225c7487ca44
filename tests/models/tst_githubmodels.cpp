/*
 * Round-trip and reading tests for the GitHub issue and pull request models. Sample values go
 * through toJson and are written as JSON text with QJsonDocument. The local parse helper turns
 * that text back into a value, fromJson reads it, and the result is compared with the original.
 * Hand-written JSON rows fix which objects fromJson accepts: a pull request needs everything an
 * issue needs plus a boolean isDraft, while an issue ignores isDraft and unknown keys.
 */
#include "common/TestHome.h"
#include "models/GitHubIssue.h"
#include "models/GitHubPullRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// Builds one issue whose only variable is updatedAt; the title carries non-ASCII characters so the
// round trip also checks text encoding.
GitHubIssue sampleIssue(std::optional<QString> updatedAt)
{
    return GitHubIssue(42, 42, QStringLiteral("Crash on start \u2013 \u00e9t\u00e9"), QStringLiteral("OPEN"),
                       { QStringLiteral("bug"), QStringLiteral("p1") }, QStringLiteral("alice"),
                       QStringLiteral("2024-03-01T10:00:00Z"), std::move(updatedAt),
                       QStringLiteral("https://github.com/acme/widget/issues/42"));
}

// Author and createdAt stay empty but updatedAt is set, so the written object has ten keys: the
// nine an issue with updatedAt writes, plus isDraft.
GitHubPullRequest samplePullRequest(bool isDraft)
{
    return GitHubPullRequest(7, 7, QStringLiteral("Add feature"), QStringLiteral("OPEN"), {}, QString(),
                             QString(), QStringLiteral("2024-03-02T11:00:00Z"), isDraft,
                             QStringLiteral("https://github.com/acme/widget/pull/7"));
}

// Malformed input ends the whole run through qFatal, so a typo in a row's JSON cannot pass as an
// expected rejection; a valid document is an object or an array, and each comes back as a
// QJsonValue of that kind.
QJsonValue parse(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", json.constData());
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// A readable issue object with `extra` members appended.
QByteArray issueWith(const QByteArray &extra = QByteArray())
{
    // The extra text is pasted in before the closing brace, so it must begin with a comma; the
    // base object already holds every key the minimal row needs to be readable.
    return QByteArray(R"({"id": 5, "number": 5, "title": "T", "state": "OPEN", "labels": ["a"],
                          "author": "al", "createdAt": "c", "url": "u")")
        + extra + '}';
}

} // namespace

class TestGitHubModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void issueRoundTrip_data();
    void issueRoundTrip();
    void pullRequestRoundTrip();
    void issueReading_data();
    void issueReading();
    void pullRequestReading_data();
    void pullRequestReading();
    void largeNumbersKeepTheirPrecision();
    void labelOrderMatters();
    void listSurvivesAFile();
};

void TestGitHubModels::issueRoundTrip_data()
{
    QTest::addColumn<GitHubIssue>("issue");
    QTest::addColumn<bool>("hasUpdatedKey");
    QTest::newRow("with updatedAt") << sampleIssue(QStringLiteral("2024-03-05T09:00:00Z")) << true;
    QTest::newRow("without updatedAt") << sampleIssue(std::nullopt) << false;
    // An empty string is still a value: the key is written and reads back as a present, empty
    // updatedAt, not as nullopt.
    QTest::newRow("empty updatedAt is present") << sampleIssue(QString()) << true;
}

void TestGitHubModels::issueRoundTrip()
{
    QFETCH(GitHubIssue, issue);
    const QJsonObject json = issue.toJson();
    QTEST(json.contains(QLatin1String("updatedAt")), "hasUpdatedKey");
    QVERIFY(!json.contains(QLatin1String("isDraft")));
    // Nine keys with updatedAt and eight without; isDraft is never written for an issue.
    QCOMPARE(json.size(), json.contains(QLatin1String("updatedAt")) ? 9 : 8);
    // Compact output is used here and the default indented output in the pull request test, so
    // both writer formats are read back.
    const QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
    const std::optional<GitHubIssue> read = GitHubIssue::fromJson(parse(text));
    QVERIFY(read);
    QCOMPARE(*read, issue);
}

void TestGitHubModels::pullRequestRoundTrip()
{
    for (const bool draft : { false, true }) {
        const GitHubPullRequest pullRequest = samplePullRequest(draft);
        const QJsonObject json = pullRequest.toJson();
        QCOMPARE(json.value(QLatin1String("isDraft")), QJsonValue(draft));
        QCOMPARE(json.size(), 10);
        const std::optional<GitHubPullRequest> read
            = GitHubPullRequest::fromJson(parse(QJsonDocument(json).toJson()));
        QVERIFY(read);
        QCOMPARE(*read, pullRequest);
    }
}

void TestGitHubModels::issueReading_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");

    // Every readable row carries id 5 and no string updatedAt, which issueReading checks after
    // reading.
    QTest::newRow("minimal") << issueWith() << true;
    QTest::newRow("updatedAt null reads as absent") << issueWith(R"(, "updatedAt": null)") << true;
    QTest::newRow("extra isDraft is ignored") << issueWith(R"(, "isDraft": true)") << true;
    QTest::newRow("unknown key ignored") << issueWith(R"(, "milestone": {"x": 1})") << true;
    // 5.0 is integral, so it reads as the id 5; the fractional 5.5 further down is refused.
    QTest::newRow("integral float id")
        << QByteArray(R"({"id": 5.0, "number": 5, "title": "T", "state": "OPEN",
        "labels": [], "author": "", "createdAt": "", "url": ""})")
        << true;
    // A non-string updatedAt rejects the whole issue, while null is treated like a missing key.
    QTest::newRow("updatedAt number") << issueWith(R"(, "updatedAt": 5)") << false;
    QTest::newRow("missing title") << QByteArray(R"({"id": 5, "number": 5, "state": "OPEN", "labels": [],
        "author": "", "createdAt": "", "url": ""})")
                                   << false;
    QTest::newRow("missing author") << QByteArray(R"({"id": 5, "number": 5, "title": "T", "state": "OPEN",
        "labels": [], "createdAt": "", "url": ""})")
                                    << false;
    QTest::newRow("null state") << QByteArray(R"({"id": 5, "number": 5, "title": "T", "state": null,
        "labels": [], "author": "", "createdAt": "", "url": ""})")
                                << false;
    QTest::newRow("id as text") << QByteArray(R"({"id": "5", "number": 5, "title": "T", "state": "OPEN",
        "labels": [], "author": "", "createdAt": "", "url": ""})")
                                << false;
    QTest::newRow("fractional number")
        << QByteArray(R"({"id": 5, "number": 5.5, "title": "T", "state": "OPEN",
        "labels": [], "author": "", "createdAt": "", "url": ""})")
        << false;
    // 1e30 is integral but far beyond qint64, so the issue is rejected rather than the value
    // clipped.
    QTest::newRow("number beyond 64 bits")
        << QByteArray(R"({"id": 1e30, "number": 5, "title": "T", "state": "OPEN",
        "labels": [], "author": "", "createdAt": "", "url": ""})")
        << false;
    QTest::newRow("label not a string") << QByteArray(R"({"id": 5, "number": 5, "title": "T", "state": "OPEN",
        "labels": ["a", 3], "author": "", "createdAt": "", "url": ""})")
                                        << false;
    QTest::newRow("labels not an array")
        << QByteArray(R"({"id": 5, "number": 5, "title": "T", "state": "OPEN",
        "labels": "a", "author": "", "createdAt": "", "url": ""})")
        << false;
    // An array passes parse, but fromJson needs an object.
    QTest::newRow("not an object") << QByteArray("[1, 2]") << false;
}

void TestGitHubModels::issueReading()
{
    QFETCH(QByteArray, json);
    const std::optional<GitHubIssue> issue = GitHubIssue::fromJson(parse(json));
    QTEST(issue.has_value(), "readable");
    if (issue) {
        QCOMPARE(issue->id(), 5);
        // The null updatedAt of the second row must come out absent, exactly like the rows without
        // the key.
        QVERIFY(!issue->updatedAt());
    }
}

void TestGitHubModels::pullRequestReading_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");

    QTest::newRow("with isDraft") << issueWith(R"(, "isDraft": false)") << true;
    // The bare issue object lacks isDraft, so it is no pull request; 1 and null are refused as
    // well, since isDraft must be a JSON bool.
    QTest::newRow("without isDraft") << issueWith() << false;
    QTest::newRow("isDraft as number") << issueWith(R"(, "isDraft": 1)") << false;
    QTest::newRow("isDraft null") << issueWith(R"(, "isDraft": null)") << false;
}

void TestGitHubModels::pullRequestReading()
{
    QFETCH(QByteArray, json);
    QTEST(GitHubPullRequest::fromJson(parse(json)).has_value(), "readable");
}

void TestGitHubModels::largeNumbersKeepTheirPrecision()
{
    // 2^53 + 1 is not representable as a double.
    const QByteArray json = R"({"id": 9007199254740993, "number": 9007199254740993, "title": "T",
        "state": "OPEN", "labels": [], "author": "", "createdAt": "", "url": ""})";
    const std::optional<GitHubIssue> issue = GitHubIssue::fromJson(parse(json));
    QVERIFY(issue);
    // The value must stay exact here and after a second write and read, so neither direction may
    // pass through a double, which would round it to 2^53.
    QCOMPARE(issue->id(), Q_INT64_C(9007199254740993));
    const std::optional<GitHubIssue> again
        = GitHubIssue::fromJson(parse(QJsonDocument(issue->toJson()).toJson()));
    QVERIFY(again);
    QCOMPARE(again->number(), Q_INT64_C(9007199254740993));
}

void TestGitHubModels::labelOrderMatters()
{
    GitHubIssue a(1, 1, QStringLiteral("T"), QStringLiteral("OPEN"),
                  { QStringLiteral("x"), QStringLiteral("y") }, {}, {}, std::nullopt, {});
    GitHubIssue b(1, 1, QStringLiteral("T"), QStringLiteral("OPEN"),
                  { QStringLiteral("y"), QStringLiteral("x") }, {}, {}, std::nullopt, {});
    // Equality compares labels as an ordered list, so the same two labels in another order make a
    // different issue.
    QVERIFY(!(a == b));
    GitHubIssue c(1, 1, QStringLiteral("T"), QStringLiteral("OPEN"),
                  { QStringLiteral("x"), QStringLiteral("y") }, {}, {}, QString(), {});
    QVERIFY(!(a == c)); // an absent updatedAt equals only an absent one
}

void TestGitHubModels::listSurvivesAFile()
{
    // Three issues, without updatedAt, with it, and with little else set, go out as one JSON array
    // and must come back equal and in the same order.
    const QList<GitHubIssue> issues { sampleIssue(std::nullopt), sampleIssue(QStringLiteral("u")),
                                      GitHubIssue(3, 3, QStringLiteral("third"), QStringLiteral("OPEN"), {},
                                                  {}, {}, std::nullopt, {}) };
    QJsonArray array;
    for (const GitHubIssue &issue : issues)
        array.append(issue.toJson());
    const QJsonValue read = parse(QJsonDocument(array).toJson());

    QList<GitHubIssue> back;
    // Each element is read on its own; an unreadable one fails the test at QVERIFY before the list
    // comparison.
    for (const QJsonValue &value : read.toArray()) {
        const std::optional<GitHubIssue> issue = GitHubIssue::fromJson(value);
        QVERIFY(issue);
        back.append(*issue);
    }
    QCOMPARE(back, issues);
}

QUORVANE_TEST_GUILESS_MAIN(TestGitHubModels)
#include "tst_githubmodels.moc"
