/*
 * Checks how DependencySummary derives its status, inline text and counts from a list of
 * per-ecosystem results. It also checks how one DependencyEcosystemResult builds its headline
 * count and id, the raw string names of the enums, and writing and reading JSON. Most results come
 * from the result() helper. Each data-driven slot pairs a _data function filling QTest columns
 * with a slot that fetches them. The whole test runs under a temporary home through
 * QUORVANE_TEST_GUILESS_MAIN.
 */
#include "common/TestHome.h"
#include "models/DependencySummary.h"
#include "models/ReferenceDate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

using Results = QList<DependencyEcosystemResult>;
using Types = QList<DependencyUpdateType>;

// Builds a root-level Node/npm result with one manifest-direct update per entry of types. The
// updates are named pkg0, pkg1, … because updates.size() grows with each append.
DependencyEcosystemResult result(DependencyHealth status, const Types &types = {},
                                 std::optional<QString> message = std::nullopt)
{
    QList<DependencyUpdate> updates;
    for (const DependencyUpdateType type : types)
        updates.append(DependencyUpdate(
            DependencyEcosystem::Node, QStringLiteral("pkg%1").arg(updates.size()), QStringLiteral("1.0.0"),
            QStringLiteral("2.0.0"), type, DependencyUpdateOrigin::ManifestDirect));
    return DependencyEcosystemResult(DependencyEcosystem::Node, std::nullopt, QStringLiteral("npm"), status,
                                     updates, std::move(message));
}

// Returns the top-level object of the test JSON as a QJsonValue. A parse failure stops the run
// through qFatal, so malformed test data cannot pass silently as a row that expects an unreadable
// summary.
QJsonValue parse(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (document.isNull())
        qFatal("bad test JSON: %s", json.constData());
    return QJsonValue(document.object());
}

// A message containing the sync phrase. The rows below show that this text alone, matched with its
// case, makes a result count as needing sync even when its status is UpToDate.
const QString syncNote = QStringLiteral("Lockfile drifted \u2022 Run install to sync.");

} // namespace

// Lets DependencyEcosystemResult serve as a QTest column type in resultHeadlineCount_data and
// resultIdentity_data.
Q_DECLARE_METATYPE(DependencyEcosystemResult)

class TestDependencySummary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void derived_data();
    void derived();
    void resultHeadlineCount_data();
    void resultHeadlineCount();
    void resultIdentity_data();
    void resultIdentity();
    void rawValues();
    void jsonRoundTrip();
    void jsonOmitsAbsentFields();
    void jsonReading_data();
    void jsonReading();
};

void TestDependencySummary::derived_data()
{
    QTest::addColumn<Results>("results");
    QTest::addColumn<DependencyHealth>("status");
    // A null QString means the summary must have no inline text at all; an empty string would
    // still require one.
    QTest::addColumn<QString>("inlineText"); // null: none
    QTest::addColumn<int>("headline");
    QTest::addColumn<int>("actionable");
    QTest::addColumn<int>("constraints");
    QTest::addColumn<bool>("syncNeeded");

    using H = DependencyHealth;
    using T = DependencyUpdateType;
    const QString dot = QStringLiteral(" \u00B7 ");

    QTest::newRow("no results") << Results {} << H::NotApplicable << QString() << 0 << 0 << 0 << false;
    // Error wins over updates, yet the three Minor updates still count, so headline and actionable
    // are both 3.
    QTest::newRow("error beats updates") << Results { result(H::Error, { T::Minor, T::Minor, T::Minor }) }
                                         << H::Error << "dependency check failed" << 3 << 3 << 0 << false;
    // A result that is still checking does not hide the other result's updates, so the summary
    // reports UpdatesAvailable with 2.
    QTest::newRow("checking beside updates")
        << Results { result(H::Checking), result(H::UpdatesAvailable, { T::Patch, T::Patch }) }
        << H::UpdatesAvailable << "2 updateable" << 2 << 2 << 0 << false;
    // UpdatesAvailable with an empty updates list derives as UpToDate, because the counts come
    // from the updates and not from the stored status.
    QTest::newRow("result's own state is not read") << Results { result(H::UpdatesAvailable) } << H::UpToDate
                                                    << "dependencies up to date" << 0 << 0 << 0 << false;
    // An update of Unknown type counts as actionable, raising the status to UpdatesAvailable over
    // the result's UpToDate.
    QTest::newRow("unknown update is actionable")
        << Results { result(H::UpToDate, { T::Unknown }) } << H::UpdatesAvailable << "1 updateable" << 1 << 1
        << 0 << false;
    // Traced: Major, Minor and Patch make 3 actionable with 1 major. Blocked plus two Constrained
    // make 3 constraints, shown as "1 blocked" and "2 limited". The second result's SyncNeeded
    // adds the sync part. Parts are joined by a spaced middle dot, and the headline is the
    // actionable 3.
    QTest::newRow("everything at once")
        << Results { result(H::UpdatesAvailable,
                            { T::Major, T::Minor, T::Patch, T::Blocked, T::Constrained, T::Constrained }),
                     result(H::SyncNeeded) }
        << H::UpdatesAvailable
        << QString("3 updateable (1 major)" + dot + "1 blocked" + dot + "2 limited" + dot + "sync needed")
        << 3 << 3 << 3 << true;
    // With no actionable updates, the headline falls back to the constraint count of 1. The sync
    // note adds "sync needed" while the status stays Constraints.
    QTest::newRow("blocked with sync note")
        << Results { result(H::Constraints, { T::Blocked }, syncNote) } << H::Constraints
        << QString("1 blocked" + dot + "sync needed") << 1 << 0 << 1 << true;
    QTest::newRow("limited only") << Results { result(H::Constraints, { T::Constrained, T::Constrained }) }
                                  << H::Constraints << "2 limited" << 2 << 0 << 2 << false;
    // A sync note alone gives the SyncNeeded status and its own wording, yet the headline is 0. In
    // the next row two SyncNeeded results give a headline of 2, one per result.
    QTest::newRow("sync note only") << Results { result(H::UpToDate, {}, syncNote) } << H::SyncNeeded
                                    << "install sync needed" << 0 << 0 << 0 << true;
    QTest::newRow("two results need sync") << Results { result(H::SyncNeeded), result(H::SyncNeeded) }
                                           << H::SyncNeeded << "install sync needed" << 2 << 0 << 0 << true;
    // Lowercase "run" does not match the sync phrase, so this result stays UpToDate.
    QTest::newRow("sync note is case-sensitive")
        << Results { result(H::UpToDate, {}, QStringLiteral("run install to sync.")) } << H::UpToDate
        << "dependencies up to date" << 0 << 0 << 0 << false;
    // Checking outranks Unknown, and the expected text ends in a single ellipsis character rather
    // than three dots.
    QTest::newRow("checking beats unknown")
        << Results { result(H::Checking), result(H::Unknown) } << H::Checking
        << QStringLiteral("checking dependencies\u2026") << 0 << 0 << 0 << false;
    // One Unknown result beside an UpToDate one makes the whole summary Unknown.
    QTest::newRow("unknown") << Results { result(H::UpToDate), result(H::Unknown) } << H::Unknown
                             << "dependency state unknown" << 0 << 0 << 0 << false;
    // Counts add across results: three Major and one Minor give "4 updateable (3 major)".
    QTest::newRow("several majors") << Results { result(H::UpdatesAvailable, { T::Major, T::Major }),
                                                 result(H::UpdatesAvailable, { T::Major, T::Minor }) }
                                    << H::UpdatesAvailable << "4 updateable (3 major)" << 4 << 4 << 0
                                    << false;
}

void TestDependencySummary::derived()
{
    QFETCH(Results, results);
    QFETCH(QString, inlineText);
    // The check time plays no part in the derived values, so the current time is used.
    const DependencySummary summary(results, QDateTime::currentDateTimeUtc());

    QTEST(summary.status(), "status");
    // has_value is compared first so that a missing inline text fails the row before the optional
    // is dereferenced.
    QCOMPARE(summary.inlineSummary().has_value(), !inlineText.isNull());
    if (!inlineText.isNull())
        QCOMPARE(*summary.inlineSummary(), inlineText);
    QTEST(summary.headlineCount(), "headline");
    QTEST(summary.actionableUpdateCount(), "actionable");
    QTEST(summary.constraintCount(), "constraints");
    QTEST(summary.hasSyncNeeded(), "syncNeeded");
}

void TestDependencySummary::resultHeadlineCount_data()
{
    QTest::addColumn<DependencyEcosystemResult>("result");
    QTest::addColumn<int>("headline");

    using H = DependencyHealth;
    using T = DependencyUpdateType;
    // A result's headline takes the first non-zero of: actionable updates (here the one Patch,
    // with Blocked ignored), then held-back updates, then 1 for the SyncNeeded status.
    QTest::newRow("actionable first") << result(H::SyncNeeded, { T::Patch, T::Blocked }) << 1;
    QTest::newRow("then held back") << result(H::SyncNeeded, { T::Blocked, T::Constrained }) << 2;
    QTest::newRow("then sync needed") << result(H::SyncNeeded) << 1;
    // A sync note alone leaves a result's headline at 0, unlike the SyncNeeded status in the row
    // above.
    QTest::newRow("a sync note alone counts 0") << result(H::UpToDate, {}, syncNote) << 0;
    QTest::newRow("nothing") << result(H::UpToDate) << 0;
}

void TestDependencySummary::resultHeadlineCount()
{
    QFETCH(DependencyEcosystemResult, result);
    QTEST(result.headlineCount(), "headline");
}

void TestDependencySummary::resultIdentity_data()
{
    QTest::addColumn<DependencyEcosystemResult>("result");
    QTest::addColumn<QString>("id");

    // The same update is used by several rows; resultIdentity checks its id as ecosystem and
    // package joined by a hyphen.
    const DependencyUpdate update(DependencyEcosystem::Node, QStringLiteral("left-pad"),
                                  QStringLiteral("1.0.0"), QStringLiteral("1.1.0"),
                                  DependencyUpdateType::Minor, DependencyUpdateOrigin::Unknown);
    // With a project the id is ecosystem-project-manager. Without one it is
    // ecosystem-manager-update count-message, as the next rows show: "Python-pip-0-" and
    // "Node-npm-2-m".
    QTest::newRow("subproject") << DependencyEcosystemResult(
        DependencyEcosystem::Node, QStringLiteral("packages/web"), QStringLiteral("pnpm"),
        DependencyHealth::UpToDate, { update }, QStringLiteral("note"))
                                << "Node-packages/web-pnpm";
    QTest::newRow("root without project")
        << DependencyEcosystemResult(DependencyEcosystem::Python, std::nullopt, QStringLiteral("pip"),
                                     DependencyHealth::UpToDate, {}, std::nullopt)
        << "Python-pip-0-";
    // An empty project string gives the same id as no project, so both are treated as the root.
    QTest::newRow("empty project is the root")
        << DependencyEcosystemResult(DependencyEcosystem::Python, QString(), QStringLiteral("pip"),
                                     DependencyHealth::UpToDate, {}, std::nullopt)
        << "Python-pip-0-";
    QTest::newRow("root with updates and message") << DependencyEcosystemResult(
        DependencyEcosystem::Node, std::nullopt, QStringLiteral("npm"), DependencyHealth::UpdatesAvailable,
        { update, update }, QStringLiteral("m")) << "Node-npm-2-m";
}

void TestDependencySummary::resultIdentity()
{
    QFETCH(DependencyEcosystemResult, result);
    QTEST(result.id(), "id");
    // Only rows that carry updates hold the left-pad update, so its id is checked only there.
    if (!result.updates().isEmpty())
        QCOMPARE(result.updates().first().id(), QStringLiteral("Node-left-pad"));
}

void TestDependencySummary::rawValues()
{
    // Each health value must map to its lower camel case text and back again.
    const QList<std::pair<DependencyHealth, QString>> health {
        { DependencyHealth::Checking, "checking" },
        { DependencyHealth::UpToDate, "upToDate" },
        { DependencyHealth::SyncNeeded, "syncNeeded" },
        { DependencyHealth::Constraints, "constraints" },
        { DependencyHealth::UpdatesAvailable, "updatesAvailable" },
        { DependencyHealth::NotApplicable, "notApplicable" },
        { DependencyHealth::Unknown, "unknown" },
        { DependencyHealth::Error, "error" },
    };
    for (const auto &[value, text] : health) {
        QCOMPARE(rawValue(value), text);
        QCOMPARE(fromRawValue<DependencyHealth>(text), value);
    }
    QCOMPARE(rawValue(DependencyEcosystem::Node), QStringLiteral("Node"));
    QCOMPARE(rawValue(DependencyEcosystem::Python), QStringLiteral("Python"));
    QCOMPARE(allDependencyEcosystems(),
             (QList<DependencyEcosystem> { DependencyEcosystem::Node, DependencyEcosystem::Python }));
    QCOMPARE(rawValue(DependencyUpdateType::Constrained), QStringLiteral("constrained"));
    QCOMPARE(fromRawValue<DependencyUpdateType>(QStringLiteral("blocked")), DependencyUpdateType::Blocked);
    QCOMPARE(rawValue(DependencyUpdateOrigin::ManifestTransitive), QStringLiteral("manifestTransitive"));
    QCOMPARE(fromRawValue<DependencyUpdateOrigin>(QStringLiteral("venvOnly")),
             DependencyUpdateOrigin::VenvOnly);

    // Reading raw values is case-sensitive, and an empty string maps to no value.
    QVERIFY(!fromRawValue<DependencyHealth>(QStringLiteral("UpToDate")));
    QVERIFY(!fromRawValue<DependencyEcosystem>(QStringLiteral("node")));
    QVERIFY(!fromRawValue<DependencyUpdateType>(QString()));
}

void TestDependencySummary::jsonRoundTrip()
{
    const QDateTime checkedAt = QDateTime::currentDateTimeUtc();
    const DependencySummary summary(
        { DependencyEcosystemResult(
              DependencyEcosystem::Node, QStringLiteral("web"), QStringLiteral("pnpm"),
              DependencyHealth::UpdatesAvailable,
              { DependencyUpdate(DependencyEcosystem::Node, QStringLiteral("react"),
                                 QStringLiteral("^17.0.2"), QStringLiteral("18.3.1"),
                                 DependencyUpdateType::Major, DependencyUpdateOrigin::ManifestDirect),
                DependencyUpdate(DependencyEcosystem::Node, QStringLiteral("tslib"), QStringLiteral("2.0.0"),
                                 QStringLiteral("2.6.0"), DependencyUpdateType::Constrained,
                                 DependencyUpdateOrigin::ManifestTransitive) },
              QStringLiteral("a \u2022 b")),
          result(DependencyHealth::Error) },
        checkedAt);
    // The summary is written out as text and parsed again, so the check covers the JSON text
    // format and not just the QJsonObject.
    const QByteArray text = QJsonDocument(summary.toJson()).toJson();
    const std::optional<DependencySummary> read = DependencySummary::fromJson(parse(text));
    QVERIFY(read);
    // Equality and hash must both agree after the round trip.
    QCOMPARE(*read, summary);
    QCOMPARE(qHash(*read), qHash(summary));

    // Midnight on 2001-01-02 UTC is stored as 86400, one day of seconds, so checkedAt counts
    // seconds from 2001-01-01 UTC.
    const DependencySummary dayOne({}, QDateTime(QDate(2001, 1, 2), QTime(0, 0), QTimeZone::utc()));
    QCOMPARE(dayOne.toJson().value(QLatin1String("checkedAt")).toDouble(), 86400.0);
}

void TestDependencySummary::jsonOmitsAbsentFields()
{
    // A root result without a message writes four keys; project and message are left out rather
    // than written as null.
    const QJsonObject resultJson = result(DependencyHealth::UpToDate).toJson();
    QVERIFY(!resultJson.contains(QLatin1String("project")));
    QVERIFY(!resultJson.contains(QLatin1String("message")));
    QCOMPARE(resultJson.size(), 4);
    // A summary with no check time writes only ecosystems and reads back equal to the original.
    const QJsonObject summaryJson = DependencySummary::notApplicable().toJson();
    QCOMPARE(summaryJson.keys(), QStringList { "ecosystems" });
    QCOMPARE(DependencySummary::fromJson(summaryJson), DependencySummary::notApplicable());
}

void TestDependencySummary::jsonReading_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");

    // Wraps the members of one result object in a summary holding that single result and no
    // checkedAt.
    const auto withResult = [](const QByteArray &resultMembers) -> QByteArray {
        return QByteArray(R"({"ecosystems": [{)") + resultMembers + "}]}";
    };
    const char *update = R"({"ecosystem": "Python", "package": "requests", "currentVersion": "2.0",
                             "latestVersion": "2.31", "updateType": "minor", "origin": "venvOnly"})";

    QTest::newRow("result without project and message")
        << withResult(R"("ecosystem": "Node", "manager": "npm", "status": "upToDate", "updates": [])")
        << true;
    // Explicit nulls are accepted for every optional field, checkedAt included.
    QTest::newRow("nulls for optionals")
        << QByteArray(R"({"checkedAt": null, "ecosystems": [{"ecosystem": "Node",
        "project": null, "manager": "npm", "status": "upToDate", "updates": [], "message": null}]})")
        << true;
    QTest::newRow("unknown keys ignored")
        << withResult(R"("ecosystem": "Node", "manager": "npm", "status": "error", "updates": [], "x": 1)")
        << true;
    QTest::newRow("with an update") << withResult(
        R"("ecosystem": "Python", "manager": "pip", "status": "upToDate",
        "updates": [)"
        + QByteArray(update) + "]") << true;
    QTest::newRow("missing manager") << withResult(
        R"("ecosystem": "Node", "status": "upToDate", "updates": [])")
                                     << false;
    QTest::newRow("status with wrong case")
        << withResult(R"("ecosystem": "Node", "manager": "npm", "status": "UpToDate", "updates": [])")
        << false;
    QTest::newRow("ecosystem with wrong case")
        << withResult(R"("ecosystem": "node", "manager": "npm", "status": "upToDate", "updates": [])")
        << false;
    // An update missing its origin makes the whole summary unreadable rather than dropping just
    // that update.
    QTest::newRow("update without origin") << withResult(R"("ecosystem": "Node", "manager": "npm",
        "status": "upToDate", "updates": [{"ecosystem": "Node", "package": "a", "currentVersion": "1",
        "latestVersion": "2", "updateType": "major"}])")
                                           << false;
    QTest::newRow("updates missing") << withResult(
        R"("ecosystem": "Node", "manager": "npm", "status": "upToDate")")
                                     << false;
    QTest::newRow("project not a string") << withResult(
        R"("ecosystem": "Node", "project": 3, "manager": "npm", "status": "upToDate", "updates": [])")
                                          << false;
    // checkedAt must be a number; date text is rejected.
    QTest::newRow("checkedAt as text")
        << QByteArray(R"({"ecosystems": [], "checkedAt": "2024-01-01"})") << false;
    // A summary without an ecosystems array is unreadable even when checkedAt is a number.
    QTest::newRow("ecosystems missing") << QByteArray(R"({"checkedAt": 1.5})") << false;
}

void TestDependencySummary::jsonReading()
{
    QFETCH(QByteArray, json);
    // Only whether fromJson succeeds is checked, not what it reads.
    QTEST(DependencySummary::fromJson(parse(json)).has_value(), "readable");
}

// Runs the test under a temporary home with a QCoreApplication.
QUORVANE_TEST_GUILESS_MAIN(TestDependencySummary)
#include "tst_dependencysummary.moc"
