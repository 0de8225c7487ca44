/*
 * Checks the helpers that turn keep-awake assertions into command lines, and the equality of
 * CaffeinateState, all through data-driven Qt tests that start no process. Assertions map to
 * single-letter flags and back. caffeinateArguments puts a bound pid ahead of the flags as -w and
 * its number. systemdInhibitWhat folds the flags into an inhibit category list.
 * systemdInhibitArguments wraps a tail command that waits on the bound pid.
 */
#include "CaffeinateAssertion.h"
#include "CaffeinateCommandLine.h"
#include "CaffeinateState.h"
#include "common/TestHome.h"

#include <QtTest>

using Assertions = QList<CaffeinateAssertion>;

class TestCaffeinateCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void assertionFlags()
    {
        // flags keeps the order it is given, so allCases must yield the display, idle, disk and
        // on-AC assertions in exactly this order.
        QCOMPARE(CaffeinateAssertions::flags(CaffeinateAssertions::allCases()),
                 QStringList({ "-d", "-i", "-m", "-s" }));
        // The standard set leaves out display sleep, which is why the standard flags read -i -m -s
        // in the argument tests below.
        QCOMPARE(CaffeinateAssertions::standard(),
                 Assertions({ CaffeinateAssertion::PreventIdleSystemSleep,
                              CaffeinateAssertion::PreventDiskIdleSleep,
                              CaffeinateAssertion::PreventSystemSleepOnACPower }));
        // Output order follows input order, not allCases order: -s comes out before -d here.
        QCOMPARE(CaffeinateAssertions::flags({ CaffeinateAssertion::PreventSystemSleepOnACPower,
                                               CaffeinateAssertion::PreventDisplaySleep }),
                 QStringList({ "-s", "-d" }));
        // Each flag must parse back to the assertion that produced it.
        for (CaffeinateAssertion assertion : CaffeinateAssertions::allCases())
            QVERIFY(CaffeinateAssertions::fromFlag(CaffeinateAssertions::flag(assertion)) == assertion);
    }

    // Every row must be rejected, so a match has to be exact. Blanks are not trimmed, case is not
    // folded and combined flags are not split. -w, the bound-pid option, is not an assertion
    // either.
    void fromFlagRejects_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("unknown flag") << "-w";
        QTest::newRow("no dash") << "i";
        QTest::newRow("upper case") << "-I";
        QTest::newRow("blank around") << " -i";
        QTest::newRow("two flags") << "-im";
    }
    void fromFlagRejects()
    {
        QFETCH(QString, text);
        QVERIFY(!CaffeinateAssertions::fromFlag(text).has_value());
    }

    void caffeinateArguments_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<int>("pid"); // 0: none
        QTest::addColumn<QStringList>("expected");
        const QStringList standard = CaffeinateAssertions::flags(CaffeinateAssertions::standard());
        // A bound pid comes first as -w followed by its number, then the flags. A row with pid 0
        // passes nullopt, so no -w appears.
        QTest::newRow("standard, bound")
            << standard << 4242 << QStringList({ "-w", "4242", "-i", "-m", "-s" });
        QTest::newRow("standard, unbound") << standard << 0 << QStringList({ "-i", "-m", "-s" });
        QTest::newRow("no flags, bound") << QStringList() << 17 << QStringList({ "-w", "17" });
        // Flags are passed through as given, not re-sorted into allCases order.
        QTest::newRow("order kept") << QStringList({ "-s", "-d" }) << 0 << QStringList({ "-s", "-d" });
    }
    void caffeinateArguments()
    {
        QFETCH(QStringList, flags);
        QFETCH(int, pid);
        QFETCH(QStringList, expected);
        QCOMPARE(CaffeinateCommandLine::caffeinateExecutable(), QStringLiteral("/usr/bin/caffeinate"));
        // The int column cannot carry an optional, so the 0 row value is turned into nullopt here.
        QCOMPARE(CaffeinateCommandLine::caffeinateArguments(flags,
                                                            pid ? std::optional<qint32>(pid) : std::nullopt),
                 expected);
    }

    // Only -i and -s have counterparts, idle and sleep, and -d counts as idle. The order of the
    // flags does not change the result. A list with no match, even an empty one, still yields
    // idle.
    void systemdInhibitWhat_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QString>("what");
        QTest::newRow("standard") << QStringList({ "-i", "-m", "-s" }) << "idle:sleep";
        QTest::newRow("reversed") << QStringList({ "-s", "-i" }) << "idle:sleep";
        QTest::newRow("idle only") << QStringList({ "-i" }) << "idle";
        QTest::newRow("system sleep only") << QStringList({ "-s" }) << "sleep";
        QTest::newRow("display") << QStringList({ "-d" }) << "idle";
        QTest::newRow("display and system") << QStringList({ "-d", "-s" }) << "idle:sleep";
        // A list whose only flag is -m gives the same result as an empty list.
        QTest::newRow("disk only has no counterpart") << QStringList({ "-m" }) << "idle";
        QTest::newRow("none") << QStringList() << "idle";
    }
    void systemdInhibitWhat()
    {
        QFETCH(QStringList, flags);
        QFETCH(QString, what);
        QCOMPARE(CaffeinateCommandLine::systemdInhibitWhat(flags), what);
    }

    void systemdInhibitArguments()
    {
        QCOMPARE(CaffeinateCommandLine::systemdInhibitExecutable(),
                 QStringLiteral("/usr/bin/systemd-inhibit"));
        // Expected prefix for the standard flags: a block-mode inhibitor on idle and sleep, with
        // fixed who and why texts.
        const QStringList head { "--what=idle:sleep", "--mode=block", "--who=Quorvane",
                                 "--why=Keep Computer Awake is on" };
        const QStringList standard = CaffeinateAssertions::flags(CaffeinateAssertions::standard());
        // With a bound pid the held command is tail --pid, which ends when that process ends.
        // Unbound, tail -f /dev/null runs until something stops it.
        QCOMPARE(CaffeinateCommandLine::systemdInhibitArguments(standard, 4242),
                 head + QStringList({ "/usr/bin/tail", "--pid=4242", "-f", "/dev/null" }));
        QCOMPARE(CaffeinateCommandLine::systemdInhibitArguments(standard, std::nullopt),
                 head + QStringList({ "/usr/bin/tail", "-f", "/dev/null" }));
    }

    // Active states must match on the instant, not the zone, and on the assertion list in order.
    // Failed states must match on the message. States of different kinds never compare equal, even
    // a failed state with an empty message against inactive.
    void stateEquality_data()
    {
        QTest::addColumn<CaffeinateState>("a");
        QTest::addColumn<CaffeinateState>("b");
        QTest::addColumn<bool>("equal");
        const QDateTime t1(QDate(2026, 3, 5), QTime(14, 7, 9), QTimeZone::utc());
        // A single millisecond apart is enough to make two active states unequal.
        const QDateTime t2 = t1.addMSecs(1);
        const Assertions standard = CaffeinateAssertions::standard();
        Assertions reversed = standard;
        std::reverse(reversed.begin(), reversed.end());
        using S = CaffeinateState;
        // A default-constructed state must equal inactive().
        QTest::newRow("inactive") << S::inactive() << S() << true;
        QTest::newRow("active same") << S::active(t1, standard) << S::active(t1, standard) << true;
        QTest::newRow("same instant, other zone")
            << S::active(t1, standard) << S::active(t1.toTimeZone(QTimeZone(3600)), standard) << true;
        QTest::newRow("active other date") << S::active(t1, standard) << S::active(t2, standard) << false;
        QTest::newRow("active other order") << S::active(t1, standard) << S::active(t1, reversed) << false;
        QTest::newRow("failed same") << S::failed("x") << S::failed("x") << true;
        QTest::newRow("failed other message") << S::failed("x") << S::failed("y") << false;
        QTest::newRow("failed vs inactive") << S::failed("") << S::inactive() << false;
        QTest::newRow("active vs inactive") << S::active(t1, {}) << S::inactive() << false;
    }
    void stateEquality()
    {
        QFETCH(CaffeinateState, a);
        QFETCH(CaffeinateState, b);
        QFETCH(bool, equal);
        // Both operand orders and operator!= are checked, so the comparison has to be symmetric
        // and != has to stay the negation of ==.
        QCOMPARE(a == b, equal);
        QCOMPARE(b == a, equal);
        QCOMPARE(a != b, !equal);
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestCaffeinateCommandLine)
#include "tst_caffeinate_command_line.moc"
