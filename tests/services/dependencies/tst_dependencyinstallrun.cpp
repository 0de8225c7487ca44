/*
 * Runs DependencyInstaller::run on small /bin/sh plans in a temporary directory and checks the
 * transcript and status it returns. Each step's output on a stream is introduced by a $ line
 * holding its display text. The run stops at the first failing step, at a missing program or at
 * the time-out. A second-ran file that only a later step would create shows whether that step
 * started.
 */
#include "common/TestHome.h"
#include "services/dependencies/DependencyInstallRun.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a step that runs script through sh -c in cwd; shown is the text printed after $ in the
// transcript.
DependencyInstallStep shell(const QString &script, const QString &cwd, const QString &shown)
{
    return { QStringLiteral("/bin/sh"), { QStringLiteral("-c"), script }, cwd, shown };
}

} // namespace

class TestDependencyInstallRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void transcripts_data()
    {
        // Each step: "<display>|<script>"; the scripts run in a fresh directory.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<bool>("launchError");

        // A step that prints nothing adds no block, and the trailing newline of the output is
        // trimmed.
        QTest::newRow("two succeed, only the first prints")
            << QStringList { "one|printf 'a\\nb\\n'", "two|true" } << 0 << "$ one\na\nb"
            << "" << false;
        QTest::newRow("first fails, second never starts")
            << QStringList { "one|echo boom >&2; exit 1", "two|touch second-ran" } << 1 << ""
            << "$ one\nboom" << false;
        // Blocks from several steps on the same stream are separated by a blank line.
        QTest::newRow("both print errors and succeed")
            << QStringList { "one|echo e1 >&2", "two|echo e2 >&2" } << 0 << ""
            << "$ one\ne1\n\n$ two\ne2" << false;
        // A program that does not exist sets launchError and status -1, while output from earlier
        // steps is kept.
        QTest::newRow("missing executable ends the run")
            << QStringList { "one|echo before", "two|@missing", "three|touch second-ran" } << -1
            << "$ one\nbefore"
            << "" << true;
        QTest::newRow("empty plan") << QStringList() << 0 << ""
                                    << "" << false;
    }

    void transcripts()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(bool, launchError);

        QTemporaryDir dir;
        DependencyInstallPlan plan { QStringLiteral("test"), {} };
        for (const QString &step : steps) {
            const QString shown = step.section(QLatin1Char('|'), 0, 0);
            const QString script = step.section(QLatin1Char('|'), 1);
            if (script == QLatin1String("@missing"))
                plan.steps.append({ dir.filePath(QStringLiteral("no-such-tool")), {}, dir.path(), shown });
            else
                plan.steps.append(shell(script, dir.path(), shown));
        }
        // The limit is generous, so none of these rows times out.
        const CommandResult result = DependencyInstaller::run(plan, 30);
        QCOMPARE(result.terminationStatus, status);
        QCOMPARE(result.standardOutput, out);
        QCOMPARE(result.standardError, err);
        QVERIFY(!result.timedOut);
        QCOMPARE(bool(result.launchError), launchError);
        if (launchError)
            QVERIFY(result.launchError->startsWith(QLatin1String("Failed to launch command: ")));
        // Rows with a later step rely on that step never running; it is the only one that would
        // create this file.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("second-ran"))));
    }

    void timeOutStopsTheRun()
    {
        QTemporaryDir dir;
        const DependencyInstallPlan plan {
            QStringLiteral("slow"),
            { shell(QStringLiteral("echo started; exec sleep 30"), dir.path(), QStringLiteral("slow")),
              shell(QStringLiteral("touch second-ran"), dir.path(), QStringLiteral("next")) },
        };
        // With exec, sleep takes over the shell's process, so stopping the step stops the sleep
        // itself. The 0.2 limit is far shorter than the 30-second sleep.
        const CommandResult result = DependencyInstaller::run(plan, 0.2);
        QVERIFY(result.timedOut);
        QVERIFY(result.terminationStatus != 0);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("second-ran"))));
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestDependencyInstallRun)
#include "tst_dependencyinstallrun.moc"
