/*
 * Tests how the pids of running runner services are read into a map from label to pid, from
 * launchctl list output on macOS and from systemctl show output on Linux. Also tests fetch, which
 * runs systemctl through an injected runner only when systemd is reported running.
 */
#include "common/TestHome.h"
#include "services/runners/RunnerServiceList.h"

#include <QtTest>

using LabelToPid = RunnerServiceList::LabelToPid;
// Lets LabelToPid serve as a QTest data column.
Q_DECLARE_METATYPE(LabelToPid)

class TestRunnerServiceList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesLaunchctlList_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<LabelToPid>("expected");
        const QString label = QStringLiteral("actions.runner.acme-web.build-1");
        // Lines are split on any whitespace into pid, status and label. Only labels starting with
        // actions.runner. are kept, so the header and Finder lines drop out.
        QTest::newRow("header and other jobs skipped")
            << "PID\tStatus\tLabel\n412\t0\tcom.apple.Finder\n913\t0\tactions.runner.acme-web.build-1\n"
            << LabelToPid { { label, 913 } };
        // A - pid means the job is not running, so it is left out.
        QTest::newRow("not running") << "-\t0\tactions.runner.acme-web.build-1" << LabelToPid {};
        QTest::newRow("later line wins")
            << "1 0 actions.runner.acme-web.build-1\r\n2 0 actions.runner.acme-web.build-1"
            << LabelToPid { { label, 2 } };
        // A line with only two fields is rejected. The pid must parse as a 64-bit integer: +7
        // passes, while 9a and the 20-digit number fail.
        QTest::newRow("two columns") << "913 actions.runner.acme-web.build-1" << LabelToPid {};
        QTest::newRow("signed pid") << "+7 0 actions.runner.acme-web.build-1" << LabelToPid { { label, 7 } };
        QTest::newRow("pid with letters") << "9a 0 actions.runner.acme-web.build-1" << LabelToPid {};
        QTest::newRow("pid beyond 64 bits") << "99999999999999999999 0 actions.runner.x.y" << LabelToPid {};
        QTest::newRow("prefix is case-sensitive") << "5 0 Actions.runner.acme-web.build-1" << LabelToPid {};
        QTest::newRow("blank lines and padding")
            << "\n\n   5    0    actions.runner.a-b.c   \n\n"
            << LabelToPid { { QStringLiteral("actions.runner.a-b.c"), 5 } };
        QTest::newRow("empty") << "" << LabelToPid {};
    }

    void parsesLaunchctlList()
    {
        QFETCH(QString, output);
        QFETCH(LabelToPid, expected);
        QCOMPARE(RunnerServiceList::parseLaunchctlList(output), expected);
    }

    void parsesSystemctlShow_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<LabelToPid>("expected");
        // Blocks are separated by blank lines, and their properties may come in any order. The
        // .service suffix is stripped to form the label, and MainPID 0 means stopped.
        QTest::newRow("running and stopped")
            << "Id=actions.runner.acme-web.build-1.service\nMainPID=913\n\n"
               "MainPID=0\nId=actions.runner.acme-web.build-2.service\n"
            << LabelToPid { { QStringLiteral("actions.runner.acme-web.build-1"), 913 } };
        QTest::newRow("other unit") << "Id=cron.service\nMainPID=12\n" << LabelToPid {};
        // A missing or non-numeric MainPID leaves the unit out.
        QTest::newRow("no pid") << "Id=actions.runner.a-b.c.service\n" << LabelToPid {};
        QTest::newRow("bad pid") << "Id=actions.runner.a-b.c.service\nMainPID=x\n" << LabelToPid {};
        QTest::newRow("empty") << "" << LabelToPid {};
    }

    void parsesSystemctlShow()
    {
        QFETCH(QString, output);
        QFETCH(LabelToPid, expected);
        QCOMPARE(RunnerServiceList::parseSystemctlShow(output), expected);
    }

    void withoutSystemdNothingRunsAndNothingFails()
    {
        int runs = 0;
        QStringList errors;
        const auto runner = [&](const QString &, const QStringList &) {
            ++runs;
            return CommandResult {};
        };
        // fetch returns before using the runner when systemd is reported absent.
        QCOMPARE(RunnerServiceList::fetch(runner, errors, [] { return false; }), LabelToPid {});
        QCOMPARE(runs, 0);
        QCOMPARE(errors, QStringList {});
    }

    void failingSystemctlIsReported()
    {
        QStringList arguments;
        QStringList errors;
        QString tool;
        const auto runner = [&](const QString &executable, const QStringList &args) {
            arguments = args;
            tool = executable;
            CommandResult result;
            result.terminationStatus = 1;
            // The 400 characters of stderr are cut to the first 300 in the error message.
            result.standardError = QString(400, u'x');
            return result;
        };
        QCOMPARE(RunnerServiceList::fetch(runner, errors, [] { return true; }), LabelToPid {});
        QCOMPARE(arguments,
                 (QStringList { "show", "--no-pager", "--property=Id,MainPID", "actions.runner.*" }));
        QCOMPARE(errors, QStringList { QLatin1String("systemctl show failed: ") + QString(300, u'x') });
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestRunnerServiceList)

#include "tst_runnerservicelist.moc"
