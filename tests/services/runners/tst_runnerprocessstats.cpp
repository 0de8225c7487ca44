/*
 * Checks turning ps output into a pid-keyed process table, summing CPU and memory over each root's
 * subtree, and fetch, which runs ps through an injected runner and combines the two.
 */
#include "common/TestHome.h"
#include "services/runners/RunnerProcessStats.h"

#include <QtTest>

using Table = RunnerProcessStats::ProcessTable;
using Node = RunnerProcessStats::ProcessNode;
using Usage = RunnerProcessStats::Usage;

class TestRunnerProcessStats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesTheProcessTable()
    {
        // Rows with a non-numeric CPU field (abc, 1e3) or only three fields are dropped, as is the
        // blank line. A trailing carriage return is accepted, and pid 10 keeps the values of its
        // last row.
        const QString output = QStringLiteral("  1     0  0.5  1024\n"
                                              " 10     1 12.0 2048 extra\n"
                                              " 11    10  abc  100\n"
                                              " 12    10  1.0\n"
                                              " 13    10  1e3  100\n"
                                              "\n"
                                              " 10     1  3.5  512\r\n");
        QCOMPARE(RunnerProcessStats::parseProcessTable(output),
                 (Table { { 1, Node { 0, 0.5, 1024 } }, { 10, Node { 1, 3.5, 512 } } }));
    }

    void sumsEachSubtree()
    {
        // 100 -> 101, 102; 101 -> 103; 200 is elsewhere; 300 is its own parent; 400 <-> 401 loop.
        const Table table { { 100, Node { 1, 10, 1024 } },  { 101, Node { 100, 5, 512 } },
                            { 102, Node { 100, 2, 256 } },  { 103, Node { 101, 1, 256 } },
                            { 200, Node { 1, 50, 4096 } },  { 300, Node { 300, 7, 1024 } },
                            { 400, Node { 401, 1, 1024 } }, { 401, Node { 400, 2, 1024 } } };
        // Root 100 sums 10+5+2+1 = 18 CPU and 2048 rss, reported as 2 because rss is divided by
        // 1024. The repeated 100 gives one entry and the unknown 999 none. The self-parented 300
        // counts only itself, and the 400/401 loop counts each process once: 3 and 2048, so 2.
        const QHash<qint64, Usage> usage = RunnerProcessStats::aggregate({ 100, 100, 300, 400, 999 }, table);
        QCOMPARE(usage,
                 (QHash<qint64, Usage> {
                     { 100, Usage { 18, 2 } }, { 300, Usage { 7, 1 } }, { 400, Usage { 3, 2 } } }));
        QVERIFY(RunnerProcessStats::aggregate({}, table).isEmpty());
        QVERIFY(RunnerProcessStats::aggregate({ 100 }, {}).isEmpty());
    }

    void runsPsOnlyForRootsAndReportsFailure()
    {
        int runs = 0;
        QStringList errors;
        CommandResult reply;
        const auto runner = [&](const QString &executable, const QStringList &args) {
            ++runs;
            if (!executable.endsWith(QLatin1String("ps")) || args != RunnerProcessStats::psArguments())
                return CommandResult {};
            return reply;
        };
        // No roots means ps never runs.
        QVERIFY(RunnerProcessStats::fetch({}, runner, errors).isEmpty());
        QCOMPARE(runs, 0);

        reply.terminationStatus = 0;
        reply.standardOutput = QStringLiteral("5 1 2.5 2048");
        QCOMPARE(RunnerProcessStats::fetch({ 5 }, runner, errors),
                 (QHash<qint64, Usage> { { 5, Usage { 2.5, 2 } } }));
        // Each column name ends in =, which makes ps print no header row.
        QCOMPARE(RunnerProcessStats::psArguments(), (QStringList { "-axo", "pid=,ppid=,%cpu=,rss=" }));

        reply = CommandResult {};
        reply.terminationStatus = 1;
        // A nonzero exit gives no usage and exactly one error, since the earlier successful fetch
        // added none.
        QVERIFY(RunnerProcessStats::fetch({ 5 }, runner, errors).isEmpty());
        QCOMPARE(errors, QStringList { QStringLiteral("ps process scan failed: exit status 1") });
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestRunnerProcessStats)

#include "tst_runnerprocessstats.moc"
