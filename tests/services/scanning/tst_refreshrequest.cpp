/*
 * Checks the refresh request type: the fixed priority of each trigger, its log name, how two
 * requests merge, and equality. Merging a queued request with an incoming one keeps the trigger
 * with the higher priority and ORs every flag, so the losing side still adds its flags. The
 * metatype declarations let requests and triggers serve as QTest data columns.
 */
#include "common/TestHome.h"
#include "services/scanning/RepositoryRefreshRequest.h"

#include <QtTest>

// Q_DECLARE_METATYPE is needed so that addColumn and QFETCH accept these types.
Q_DECLARE_METATYPE(RepositoryRefreshRequest)
Q_DECLARE_METATYPE(RepositoryRefreshTrigger)

using Trigger = RepositoryRefreshTrigger;

namespace {

// Designated initializers follow the field order. Every flag defaults to false, so
// request(trigger) carries no flags at all.
RepositoryRefreshRequest request(Trigger trigger, bool dependencies = false, bool issues = false,
                                 bool forceIssues = false, bool remotes = false)
{
    return RepositoryRefreshRequest {
        .trigger = trigger,
        .refreshDependencies = dependencies,
        .refreshIssues = issues,
        .forceIssueRefresh = forceIssues,
        .refreshRemotes = remotes,
    };
}

} // namespace

class TestRefreshRequest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void priorityOrdersManualInitialPeriodicFileSystem()
    {
        // The order is Manual 3 > Initial 2 > Periodic 1 > FileSystemEvent 0, and the merge rows
        // below follow it.
        QCOMPARE(repositoryRefreshTriggerPriority(Trigger::Manual), 3);
        QCOMPARE(repositoryRefreshTriggerPriority(Trigger::Initial), 2);
        QCOMPARE(repositoryRefreshTriggerPriority(Trigger::Periodic), 1);
        QCOMPARE(repositoryRefreshTriggerPriority(Trigger::FileSystemEvent), 0);
    }

    void triggerNames()
    {
        // The names are the camelCase forms of the enumerators.
        QCOMPARE(repositoryRefreshTriggerName(Trigger::Initial), QStringLiteral("initial"));
        QCOMPARE(repositoryRefreshTriggerName(Trigger::FileSystemEvent), QStringLiteral("fileSystemEvent"));
        QCOMPARE(repositoryRefreshTriggerName(Trigger::Manual), QStringLiteral("manual"));
        QCOMPARE(repositoryRefreshTriggerName(Trigger::Periodic), QStringLiteral("periodic"));
    }

    void mergedTrigger_data()
    {
        QTest::addColumn<Trigger>("queued");
        QTest::addColumn<Trigger>("incoming");
        QTest::addColumn<Trigger>("expected");

        // For example, queued Periodic (1) and incoming Manual (3) give Manual, while the reversed
        // row keeps the queued Manual; the side a trigger comes from does not matter, only its
        // priority.
        QTest::newRow("manual beats queued periodic")
            << Trigger::Periodic << Trigger::Manual << Trigger::Manual;
        QTest::newRow("periodic keeps queued manual")
            << Trigger::Manual << Trigger::Periodic << Trigger::Manual;
        QTest::newRow("periodic keeps queued initial")
            << Trigger::Initial << Trigger::Periodic << Trigger::Initial;
        QTest::newRow("periodic beats queued file event")
            << Trigger::FileSystemEvent << Trigger::Periodic << Trigger::Periodic;
        QTest::newRow("file event keeps queued periodic")
            << Trigger::Periodic << Trigger::FileSystemEvent << Trigger::Periodic;
        QTest::newRow("manual beats queued initial")
            << Trigger::Initial << Trigger::Manual << Trigger::Manual;
        QTest::newRow("initial keeps queued manual")
            << Trigger::Manual << Trigger::Initial << Trigger::Manual;
        QTest::newRow("initial beats queued file event")
            << Trigger::FileSystemEvent << Trigger::Initial << Trigger::Initial;
        // When both triggers are equal the result is that same trigger.
        QTest::newRow("same trigger stays") << Trigger::Periodic << Trigger::Periodic << Trigger::Periodic;
    }

    void mergedTrigger()
    {
        QFETCH(Trigger, queued);
        QFETCH(Trigger, incoming);
        QFETCH(Trigger, expected);
        // Only the trigger is compared here; the flags are all false on both sides.
        QCOMPARE(RepositoryRefreshRequest::merged(request(queued), request(incoming)).trigger, expected);
    }

    void mergedFlagsAreOred_data()
    {
        QTest::addColumn<RepositoryRefreshRequest>("queued");
        QTest::addColumn<RepositoryRefreshRequest>("incoming");
        QTest::addColumn<RepositoryRefreshRequest>("expected");

        // A losing trigger still contributes its flags.
        QTest::newRow("periodic into queued manual")
            << request(Trigger::Manual, false, true, true, false) << request(Trigger::Periodic, true)
            << request(Trigger::Manual, true, true, true, false);
        // The queued side has no flags and the lower priority (0 against 3), so the result equals
        // the incoming request.
        QTest::newRow("manual into queued file event")
            << request(Trigger::FileSystemEvent) << request(Trigger::Manual, true, true, true, true)
            << request(Trigger::Manual, true, true, true, true);
        // Each of the four flags is set on exactly one side, and the OR sets all four.
        QTest::newRow("each flag from either side") << request(Trigger::Manual, true, false, true, false)
                                                    << request(Trigger::Manual, false, true, false, true)
                                                    << request(Trigger::Manual, true, true, true, true);
        // Initial (2) beats Periodic (1), and with no flags on either side the result has none.
        QTest::newRow("nothing set stays unset")
            << request(Trigger::Initial) << request(Trigger::Periodic) << request(Trigger::Initial);
    }

    void mergedFlagsAreOred()
    {
        QFETCH(RepositoryRefreshRequest, queued);
        QFETCH(RepositoryRefreshRequest, incoming);
        QFETCH(RepositoryRefreshRequest, expected);
        // This comparison relies on operator==, which the next test checks field by field.
        QCOMPARE(RepositoryRefreshRequest::merged(queued, incoming), expected);
    }

    void equalityComparesEveryField()
    {
        // Each inequality changes exactly one field: first the trigger, then each of the four
        // flags in turn.
        const RepositoryRefreshRequest base = request(Trigger::Manual, true, true, true, true);
        QCOMPARE(base, request(Trigger::Manual, true, true, true, true));
        QVERIFY(base != request(Trigger::Initial, true, true, true, true));
        QVERIFY(base != request(Trigger::Manual, false, true, true, true));
        QVERIFY(base != request(Trigger::Manual, true, false, true, true));
        QVERIFY(base != request(Trigger::Manual, true, true, false, true));
        QVERIFY(base != request(Trigger::Manual, true, true, true, false));
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestRefreshRequest)

#include "tst_refreshrequest.moc"
