/*
 * Tests MainView in two ways: its static summaryText join, and its repository list driven by a
 * real RepositoryScanner. The scanner's per-path resolver answers from a Snapshots table that the
 * test edits between scans. A RunnerMonitor reads the scanner's configuration, and the view is
 * built over the scanner, the monitor and a CaffeinateController. The tests trigger refreshes or
 * removals on the scanner and then poll the rows read back from the view's tree widget named
 * repositoryList.
 */
#include "CaffeinateController.h"
#include "common/TestHome.h"
#include "services/RepositoryScanner.h"
#include "services/RunnerMonitor.h"
#include "views/MainView.h"

#include <QApplication>
#include <QHash>
#include <QMutex>
#include <QTest>
#include <QTreeWidget>

namespace {

GitRepository makeRepo(const QString &name, const QStringList &otherBranches, int changes)
{
    // main is always the first branch and flagged true, then the others follow; changes adds that
    // many modified files file0, file1 and so on. For example, beta with two other branches and 1
    // change gives three branches and one file.
    QList<GitBranch> branches { GitBranch(QStringLiteral("main"), true) };
    for (const QString &branch : otherBranches)
        branches.append(GitBranch(branch, false));
    QList<FileChange> fileChanges;
    for (int i = 0; i < changes; ++i)
        fileChanges.append(FileChange(QStringLiteral("M"), QStringLiteral("file%1").arg(i)));
    return GitRepository(QStringLiteral("/repos/") + name, name, QStringLiteral("main"), false, branches, {},
                         {}, {}, {}, fileChanges, 0, {},
                         GitSyncStatus::upToDate(QStringLiteral("origin/main")), std::nullopt,
                         DependencySummary::notApplicable(), {}, {});
}

// Snapshots the scanner's scans answer with; the test edits them between scans.
struct Snapshots
{
    // The mutex keeps the test's edits and the scanner's resolver reads of byPath from
    // overlapping.
    QMutex mutex;
    QHash<QString, GitRepository> byPath;

    void set(const GitRepository &repo)
    {
        QMutexLocker lock(&mutex);
        // insert replaces any entry with the same path, which is how the test changes a repository
        // between scans.
        byPath.insert(repo.path(), repo);
    }
    std::optional<GitRepository> get(const QString &path)
    {
        QMutexLocker lock(&mutex);
        const auto it = byPath.constFind(path);
        // An unknown path gives nullopt, the same answer the resolver gets for a repository that
        // is not there.
        return it == byPath.cend() ? std::nullopt : std::optional<GitRepository>(*it);
    }
};

QList<QPair<QString, QString>> rows(const MainView &view)
{
    // If the widget is not found the result is empty, so a renamed widget makes every row check
    // see no rows.
    auto *list = view.findChild<QTreeWidget *>(QStringLiteral("repositoryList"));
    QList<QPair<QString, QString>> result;
    if (!list)
        return result;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        result.append({ list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(1) });
    return result;
}

} // namespace

class TestMainView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void summaryTextJoinsWithMiddleDots()
    {
        // No parts give an empty string and one part comes back unchanged. Two parts are joined by
        // a space, a middle dot (U+00B7) and a space.
        QCOMPARE(MainView::summaryText({}), QString());
        QCOMPARE(MainView::summaryText({ QStringLiteral("2 branches") }), QStringLiteral("2 branches"));
        QCOMPARE(MainView::summaryText({ QStringLiteral("2 branches"), QStringLiteral("1 change") }),
                 QStringLiteral("2 branches ") + QChar(0x00B7) + QStringLiteral(" 1 change"));
    }

    // The rows are the scanner's repositories in its order, each with its summary, and follow
    // every change of the list.
    void rowsFollowTheScannersRepositories()
    {
        Snapshots snapshots;
        snapshots.set(
            makeRepo(QStringLiteral("beta"), { QStringLiteral("feature/x"), QStringLiteral("fix") }, 1));
        snapshots.set(makeRepo(QStringLiteral("alpha"), {}, 0));

        AppConfiguration configuration;
        // beta is listed before alpha here, yet alpha is expected as the first row.
        configuration.repoPaths = { QStringLiteral("/repos/beta"), QStringLiteral("/repos/alpha") };
        RepositoryScanner scanner(
            configuration, false, [&snapshots](const QString &path) { return snapshots.get(path); },
            [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 5.0,
            300.0, RepositoryScanner::Timing {});
        scanner.setPersistsConfiguration(false);
        scanner.setDependencyScanHandler(
            [](const QString &, bool) { return DependencySummary::notApplicable(); });
        RunnerMonitor runnerMonitor([&scanner] { return scanner.configuration(); });
        CaffeinateController caffeinate;

        MainView view(&scanner, &runnerMonitor, &caffeinate, true, false);
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // No rows exist before the first refresh.
        QVERIFY(rows(view).isEmpty());

        scanner.requestRefresh({ RepositoryRefreshTrigger::Manual, false, false, false, false });
        QTRY_COMPARE(rows(view).size(), 2);
        // alpha has no other branches and no changes, so its summary is empty.
        QCOMPARE(rows(view).at(0), qMakePair(QStringLiteral("alpha"), QString()));
        QCOMPARE(rows(view).at(1),
                 qMakePair(QStringLiteral("beta"), QStringLiteral("2 branches \u00B7 1 change")));

        // The new snapshot is set before the removal; the QTRY checks below wait for both the
        // removal and beta's new summary.
        snapshots.set(makeRepo(QStringLiteral("beta"), {}, 3));
        scanner.removeRepoByPath(QStringLiteral("/repos/alpha"));
        QTRY_COMPARE(rows(view).size(), 1);
        QTRY_COMPARE(rows(view).at(0), qMakePair(QStringLiteral("beta"), QStringLiteral("3 changes")));
        // The resolver captures snapshots by reference, so scanning must stop before the scanner
        // and snapshots go out of scope.
        QTRY_VERIFY(!scanner.isScanning());
    }

    void startsEmptyAndKeepsItsFlags()
    {
        AppConfiguration configuration;
        RepositoryScanner scanner(
            configuration, false, [](const QString &) { return std::optional<GitRepository>(); },
            [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 5.0,
            300.0, RepositoryScanner::Timing {});
        RunnerMonitor runnerMonitor([&scanner] { return scanner.configuration(); });
        QVERIFY(runnerMonitor.runners().isEmpty());

        // A null caffeinate controller is accepted. The two trailing flags are read back through
        // embedToolbarInContent and usesPopoverAppearance.
        MainView popover(&scanner, &runnerMonitor, nullptr, true, true);
        QVERIFY(rows(popover).isEmpty());
        QVERIFY(popover.embedToolbarInContent());
        QVERIFY(popover.usesPopoverAppearance());
    }
};

QUORVANE_TEST_MAIN(TestMainView)
#include "tst_mainview.moc"
