/*
 * Checks the runner panel's helpers without a GUI: sorting runner lists by column and direction,
 * filtering by host and by the busy, offline and deploy flags, grouping into host sections, the
 * header badges, and the empty-state and elapsed-time texts. Most cases use a fixed fleet of six
 * runners built by make. names renders each runner as name#id, so the expected lists show which of
 * two equally named runners came first. RunnerPanelState holds the sort column, direction and
 * filters; filteredSortedRunners applies them, and runnerHostSections then splits the result by
 * host. Each data-driven slot QFETCHes the columns declared by its _data slot, by the same names
 * and types.
 */
#include "common/TestHome.h"
#include "views/runners/RunnerPanelState.h"
#include "views/runners/RunnerPanelSummary.h"
#include "views/runners/RunnerTableOrder.h"

#include <QtTest>

#include <cerrno>
#include <cstring>

namespace {

// Describes one test runner. Only name must be given, so { "Box" } yields an online, idle runner
// with no labels and no CPU or RAM reading, whose id stays 0 until make numbers it.
struct R
{
    QString name;
    bool online = true;
    bool busy = false;
    QStringList labels = {};
    std::optional<double> cpu = std::nullopt;
    std::optional<double> ram = std::nullopt;
    qint64 id = 0;
};

// Builds the status of one runner in the acme/web repository. Name, flags, labels, CPU and RAM
// come from r; the remaining arguments are fixed.
GitHubRunnerStatus makeOne(const R &r)
{
    return GitHubRunnerStatus(QStringLiteral("acme/web"), r.id, r.name, r.online, r.busy, r.labels,
                              QStringLiteral("svc"), std::nullopt, r.cpu, r.ram, std::nullopt);
}

// Numbers the runners 1, 2, 3 in list order, so tests can tell equal names apart by id. r is a
// copy, so the caller's list keeps its own ids.
QList<GitHubRunnerStatus> make(const QList<R> &rs)
{
    QList<GitHubRunnerStatus> list;
    qint64 id = 0;
    for (R r : rs) {
        r.id = ++id;
        list.append(makeOne(r));
    }
    return list;
}

// Gives name#id, e.g. orvik-b#1, which makes the relative order of runners with equal names part
// of every comparison.
QStringList names(const QList<GitHubRunnerStatus> &runners)
{
    QStringList list;
    for (const GitHubRunnerStatus &runner : runners)
        list.append(runner.name() + QLatin1Char('#') + QString::number(runner.runnerID()));
    return list;
}

// Renders each section as title:count, e.g. Orvik:2, so one comparison checks both order and size.
QStringList sectionTitles(const QList<RunnerHostSection> &sections)
{
    QStringList list;
    for (const RunnerHostSection &section : sections)
        list.append(section.group.title() + QLatin1Char(':') + QString::number(section.runners.size()));
    return list;
}

// Six runners on four hosts: orvik (2), pellan (1), nas (1), linux remote (1), remote (1).
QList<GitHubRunnerStatus> fleet()
{
    // Ids follow this order, from 1 for orvik-b to 6 for zed. The code under test derives each
    // runner's host; for example, orvik-b and Orvik-a both end up in the Orvik section.
    return make({
        { "orvik-b", true, true, { "self-hosted", "build" }, 50.0, 800.0 },
        { "pellan-1", true, false, { "deploy" }, 5.0, std::nullopt },
        { "nas-box", false, false, {}, std::nullopt, 100.0 },
        { "Orvik-a", true, false, { "ci" }, 5.0, 200.0 },
        { "lin", true, true, { "linux", "prod" }, std::nullopt, std::nullopt },
        { "zed", false, true, { "test" }, 1.0, 1.0 },
    });
}

} // namespace

class TestRunnerTableOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row expects the whole fleet in one order. Ties are broken by name, ignoring case, and
    // stay ascending even when the column runs descending.
    void sortPerColumn_data()
    {
        QTest::addColumn<RunnerSortColumn>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("order");
        // Ids: orvik-b 1, pellan-1 2, nas-box 3, Orvik-a 4, lin 5, zed 6.
        QTest::newRow("runner asc") << RunnerSortColumn::Runner << true
                                    << QStringList { "lin#5",     "nas-box#3",  "Orvik-a#4",
                                                     "orvik-b#1", "pellan-1#2", "zed#6" };
        // Descending by name is the exact reverse of ascending here, because no two names tie.
        QTest::newRow("runner desc") << RunnerSortColumn::Runner << false
                                     << QStringList { "zed#6",     "pellan-1#2", "orvik-b#1",
                                                      "Orvik-a#4", "nas-box#3",  "lin#5" };
        // Linux Remote, NAS, Remote x4 (ties by name, ascending in both directions).
        QTest::newRow("location asc")
            << RunnerSortColumn::Location << true
            << QStringList { "lin#5", "nas-box#3", "Orvik-a#4", "orvik-b#1", "pellan-1#2", "zed#6" };
        // Descending reverses the location groups but keeps the four Remote runners in ascending
        // name order.
        QTest::newRow("location desc")
            << RunnerSortColumn::Location << false
            << QStringList { "Orvik-a#4", "orvik-b#1", "pellan-1#2", "zed#6", "nas-box#3", "lin#5" };
        // "-" < CI < Deploy.
        QTest::newRow("role asc") << RunnerSortColumn::Role << true
                                  << QStringList { "nas-box#3", "Orvik-a#4", "orvik-b#1",
                                                   "zed#6",     "lin#5",     "pellan-1#2" };
        // Offline runners come first (nas-box, zed), then idle ones (Orvik-a, pellan-1), then busy
        // ones (lin, orvik-b). Descending below flips only the groups, not the names inside them.
        QTest::newRow("state asc") << RunnerSortColumn::State << true
                                   << QStringList { "nas-box#3",  "zed#6", "Orvik-a#4",
                                                    "pellan-1#2", "lin#5", "orvik-b#1" };
        QTest::newRow("state desc") << RunnerSortColumn::State << false
                                    << QStringList { "lin#5",      "orvik-b#1", "Orvik-a#4",
                                                     "pellan-1#2", "nas-box#3", "zed#6" };
        // CPU readings of 1 (zed), 5 (Orvik-a, pellan-1) and 50 (orvik-b) ascend, and the tie at
        // 5.0 falls back to name. Runners without a reading, lin and nas-box, go after every
        // value.
        QTest::newRow("cpu asc, missing last")
            << RunnerSortColumn::Cpu << true
            << QStringList { "zed#6", "Orvik-a#4", "pellan-1#2", "orvik-b#1", "lin#5", "nas-box#3" };
        // Descending puts the runners without a reading first and reverses the values, while the
        // two runners at 5.0 keep their name order.
        QTest::newRow("cpu desc, missing first")
            << RunnerSortColumn::Cpu << false
            << QStringList { "lin#5", "nas-box#3", "orvik-b#1", "Orvik-a#4", "pellan-1#2", "zed#6" };
        // RAM readings of 1, 100, 200 and 800 ascend, followed by lin and pellan-1, which have no
        // reading, in name order.
        QTest::newRow("ram asc") << RunnerSortColumn::Ram << true
                                 << QStringList { "zed#6",     "nas-box#3", "Orvik-a#4",
                                                  "orvik-b#1", "lin#5",     "pellan-1#2" };
        // An empty label list comes first. orvik-b, whose labels begin with self-hosted, sorts
        // after lin's linux and before zed's test, so labels are not sorted before they are
        // compared.
        QTest::newRow("labels asc") << RunnerSortColumn::Labels << true
                                    << QStringList { "nas-box#3", "Orvik-a#4", "pellan-1#2",
                                                     "lin#5",     "orvik-b#1", "zed#6" };
        // Idle runners come before busy ones whatever their online state, so the offline but busy
        // zed sits with lin and orvik-b. Each group is in name order.
        QTest::newRow("activity asc")
            << RunnerSortColumn::Activity << true
            << QStringList { "nas-box#3", "Orvik-a#4", "pellan-1#2", "lin#5", "orvik-b#1", "zed#6" };
    }

    // Sorts a fresh fleet for every row, so rows cannot affect each other.
    void sortPerColumn()
    {
        QFETCH(RunnerSortColumn, column);
        QFETCH(bool, ascending);
        QFETCH(QStringList, order);
        QCOMPARE(names(RunnerTableOrder::sortedRunners(fleet(), column, ascending)), order);
    }

    // Box, box and BOX tie when case is ignored, so both directions keep the input order of ids 1,
    // 2, 3 instead of reversing it for descending.
    void namesEqualIgnoringCaseKeepTheMonitorsOrder()
    {
        const QList<GitHubRunnerStatus> runners = make({ { "Box" }, { "box" }, { "BOX" } });
        QCOMPARE(names(RunnerTableOrder::sortedRunners(runners, RunnerSortColumn::Runner, true)),
                 (QStringList { "Box#1", "box#2", "BOX#3" }));
        QCOMPARE(names(RunnerTableOrder::sortedRunners(runners, RunnerSortColumn::Runner, false)),
                 (QStringList { "Box#1", "box#2", "BOX#3" }));
    }

    // A click on the current column flips the direction, and a click on another column selects
    // that column ascending.
    void headerClicks()
    {
        RunnerPanelState state;
        state.clickHeader(RunnerSortColumn::Cpu);
        state.clickHeader(RunnerSortColumn::Cpu);
        QCOMPARE(state.sortColumn, RunnerSortColumn::Cpu);
        QVERIFY(!state.sortAscending);
        // A new column always starts ascending.
        state.clickHeader(RunnerSortColumn::State);
        QCOMPARE(state.sortColumn, RunnerSortColumn::State);
        QVERIFY(state.sortAscending);
        state.clickHeader(RunnerSortColumn::State);
        QVERIFY(!state.sortAscending);
    }

    // hosts lists the host ids to keep, and busy, offline and deploy each narrow the set further.
    // shown is the filtered list in the default sort, name ascending; sections are the host
    // sections built from it.
    void filters_data()
    {
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("deploy");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("sections");
        QTest::newRow("none") << QStringList {} << false << false << false
                              << QStringList { "lin#5",     "nas-box#3",  "Orvik-a#4",
                                               "orvik-b#1", "pellan-1#2", "zed#6" }
                              << QStringList { "Orvik:2", "Pellan:1", "NAS:1", "Linux Remote:1", "Remote:1" };
        QTest::newRow("two hosts") << QStringList { "orvik", "nas" } << false << false << false
                                   << QStringList { "nas-box#3", "Orvik-a#4", "orvik-b#1" }
                                   << QStringList { "Orvik:2", "NAS:1" };
        QTest::newRow("host and busy") << QStringList { "orvik" } << true << false << false
                                       << QStringList { "orvik-b#1" } << QStringList { "Orvik:1" };
        // Both flags must hold at once, and zed is the only runner that is both busy and offline.
        QTest::newRow("busy and offline") << QStringList {} << true << true << false
                                          << QStringList { "zed#6" } << QStringList { "Remote:1" };
        // The deploy runners are lin and pellan-1. Sections follow host rank, so Pellan comes
        // before Linux Remote even though lin sorts first by name.
        QTest::newRow("deploy") << QStringList {} << false << false << true
                                << QStringList { "lin#5", "pellan-1#2" }
                                << QStringList { "Pellan:1", "Linux Remote:1" };
        // A selected host id that no runner has still counts as an active filter and hides every
        // runner; it is not ignored.
        QTest::newRow("gone host still filters")
            << QStringList { "legacy" } << false << false << false << QStringList {} << QStringList {};
    }

    void filters()
    {
        QFETCH(QStringList, hosts);
        QFETCH(bool, busy);
        QFETCH(bool, offline);
        QFETCH(bool, deploy);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, sections);
        RunnerPanelState state;
        state.selectedHostIDs = QSet<QString>(hosts.begin(), hosts.end());
        state.showBusyOnly = busy;
        state.showOfflineOnly = offline;
        state.showDeployOnly = deploy;
        // filtersActive must be true exactly when a host is chosen or a flag is set.
        QCOMPARE(state.filtersActive(), !hosts.isEmpty() || busy || offline || deploy);
        const QList<GitHubRunnerStatus> filtered = RunnerTableOrder::filteredSortedRunners(fleet(), state);
        QCOMPARE(names(filtered), shown);
        // Sections are built from the already filtered list, so their counts match shown.
        QCOMPARE(sectionTitles(RunnerTableOrder::runnerHostSections(filtered)), sections);
    }

    // clearFilters empties the host selection and the three flags but keeps the descending Ram
    // sort set by the two clicks. toggleHost adds an id that is absent and removes one that is
    // present.
    void clearKeepsTheSort()
    {
        RunnerPanelState state;
        state.clickHeader(RunnerSortColumn::Ram);
        state.clickHeader(RunnerSortColumn::Ram);
        state.toggleHost(QStringLiteral("nas"));
        state.showBusyOnly = state.showOfflineOnly = state.showDeployOnly = true;
        state.clearFilters();
        QVERIFY(!state.filtersActive());
        QCOMPARE(state.sortColumn, RunnerSortColumn::Ram);
        QVERIFY(!state.sortAscending);
        state.toggleHost(QStringLiteral("nas"));
        QVERIFY(state.selectedHostIDs.contains(QStringLiteral("nas")));
        state.toggleHost(QStringLiteral("nas"));
        QVERIFY(state.selectedHostIDs.isEmpty());
    }

    void hostGroupOrder()
    {
        // Rank decides alone; the title only among equal ranks, ignoring case.
        const QList<RunnerHostGroup> groups { { "b", "beta", 5 }, { "z", "Zulu", 1 }, { "a", "Alpha", 5 } };
        QList<RunnerHostGroup> sorted = groups;
        // With ranks 5, 1, 5, Zulu (rank 1) leads even though its title sorts last. Alpha precedes
        // beta only because their ranks are equal.
        std::stable_sort(sorted.begin(), sorted.end(), RunnerTableOrder::hostGroupLessThan);
        QCOMPARE(sorted,
                 (QList<RunnerHostGroup> { { "z", "Zulu", 1 }, { "a", "Alpha", 5 }, { "b", "beta", 5 } }));

        // Each host of the fleet appears once, in rank order: orvik, pellan, nas, linux, remote.
        const QList<RunnerHostGroup> available = RunnerTableOrder::availableHostGroups(fleet());
        QStringList ids;
        for (const RunnerHostGroup &group : available)
            ids.append(group.id());
        QCOMPARE(ids, (QStringList { "orvik", "pellan", "nas", "linux", "remote" }));
    }

    // Orvik's two runners are both online, and only orvik-b is busy. Across the fleet, orvik-b,
    // lin and zed are busy, nas-box and zed are offline, and lin and pellan-1 are deploy runners.
    // A host id with no runners counts 0.
    void sectionCountsAndChipCounts()
    {
        const QList<GitHubRunnerStatus> runners = fleet();
        const QList<RunnerHostSection> sections = RunnerTableOrder::runnerHostSections(runners);
        QCOMPARE(sections.first().id(), QStringLiteral("orvik"));
        QCOMPARE(sections.first().onlineCount(), 2);
        QCOMPARE(sections.first().busyCount(), 1);
        QCOMPARE(RunnerTableOrder::busyCount(runners), 3);
        QCOMPARE(RunnerTableOrder::offlineCount(runners), 2);
        QCOMPARE(RunnerTableOrder::deployCount(runners), 2);
        QCOMPARE(RunnerTableOrder::hostCount(runners, QStringLiteral("orvik")), 2);
        QCOMPARE(RunnerTableOrder::hostCount(runners, QStringLiteral("legacy")), 0);
    }

    void headerSummary_data()
    {
        QTest::addColumn<QList<GitHubRunnerStatus>>("runners");
        QTest::addColumn<QString>("online");
        QTest::addColumn<StatusColor>("onlineColor");
        QTest::addColumn<StatusColor>("busyColor");
        QTest::addColumn<QString>("busyNames");
        // The online badge shows online/total. Its colour is Orange unless every runner is online,
        // and an empty list, 0/0, is Orange too. The busy badge is Secondary when no runner is
        // busy and Orange otherwise.
        QTest::newRow("empty") << QList<GitHubRunnerStatus> {} << "0/0" << StatusColor::Orange
                               << StatusColor::Secondary << "";
        QTest::newRow("three of four") << make({ { "a" }, { "b" }, { "c" }, { "d", false } }) << "3/4"
                                       << StatusColor::Orange << StatusColor::Secondary << "";
        // Busy names keep the input order, b before a, joined by a comma and a space.
        QTest::newRow("all online, two busy") << make({ { "b", true, true }, { "x" }, { "a", true, true } })
                                              << "3/3" << StatusColor::Green << StatusColor::Orange << "b, a";
    }

    void headerSummary()
    {
        QFETCH(QList<GitHubRunnerStatus>, runners);
        QFETCH(QString, online);
        QFETCH(StatusColor, onlineColor);
        QFETCH(StatusColor, busyColor);
        QFETCH(QString, busyNames);
        QCOMPARE(RunnerPanelSummary::onlineBadgeValue(runners), online);
        QCOMPARE(RunnerPanelSummary::onlineBadgeColor(runners), onlineColor);
        QCOMPARE(RunnerPanelSummary::busyBadgeColor(RunnerTableOrder::busyCount(runners)), busyColor);
        QCOMPARE(RunnerPanelSummary::busyRunnerNames(runners), busyNames);
    }

    void emptyStateTexts_data()
    {
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<int>("scanned");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tooltip");
        // strerror(ENOENT) gives the platform's own message for a missing file, so the
        // launch-failure rows match whatever the C library prints.
        const QString missing = QString::fromLocal8Bit(std::strerror(ENOENT));
        // With no errors, the text depends only on how many repositories were scanned: 0 points to
        // the settings, 1 uses the singular, and more give the count.
        QTest::newRow("nothing scanned")
            << QStringList() << 0
            << "No runner data yet. Configure repos in Settings > Display > Runner Monitoring."
            << "";
        QTest::newRow("one repository without runners")
            << QStringList() << 1 << "No self-hosted runners in the configured repository."
            << "";
        QTest::newRow("repositories without runners")
            << QStringList() << 3 << "No self-hosted runners in the 3 configured repositories."
            << "";
        // When every error is a launch failure ending in the missing-file message, the panel says
        // gh is missing. The tooltip holds the errors after the first one, here the one for c/d.
        QTest::newRow("gh missing") << QStringList { "gh api failed for a/b: Failed to launch command: "
                                                         + missing,
                                                     "gh api failed for c/d: Failed to launch command: "
                                                         + missing }
                                    << 2 << "gh was not found; install the GitHub CLI to see runners."
                                    << "gh api failed for c/d: Failed to launch command: " + missing;
        // A "gh api failed for" prefix is rewritten into a sentence that names the repository.
        // With a single error, the tooltip stays empty.
        QTest::newRow("api message")
            << QStringList { "gh api failed for a/b: HTTP 404: Not Found (https://api.github.com/repos/a/b)" }
            << 1
            << "Could not list the runners of a/b: HTTP 404: Not Found (https://api.github.com/repos/a/b)"
            << "";
        // Any other error is shown as it is, and the errors after it, x and y, go to the tooltip
        // one per line.
        QTest::newRow("other error") << QStringList { "gh api skipped for a b: not an owner/repo name", "x",
                                                      "y" }
                                     << 3 << "gh api skipped for a b: not an owner/repo name"
                                     << "x\ny";
    }

    void emptyStateTexts()
    {
        QFETCH(QStringList, errors);
        QFETCH(int, scanned);
        QFETCH(QString, text);
        QFETCH(QString, tooltip);
        QCOMPARE(RunnerPanelSummary::emptyStateText(errors, scanned), text);
        QCOMPARE(RunnerPanelSummary::emptyStateTooltip(errors), tooltip);
    }

    // Texts use at most two units, largest first, and drop a second unit that is zero. So 242
    // seconds give 4 min, 2 sec; 120 give 2 min; and 2 days, 3 hr and 59 sec give 2 days, 3 hr. A
    // start in the future shows 0 sec, and day is singular for one.
    void elapsedTexts_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("future") << -5 << "0 sec";
        QTest::newRow("seconds") << 12 << "12 sec";
        QTest::newRow("minutes") << 242 << "4 min, 2 sec";
        QTest::newRow("whole minute") << 120 << "2 min";
        QTest::newRow("hours") << 3900 << "1 hr, 5 min";
        QTest::newRow("days") << 2 * 86400 + 3 * 3600 + 59 << "2 days, 3 hr";
        QTest::newRow("one day") << 86400 << "1 day";
    }

    void elapsedTexts()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        // A fixed instant makes the start, now minus seconds, exact; a negative seconds value puts
        // the start after now.
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
        QCOMPARE(RunnerPanelSummary::elapsedText(now.addSecs(-seconds), now), text);
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestRunnerTableOrder)
#include "tst_runnertableorder.moc"
