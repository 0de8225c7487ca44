/*
 * Tests the parsing and reconciliation of npm and pnpm outdated reports. extractLeadingJSON skips
 * warning lines before the first line that starts with '{' or '[', and parseNodeOutdatedPackages
 * turns the object or array form into NodeOutdatedPackage records, reading several alias fields.
 * The error-summary, not-installed and empty-report helpers read the same kind of text.
 * reconcileNodeOutdatedPackages splits packages into updates, sync hints and constraint reasons,
 * the message helpers format those lists, and normalizedNodeUpdates drops downgrades and repeats.
 * Many rows compare std::optional results, so nullopt and an empty value are different
 * expectations.
 */
#include "common/TestHome.h"
#include "services/dependencies/NodeOutdatedParser.h"

#include <QtTest>

using namespace DependencyScanner;

namespace {

using Packages = QList<NodeOutdatedPackage>;
using Updates = QList<DependencyUpdate>;

NodeOutdatedPackage pkg(const QString &name, const QString &current, std::optional<QString> wanted,
                        std::optional<QString> latest)
{
    return NodeOutdatedPackage { name, current, std::move(wanted), std::move(latest) };
}

// Unlike the Expo test's helper, the type must be given here, since reconciliation and
// normalization rows depend on it.
DependencyUpdate update(const QString &name, const QString &from, const QString &to,
                        DependencyUpdateType type)
{
    return DependencyUpdate(DependencyEcosystem::Node, name, from, to, type, DependencyUpdateOrigin::Unknown);
}

// Shorthand in rows for a missing wanted or latest version.
const std::nullopt_t none = std::nullopt;

} // namespace

// These metatypes let std::optional values serve as QTest data columns.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<Packages>)

class TestNodeOutdatedParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void extractLeadingJSON_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("object") << "{}" << std::optional<QString>("{}");
        // Warning and progress lines are skipped; the result starts at the line opening with '{'
        // and runs to the end of the text.
        QTest::newRow("warnings first")
            << "npm warn config\nProgress\n{\n \"a\": 1\n}" << std::optional<QString>("{\n \"a\": 1\n}");
        // Leading spaces and tabs on the JSON line are allowed and kept, and text after the value
        // ("rest") is kept too; extraction does not find the value's end.
        QTest::newRow("indented array") << "note\n \t [1]\nrest" << std::optional<QString>(" \t [1]\nrest");
        // The line break before the JSON is dropped with the warning, but the result keeps its own
        // trailing "\r\n".
        QTest::newRow("crlf keeps its carriage returns") << "warn\r\n{}\r\n"
                                                         << std::optional<QString>("{}\r\n");
        // A brace later in a line does not count, and empty text yields nullopt rather than an
        // empty string.
        QTest::newRow("brace later in a line") << "see {this}" << std::optional<QString>();
        QTest::newRow("empty") << "" << std::optional<QString>();
    }

    void extractLeadingJSON()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(DependencyScanner::extractLeadingJSON(text), expected);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<std::optional<Packages>>("expected");
        // npm's object form.
        QTest::newRow("npm object")
            << R"({"left-pad": {"current": "1.0.0", "wanted": "1.2.0", "latest": "2.0.0", "dependent": "app",
                   "location": "/x/node_modules/left-pad"}})"
            << std::optional<Packages>(Packages { pkg("left-pad", "1.0.0", "1.2.0", "2.0.0") });
        // pnpm's object form, with its extra fields.
        QTest::newRow("pnpm object")
            << R"({"alpha": {"current": "1.0.0", "latest": "2.0.0", "wanted": "1.0.0", "isDeprecated": false,
                   "dependencyType": "dependencies", "dependentPackages": [{"name": "web", "location": "/w"}]}})"
            << std::optional<Packages>(Packages { pkg("alpha", "1.0.0", "1.0.0", "2.0.0") });
        // The object form skips entries with no current-like field and entries that are not
        // objects; "version" counts as current, and absent wanted and latest stay none.
        QTest::newRow("object entries without current or not objects are skipped")
            << R"({"missing": {"wanted": "1.0.0", "latest": "1.0.0"}, "odd": 3, "ok": {"version": "1"}})"
            << std::optional<Packages>(Packages { pkg("ok", "1", none, none) });
        // Each field takes the first alias holding a non-empty string, a number or true: current
        // "" and version null are passed over, so currentVersion 2 gives "2"; wanted {} is passed
        // over and wantedVersion true gives "1"; latest [] and latestVersion "" are passed over,
        // so latest_version gives "3.0.0" and "to" is never reached.
        QTest::newRow("aliases, numbers and the first usable name")
            << R"({"a": {"current": "", "version": null, "currentVersion": 2, "wanted": {}, "wantedVersion": true,
                   "latest": [], "latestVersion": "", "latest_version": "3.0.0", "to": "9"}})"
            << std::optional<Packages>(Packages { pkg("a", "2", "1", "3.0.0") });
        // In the array form "name" is read before "package", so y wins over z; installed and from
        // serve as current, and to and latestVersion as latest. Elements without a name or without
        // a current version are dropped.
        QTest::newRow("array form with aliases")
            << R"([{"depName": "x", "installed": "1.0.0", "to": "1.1.0"}, {"name": "y", "package": "z", "from": "2.5",
                    "latestVersion": "3"}, {"current": "1.0.0"}, {"name": "no-current"}])"
            << std::optional<Packages>(
                   Packages { pkg("x", "1.0.0", none, "1.1.0"), pkg("y", "2.5", none, "3") });
        // Unlike a bad entry in the object form, a non-object element spoils the whole array and
        // gives nullopt.
        QTest::newRow("a string in the array spoils it")
            << R"([{"name": "x", "current": "1"}, "y"])" << std::optional<Packages>();
        // An empty report is a valid empty list, not nullopt.
        QTest::newRow("empty object") << "{}" << std::optional<Packages>(Packages());
        // The extracted text must be exactly one JSON value, so trailing words or a cut-off value
        // make the parse fail.
        QTest::newRow("text after the value") << "{} trailing" << std::optional<Packages>();
        QTest::newRow("broken JSON") << "{\"a\": " << std::optional<Packages>();
        QTest::newRow("no JSON") << "All packages up to date." << std::optional<Packages>();
    }

    void parse()
    {
        QFETCH(QString, report);
        QFETCH(std::optional<Packages>, expected);
        QCOMPARE(parseNodeOutdatedPackages(report), expected);
    }

    void npmErrorReport_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<std::optional<QString>>("summary");
        // An object whose "error" holds npm's failure fields gives its summary.
        QTest::newRow("npm failure")
            << R"({"error": {"code": "ECONNREFUSED", "summary": "FetchError: refused",
                                             "detail": "proxy?"}})"
            << std::optional<QString>("FetchError: refused");
        // Without a summary the error code is used instead.
        QTest::newRow("no summary") << R"({"error": {"code": "E500", "detail": ""}})"
                                    << std::optional<QString>("E500");
        // An "error" entry carrying version fields is a package of that name, not a failure; a
        // string error or a top-level array is no failure either.
        QTest::newRow("a package named error") << R"({"error": {"current": "1.0.0", "wanted": "1.0.0",
                                                      "latest": "2.0.0"}})"
                                               << std::optional<QString>();
        QTest::newRow("error as text") << R"({"error": "x"})" << std::optional<QString>();
        QTest::newRow("array") << R"([{"error": {"summary": "x"}}])" << std::optional<QString>();
    }

    void npmErrorReport()
    {
        QFETCH(QString, report);
        QFETCH(std::optional<QString>, summary);
        QCOMPARE(nodeOutdatedErrorSummary(report), summary);
    }

    void notInstalledPackages_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("names");
        // Entries with a wanted or latest version but no current one count as not installed, and
        // names come back sorted: beta before zeta, while alpha is installed.
        QTest::newRow("npm object") << R"({"zeta": {"wanted": "1.0.0", "latest": "2.0.0"},
                                           "alpha": {"current": "1.0.0", "wanted": "1.1.0"},
                                           "beta": {"latest": "3.0.0"}})"
                                    << QStringList { "beta", "zeta" };
        // "name" is read before "packageName", and the two gamma entries collapse into one; delta
        // has a current version.
        QTest::newRow("pnpm array") << R"([{"packageName": "x", "name": "gamma", "wanted": "1.0.0"},
                   {"name": "gamma", "latest": "1.0.0"}, {"name": "delta", "current": "1.0.0"}])"
                                    << QStringList { "gamma" };
        // Entries with no version at all, or that are not objects, do not count.
        QTest::newRow("no versions at all") << R"({"a": {}, "b": 1})" << QStringList();
        QTest::newRow("not JSON") << "nothing" << QStringList();
    }

    void notInstalledPackages()
    {
        QFETCH(QString, report);
        QFETCH(QStringList, names);
        QCOMPARE(notInstalledNodePackages(report), names);
    }

    void emptyReport()
    {
        // A report with nothing but an empty object or array counts as empty, even after warnings
        // and with inner spaces; an entry, or text with no JSON, does not.
        QVERIFY(isEmptyNodeOutdatedReport(QStringLiteral("warn\n{ }")));
        QVERIFY(isEmptyNodeOutdatedReport(QStringLiteral("[]")));
        QVERIFY(!isEmptyNodeOutdatedReport(QStringLiteral(R"({"a": {}})")));
        QVERIFY(!isEmptyNodeOutdatedReport(QStringLiteral("nothing")));
    }

    void reconcile_data()
    {
        QTest::addColumn<NodeOutdatedPackage>("package");
        QTest::addColumn<Updates>("updates");
        QTest::addColumn<QStringList>("sync");
        QTest::addColumn<QStringList>("reasons");
        // Rows that expect a plain update give it this type.
        const auto t = DependencyUpdateType::Minor;
        QTest::newRow("nothing reported")
            << pkg("a", "1.0.0", none, none) << Updates() << QStringList() << QStringList();
        // With no wanted, latest ahead of current is a plain update, and latest equal to current
        // gives nothing.
        QTest::newRow("no wanted") << pkg("a", "1.0.0", none, "1.1.0")
                                   << Updates { update("a", "1.0.0", "1.1.0", t) } << QStringList()
                                   << QStringList();
        QTest::newRow("no wanted, same latest")
            << pkg("a", "1.0.0", none, "1.0.0") << Updates() << QStringList() << QStringList();
        // A wanted version ahead of current, with no latest, only asks for an install sync; a
        // wanted below current gives nothing.
        QTest::newRow("wanted only, ahead")
            << pkg("a", "1.0.0", "1.0.1", none) << Updates() << QStringList { "a" } << QStringList();
        QTest::newRow("wanted only, below")
            << pkg("a", "1.0.1", "1.0.0", none) << Updates() << QStringList() << QStringList();
        // current 1.0.0 lags wanted 1.2.0, which already equals latest, so a sync alone brings it
        // up and no update is made.
        QTest::newRow("install lags, latest allowed")
            << pkg("a", "1.0.0", "1.2.0", "1.2.0") << Updates() << QStringList { "a" } << QStringList();
        // Latest 1.9.0 below current 2.0.0 gives nothing at all, not even a sync hint for wanted
        // 2.1.0.
        QTest::newRow("latest below current")
            << pkg("a", "2.0.0", "2.1.0", "1.9.0") << Updates() << QStringList() << QStringList();
        // Current 2.0.0 is already past wanted 1.0.0, so latest 2.1.0 is a plain update with no
        // constraint reason.
        QTest::newRow("installed beyond the range")
            << pkg("a", "2.0.0", "1.0.0", "2.1.0") << Updates { update("a", "2.0.0", "2.1.0", t) }
            << QStringList() << QStringList();
        // Current 1.0.0 < wanted 1.2.0 < latest 2.0.0: the lag asks for a sync and the range gives
        // a reason, but no update is made.
        QTest::newRow("lags and limited")
            << pkg("a", "1.0.0", "1.2.0", "2.0.0") << Updates() << QStringList { "a" }
            << QStringList { "a@2.0.0 limited by current constraints (wanted 1.2.0)" };
        // Current equals wanted 1.2.0 below latest 2.0.0, so the update is typed Constrained and a
        // reason names the wanted version.
        QTest::newRow("limited") << pkg("a", "1.2.0", "1.2.0", "2.0.0")
                                 << Updates { update("a", "1.2.0", "2.0.0",
                                                     DependencyUpdateType::Constrained) }
                                 << QStringList()
                                 << QStringList { "a@2.0.0 limited by current constraints (wanted 1.2.0)" };
        // Versions are trimmed before comparing and in the update, so this row matches the
        // previous one.
        QTest::newRow("white space is trimmed")
            << pkg("a", "1.2.0 ", "1.2.0", " 2.0.0\n")
            << Updates { update("a", "1.2.0", "2.0.0", DependencyUpdateType::Constrained) } << QStringList()
            << QStringList { "a@2.0.0 limited by current constraints (wanted 1.2.0)" };
        // A git reference that equals wanted is handled like the "limited" row: latest 1.0.0
        // becomes a Constrained update from the reference.
        QTest::newRow("git references")
            << pkg("a", "github:x/a#main", "github:x/a#main", "1.0.0")
            << Updates { update("a", "github:x/a#main", "1.0.0", DependencyUpdateType::Constrained) }
            << QStringList()
            << QStringList { "a@1.0.0 limited by current constraints (wanted "
                             "github:x/a#main)" };
    }

    void reconcile()
    {
        QFETCH(NodeOutdatedPackage, package);
        QFETCH(Updates, updates);
        QFETCH(QStringList, sync);
        QFETCH(QStringList, reasons);
        const NodeOutdatedReconciliation result = reconcileNodeOutdatedPackages({ package });
        QCOMPARE(result.updates, updates);
        QCOMPARE(result.syncPackages, sync);
        QCOMPARE(result.constrainedReasons, reasons);
    }

    void reconcileSortsAndDeduplicatesHints()
    {
        // The repeated b gives one sync name and one reason; sync names sort case-sensitively, so
        // "Z" comes before "a". The two c entries differ in latest and both stay as Patch updates,
        // since reconciliation keeps every update.
        const NodeOutdatedReconciliation result = reconcileNodeOutdatedPackages({
            pkg("b", "1.0.0", "1.1.0", "2.0.0"),
            pkg("b", "1.0.0", "1.1.0", "2.0.0"),
            pkg("a", "1.0.0", "1.1.0", "1.1.0"),
            pkg("Z", "1.0.0", "1.1.0", "1.1.0"),
            pkg("c", "1.0.0", none, "1.0.1"),
            pkg("c", "1.0.0", none, "1.0.2"),
        });
        QCOMPARE(result.syncPackages, (QStringList { "Z", "a", "b" }));
        QCOMPARE(result.constrainedReasons,
                 QStringList { "b@2.0.0 limited by current constraints (wanted 1.1.0)" });
        QCOMPARE(result.updates,
                 (Updates { update("c", "1.0.0", "1.0.1", DependencyUpdateType::Patch),
                            update("c", "1.0.0", "1.0.2", DependencyUpdateType::Patch) }));
    }

    void messages_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<std::optional<QString>>("sync");
        QTest::addColumn<std::optional<QString>>("limited");
        QTest::addColumn<std::optional<QString>>("notInstalled");
        QTest::newRow("none") << QStringList() << std::optional<QString>() << std::optional<QString>()
                              << std::optional<QString>();
        // Sync names are joined with ", " and limited ones with " | ", two at most before "+N
        // more"; the not-installed text says "package" for one and "packages" otherwise, and an
        // empty list gives nullopt for all three.
        QTest::newRow("one")
            << QStringList { "a" }
            << std::optional<QString>(
                   "Local install lags behind wanted versions for 1 package(s): a. Run install to sync.")
            << std::optional<QString>("1 update(s) limited by current constraints: a")
            << std::optional<QString>("1 declared package not installed: a. Run install to sync.");
        QTest::newRow("two") << QStringList { "a", "b" }
                             << std::optional<QString>(
                                    "Local install lags behind wanted versions for 2 package(s): "
                                    "a, b. Run install to sync.")
                             << std::optional<QString>("2 update(s) limited by current constraints: a | b")
                             << std::optional<QString>(
                                    "2 declared packages not installed: a, b. Run install to sync.");
        QTest::newRow("three")
            << QStringList { "a", "b", "c" }
            << std::optional<QString>("Local install lags behind wanted versions for 3 package(s): "
                                      "a, b, +1 more. Run install to sync.")
            << std::optional<QString>("3 update(s) limited by current constraints: a | b | +1 more")
            << std::optional<QString>(
                   "3 declared packages not installed: a, b, +1 more. Run install to sync.");
    }

    void messages()
    {
        QFETCH(QStringList, items);
        QFETCH(std::optional<QString>, sync);
        QFETCH(std::optional<QString>, limited);
        QFETCH(std::optional<QString>, notInstalled);
        QCOMPARE(nodeSyncMessage(items), sync);
        QCOMPARE(nodeConstraintLimitedMessage(items), limited);
        QCOMPARE(nodeNotInstalledMessage(items), notInstalled);
    }

    void joinDependencyMessages()
    {
        QCOMPARE(
            DependencyScanner::joinDependencyMessages({ std::nullopt, QString(), QStringLiteral("one") }),
            std::optional<QString>("one"));
        QCOMPARE(DependencyScanner::joinDependencyMessages(
                     { QStringLiteral("a"), std::nullopt, QStringLiteral("b") }),
                 std::optional<QString>(QStringLiteral("a \u2022 b")));
        QCOMPARE(DependencyScanner::joinDependencyMessages({ std::nullopt, QString() }),
                 std::optional<QString>());
    }

    void normalization_data()
    {
        QTest::addColumn<Updates>("input");
        QTest::addColumn<Updates>("expected");
        const auto minor = DependencyUpdateType::Minor;
        const auto blocked = DependencyUpdateType::Blocked;
        // A downgrade is dropped unless it is Blocked, since blocked entries may point below the
        // installed version.
        QTest::newRow("downgrade dropped") << Updates { update("a", "2.0.0", "1.9.0", minor) } << Updates();
        QTest::newRow("blocked downgrade kept") << Updates { update("a", "2.0.0", "1.9.0", blocked) }
                                                << Updates { update("a", "2.0.0", "1.9.0", blocked) };
        // Only the first update of a package is kept.
        QTest::newRow("only the first of a package")
            << Updates { update("a", "1.0.0", "1.1.0", minor), update("a", "1.0.0", "1.2.0", minor) }
            << Updates { update("a", "1.0.0", "1.1.0", minor) };
        // The first entry (1.0.0 to 1.0.0) is dropped, yet it still claims the name, so the later
        // 1.2.0 entry is dropped too.
        QTest::newRow("a dropped first hides the second")
            << Updates { update("a", "1.0.0", "1.0.0", minor), update("a", "1.0.0", "1.2.0", minor) }
            << Updates();
        // "1.0.0" and "v1.0.0" differ as texts, so the update is kept even though they name the
        // same version.
        QTest::newRow("equal triples of different texts stay")
            << Updates { update("a", "1.0.0", "v1.0.0", minor) }
            << Updates { update("a", "1.0.0", "v1.0.0", minor) };
        // Versions that cannot be read as numbers are kept as given.
        QTest::newRow("unreadable versions stay")
            << Updates { update("a", "main", "dev", minor) } << Updates { update("a", "main", "dev", minor) };
    }

    void normalization()
    {
        QFETCH(Updates, input);
        QFETCH(Updates, expected);
        QCOMPARE(normalizedNodeUpdates(input), expected);
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestNodeOutdatedParser)
#include "tst_nodeoutdatedparser.moc"
