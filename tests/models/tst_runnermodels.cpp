/*
 * Tests cover how GitHubRunnerStatus derives a location label and an id, and how
 * RunnerHostGroup::derive turns a runner name and labels into a group id, title and sort rank.
 * They also cover how statuses, activities and GitHubRunnerScanResult convert to JSON and back.
 * Helpers in the anonymous namespace build statuses with a fixed repository and id, so each test
 * varies only the name, labels and process id. Round-trip tests serialise to text, reparse it
 * through parse and compare with the original, so every field must survive. scanResultReading
 * checks that fromJson refuses a malformed document as a whole.
 */
#include "common/TestHome.h"
#include "models/GitHubRunnerScanResult.h"
#include "models/ReferenceDate.h"
#include "models/RunnerHostGroup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QtTest>

namespace {

// Builds an online, idle runner in acme/widget with runner id 17 and a service label made of a
// fixed prefix plus the name. The four trailing optionals after the pid stay empty, which is why
// statusJson expects seven keys.
GitHubRunnerStatus runner(const QString &name, const QStringList &labels,
                          std::optional<qint64> pid = std::nullopt)
{
    return GitHubRunnerStatus(QStringLiteral("acme/widget"), 17, name, true, false, labels,
                              QStringLiteral("actions.runner.acme-widget.") + name, pid, std::nullopt,
                              std::nullopt, std::nullopt);
}

// Fills every optional field, including a local pid and a current job with all five job fields, so
// its JSON carries eleven keys.
GitHubRunnerStatus busyLocalRunner()
{
    return GitHubRunnerStatus(
        QStringLiteral("acme/widget"), 3, QStringLiteral("box"), true, true,
        { QStringLiteral("self-hosted"), QStringLiteral("Linux") },
        QStringLiteral("actions.runner.acme-widget.box"), 4242, 12.5, 310.25,
        GitHubRunnerActivity(QStringLiteral("CI"), QStringLiteral("build"), QStringLiteral("in_progress"),
                             QStringLiteral("2024-05-01T12:00:00Z"),
                             QStringLiteral("https://github.com/acme/widget/actions/runs/1")));
}

// Turns test JSON text into a value holding its top-level object. Unparsable text aborts the whole
// run, so a broken test string fails loudly instead of looking like a rejected document.
QJsonValue parse(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (document.isNull())
        qFatal("bad test JSON: %s", json.constData());
    return QJsonValue(document.object());
}

// The smallest runner object fromJson accepts. withRunnerKey chops its closing brace to append
// extra members.
const QByteArray minimalRunner = R"({"repoSlug": "a/b", "runnerID": 1, "name": "r", "online": true,
    "busy": false, "labels": [], "serviceLabel": "s"})";

} // namespace

class TestRunnerModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void location_data();
    void location();
    void hostGroup_data();
    void hostGroup();
    void hostGroupEqualityCoversAllFields();
    void identity();
    void statusJson();
    void scanResultRoundTrip();
    void scanResultReading_data();
    void scanResultReading();
    void generatedAtTakesPartInEquality();
};

void TestRunnerModels::location_data()
{
    QTest::addColumn<GitHubRunnerStatus>("status");
    QTest::addColumn<QString>("location");

    // A local process id takes precedence, even though this row's NAS label and MacBook name would
    // otherwise pick other locations.
    QTest::newRow("local process wins") << runner("nas-macbook", { "NAS", "macOS" }, 99) << "This Computer";
    QTest::newRow("nas label") << runner("box", { "self-hosted", "NAS" }) << "NAS";
    // A name starting with nas- counts in any case. The next two rows show that a name merely
    // ending in nas, or a label that only starts with nas-, does not count.
    QTest::newRow("nas- name in any case") << runner("NAS-01", {}) << "NAS";
    QTest::newRow("name ending in nas") << runner("bignas", {}) << "Remote";
    QTest::newRow("label only starting with nas-") << runner("box", { "nas-2" }) << "Remote";
    // When both labels are present, macOS wins over Linux, and a name containing MacBook counts as
    // macOS. The LINUX row shows that label matching ignores case.
    QTest::newRow("macOS beats Linux here") << runner("box", { "Linux", "macOS" }) << "macOS Remote";
    QTest::newRow("macbook in the name") << runner("Old-MacBook-Pro", {}) << "macOS Remote";
    QTest::newRow("linux") << runner("box", { "self-hosted", "LINUX" }) << "Linux Remote";
    QTest::newRow("nothing known") << runner("box", { "self-hosted", "x64" }) << "Remote";
}

void TestRunnerModels::location()
{
    QFETCH(GitHubRunnerStatus, status);
    QTEST(status.location(), "location");
}

void TestRunnerModels::hostGroup_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("rank");

    // The orvik and pellan host names are looked for in both the name and the labels, ignoring
    // case, and they beat any OS label. orvik also wins over pellan even when pellan is the name.
    QTest::newRow("orvik in the name beats labels")
        << "ORVIK-1" << QStringList { "linux", "macos" } << "orvik"
        << "Orvik" << 10;
    // Named hosts are found inside a longer label, here host-pellan.
    QTest::newRow("pellan inside a label") << "box" << QStringList { "host-pellan" } << "pellan"
                                           << "Pellan" << 20;
    QTest::newRow("both named hosts") << "pellan" << QStringList { "orvik" } << "orvik"
                                      << "Orvik" << 10;
    QTest::newRow("NAS label") << "box" << QStringList { "NAS" } << "nas"
                               << "NAS" << 80;
    QTest::newRow("NAS- name") << "NAS-7" << QStringList {} << "nas"
                               << "NAS" << 80;
    // As in location(), a label that only starts with nas- does not make a NAS group.
    QTest::newRow("label only starting with nas-") << "box" << QStringList { "nas-2" } << "remote"
                                                   << "Remote" << 100;
    // Linux wins over macOS here, the reverse of location(), so the two classifications do not
    // share one ordering.
    QTest::newRow("Linux beats macOS here") << "box" << QStringList { "linux", "macos" } << "linux"
                                            << "Linux Remote" << 90;
    QTest::newRow("macos label") << "box" << QStringList { "macOS" } << "legacy"
                                 << "Legacy" << 70;
    QTest::newRow("macbook name") << "my-MacBook" << QStringList {} << "legacy"
                                  << "Legacy" << 70;
    QTest::newRow("generic labels") << "box" << QStringList { "self-hosted", "x64" } << "remote"
                                    << "Remote" << 100;
    // An empty name with no labels falls back to the remote group at rank 100.
    QTest::newRow("empty") << "" << QStringList {} << "remote"
                           << "Remote" << 100;
}

void TestRunnerModels::hostGroup()
{
    QFETCH(QString, name);
    QFETCH(QStringList, labels);
    const RunnerHostGroup group = RunnerHostGroup::derive(name, labels);
    QTEST(group.id(), "id");
    QTEST(group.title(), "title");
    QTEST(group.sortRank(), "rank");
}

// nas-1 yields the same group as the explicit constructor. Changing only the rank, or only the
// title's case, breaks equality, so all three fields count in operator==.
void TestRunnerModels::hostGroupEqualityCoversAllFields()
{
    const RunnerHostGroup nas = RunnerHostGroup::derive(QStringLiteral("nas-1"), {});
    QCOMPARE(nas, RunnerHostGroup(QStringLiteral("nas"), QStringLiteral("NAS"), 80));
    QVERIFY(!(nas == RunnerHostGroup(QStringLiteral("nas"), QStringLiteral("NAS"), 81)));
    QVERIFY(!(nas == RunnerHostGroup(QStringLiteral("nas"), QStringLiteral("Nas"), 80)));
    // A NAS label derives the same group as the name nas-1, so the set holds that group once plus
    // the remote group, giving two entries; this also needs hashing to agree with equality.
    const QSet<RunnerHostGroup> groups {
        nas, RunnerHostGroup::derive(QStringLiteral("x"), { QStringLiteral("NAS") }),
        RunnerHostGroup::derive(QStringLiteral("x"), {})
    };
    QCOMPARE(groups.size(), 2);
}

void TestRunnerModels::identity()
{
    // The id joins the repository slug and the runner id with a hash sign, so the same runner id
    // in another repository gets a different id.
    QCOMPARE(runner("r", {}).id(), QStringLiteral("acme/widget#17"));
    const GitHubRunnerStatus other(QStringLiteral("acme/other"), 17, QStringLiteral("r"), true, false, {}, {},
                                   std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    QVERIFY(other.id() != runner("r", {}).id());
}

void TestRunnerModels::statusJson()
{
    const GitHubRunnerStatus plain = runner("r", { "self-hosted" });
    const QJsonObject plainJson = plain.toJson();
    // With the four trailing optionals empty, seven keys are written. The full runner adds one key
    // for each optional, giving eleven, so empty optionals are left out rather than written as
    // null.
    QCOMPARE(plainJson.size(), 7);
    // Each round trip goes through serialised text and parse, so the comparison also covers how
    // numbers and types survive the JSON layer.
    QCOMPARE(GitHubRunnerStatus::fromJson(parse(QJsonDocument(plainJson).toJson())), plain);

    const GitHubRunnerStatus full = busyLocalRunner();
    const QJsonObject fullJson = full.toJson();
    QCOMPARE(fullJson.size(), 11);
    QCOMPARE(fullJson.value(QLatin1String("currentJob")).toObject().size(), 5);
    QCOMPARE(GitHubRunnerStatus::fromJson(parse(QJsonDocument(fullJson).toJson())), full);

    const GitHubRunnerActivity bareJob(std::nullopt, QStringLiteral("test"), QStringLiteral("queued"),
                                       std::nullopt, std::nullopt);
    // An activity holding only jobName and status writes just those two keys, listed in
    // QJsonObject's sorted key order.
    QCOMPARE(bareJob.toJson().keys(), (QStringList { "jobName", "status" }));
    QCOMPARE(GitHubRunnerActivity::fromJson(bareJob.toJson()), bareJob);
}

void TestRunnerModels::scanResultRoundTrip()
{
    // The current UTC time carries milliseconds, so equality after the round trip shows that
    // generatedAt keeps sub-second precision.
    const GitHubRunnerScanResult result(QDateTime::currentDateTimeUtc(),
                                        { busyLocalRunner(), runner("r", {}) },
                                        { QStringLiteral("acme/gone: HTTP 404") });
    const QByteArray text = QJsonDocument(result.toJson()).toJson();
    const std::optional<GitHubRunnerScanResult> read = GitHubRunnerScanResult::fromJson(parse(text));
    QVERIFY(read);
    QCOMPARE(*read, result);

    const GitHubRunnerScanResult epochPlusOne(ReferenceDate::epoch().addSecs(1), {}, {});
    // generatedAt is written as seconds since ReferenceDate::epoch, so one second past it reads
    // back as 1.0.
    QCOMPARE(epochPlusOne.toJson().value(QLatin1String("generatedAt")).toDouble(), 1.0);
}

void TestRunnerModels::scanResultReading_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");

    // Builds a scan document from a runners list and a trailing member, which defaults to an empty
    // errors array.
    const auto document = [](const QByteArray &runners, const char *rest = R"("errors": [])") -> QByteArray {
        return QByteArray(R"({"generatedAt": 737000000.5, "runners": [)") + runners + "], " + rest + "}";
    };
    const auto withRunnerKey = [&](const char *member) -> QByteArray {
        QByteArray runner = minimalRunner;
        // chop(1) drops the closing brace so the extra member joins the same runner object, and
        // the appended brace closes it again.
        runner.chop(1);
        return document(runner + ", " + member + "}");
    };

    QTest::newRow("minimal runner") << document(minimalRunner) << true;
    // An empty runners array is accepted.
    QTest::newRow("no runners") << document("") << true;
    QTest::newRow("optional nulls") << withRunnerKey(
        R"("localPID": null, "cpuPercent": null, "currentJob": null)")
                                    << true;
    // Unknown keys are ignored, but every known key is type-checked. Text where a bool or number
    // belongs, or a fraction where an integer belongs, rejects the whole result.
    QTest::newRow("unknown key") << withRunnerKey(R"("os": "linux")") << true;
    QTest::newRow("job with nulls") << withRunnerKey(R"("currentJob": {"jobName": "j", "status": "queued",
        "workflowName": null, "url": null})")
                                    << true;
    // One bad runner makes the whole scan unreadable even though the first runner is fine, so
    // fromJson does not skip bad entries.
    QTest::newRow("one runner without serviceLabel")
        << document(minimalRunner + R"(, {"repoSlug": "a/b", "runnerID": 2, "name": "r2", "online": true,
        "busy": false, "labels": []})")
        << false;
    QTest::newRow("fractional runner id") << document(R"({"repoSlug": "a/b", "runnerID": 1.5, "name": "r",
        "online": true, "busy": false, "labels": [], "serviceLabel": "s"})")
                                          << false;
    QTest::newRow("online as text") << document(R"({"repoSlug": "a/b", "runnerID": 1, "name": "r",
        "online": "true", "busy": false, "labels": [], "serviceLabel": "s"})")
                                    << false;
    QTest::newRow("cpu as text") << withRunnerKey(R"("cpuPercent": "5")") << false;
    QTest::newRow("fractional pid") << withRunnerKey(R"("localPID": 12.5)") << false;
    QTest::newRow("job without jobName") << withRunnerKey(R"("currentJob": {"status": "queued"})") << false;
    // Every error entry must be a string, and the next row shows that the errors array itself is
    // required.
    QTest::newRow("error not a string") << document(minimalRunner, R"("errors": ["a", 1])") << false;
    QTest::newRow("errors missing") << document(minimalRunner, R"("x": 1)") << false;
    // generatedAt must be a number; ISO date text is refused, and so is a missing value.
    QTest::newRow("generatedAt as ISO text")
        << QByteArray(R"({"generatedAt": "2024-01-01T00:00:00Z", "runners": [], "errors": []})") << false;
    QTest::newRow("generatedAt missing") << QByteArray(R"({"runners": [], "errors": []})") << false;
}

void TestRunnerModels::scanResultReading()
{
    QFETCH(QByteArray, json);
    // Only has_value is checked, because these rows decide just whether the document is accepted.
    QTEST(GitHubRunnerScanResult::fromJson(parse(json)).has_value(), "readable");
}

void TestRunnerModels::generatedAtTakesPartInEquality()
{
    // Both results hold the same runner and differ only by five seconds in generatedAt, so the
    // inequality comes from the timestamp alone.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const GitHubRunnerScanResult a(now, { runner("r", {}) }, {});
    const GitHubRunnerScanResult b(now.addSecs(5), { runner("r", {}) }, {});
    QVERIFY(!(a == b));
    QCOMPARE(a, GitHubRunnerScanResult(now, { runner("r", {}) }, {}));
}

QUORVANE_TEST_GUILESS_MAIN(TestRunnerModels)
#include "tst_runnermodels.moc"
