/*
 * Exercises the widget that lists a repository's branches, worktrees, remote branches, tags,
 * stashes and notes on a repository card, through data-driven Qt Test slots. Each test builds a
 * GitRepository value, either with RepositoryBuilder or by scanning a real temporary repository
 * from GitFixture. It hands that value to a RepositoryGitDetailsView or a full RepositorySection
 * and checks the resulting rows, labels, expansion state and side effects. init and cleanup give
 * every test its own INI settings file, so the expansion store that records which branches and
 * subsections are open starts from nothing each time. Tests that discard files install
 * FileChangeRow test hooks that record alerts and opened URLs and clear them at the end, and the
 * copy toast runs on a manual clock so its timing is stepped explicitly.
 */
#include "common/GitFixture.h"
#include "common/RepositoryBuilder.h"
#include "common/ShownText.h"
#include "common/TestHome.h"
#include "common/KeyboardPress.h"
#include "services/core/BackgroundTasks.h"
#include "services/scanning/RepositorySnapshotScan.h"
#include "views/card/CollapsibleSubsection.h"
#include "views/card/FileChangeList.h"
#include "views/card/FileChangePathLabel.h"
#include "views/card/FileChangeRow.h"
#include "views/card/GitBranchRow.h"
#include "views/card/GitReferenceRow.h"
#include "views/card/GitRefreshAccessory.h"
#include "views/card/IssueRow.h"
#include "views/card/IssuesSection.h"
#include "views/card/RepositoryGitDetailsView.h"
#include "views/card/RepositorySection.h"
#include "views/common/ActivitySpinner.h"
#include "views/common/AppToast.h"
#include "views/common/CopyGlyphButton.h"
#include "views/common/CopyToastPresenter.h"
#include "views/common/ElidedLabel.h"
#include "views/common/RepoDataRowChrome.h"
#include "views/common/RepositoryInlineActionIcon.h"
#include "views/common/SearchHighlight.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolGlyph.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

// Builds count entries with status "M", each named prefix plus index plus ".txt"; modified(2)
// gives file0.txt and file1.txt, and modified(0) gives an empty list.
QList<FileChange> modified(int count, const QString &prefix = QStringLiteral("file"))
{
    QList<FileChange> changes;
    for (int i = 0; i < count; ++i)
        changes.append(FileChange(QStringLiteral("M"), QStringLiteral("%1%2.txt").arg(prefix).arg(i)));
    return changes;
}

// Returns prefix followed by 0 up to count − 1, e.g. names("v1.", 3) gives v1.0, v1.1 and v1.2;
// tests use it to go past list caps.
QStringList names(const QString &prefix, int count)
{
    QStringList result;
    for (int i = 0; i < count; ++i)
        result.append(prefix + QString::number(i));
    return result;
}

// `base` with other worktrees, stashes or changes.
GitRepository variant(const GitRepository &base, std::optional<QList<GitWorktree>> worktrees,
                      std::optional<QList<FileChange>> changes, std::optional<int> stashCount = std::nullopt,
                      std::optional<QList<GitStash>> stashes = std::nullopt)
{
    // Each nullopt argument falls back to the matching field of base and every other field is
    // copied unchanged, so a test can vary one part of a built repository while path, branches and
    // the rest stay equal.
    return GitRepository(base.path(), base.name(), base.currentBranch(), base.isDetachedHead(),
                         base.branches(), base.remoteBranches(), base.gitHubOwnerRepos(),
                         worktrees.value_or(base.worktrees()), base.tags(),
                         changes.value_or(base.uncommittedChanges()), stashCount.value_or(base.stashCount()),
                         stashes.value_or(base.stashes()), base.syncStatus(), base.gitConfigurationIssue(),
                         base.dependencySummary(), base.issues(), base.pullRequests());
}

// Delayed steps that run only when the test moves its clock.
struct ManualClock
{
    // Current time in milliseconds; a delay passed to the scheduler is counted from here.
    int now = 0;
    // Steps keyed by the time they are due; a multimap keeps steps with the same time in the order
    // they were scheduled.
    std::multimap<int, std::function<void()>> pending;

    CopyToastPresenter::Scheduler scheduler()
    {
        // The lambda keeps a pointer to this clock, so the clock must outlive the presenter's use
        // of the scheduler.
        return [this](int delay, std::function<void()> step) {
            pending.emplace(now + delay, std::move(step));
        };
    }
    void advanceTo(int time)
    {
        // Runs due steps one at a time in time order; each step sees now set to its own due time,
        // so a step that schedules another counts from that time, and a new step due no later than
        // time also runs in this call.
        while (!pending.empty() && pending.begin()->first <= time) {
            auto first = pending.begin();
            now = first->first;
            // The step is copied out before erase destroys the map node, because running it may
            // add more entries to the map.
            const std::function<void()> step = first->second;
            pending.erase(first);
            step();
        }
        // After the due steps, the clock lands on the requested time even when no step was due
        // exactly then.
        now = time;
    }
};

QString clipboardText()
{
    // Reads the application clipboard as text, where every copy button is expected to write.
    return QGuiApplication::clipboard()->text();
}

} // namespace

// Each private slot is a Qt Test case, run in declaration order with init before and cleanup after
// it; a slot ending in _data fills the rows that its namesake reads with QFETCH.
class TestRepositoryGitDetailsView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void changesForBranch_data();
    void changesForBranch();
    void branchRowLooks();
    void branchFileListCap_data();
    void branchFileListCap();
    void branchWithChangesOpensFromTheKeyboard_data();
    void branchWithChangesOpensFromTheKeyboard();
    void branchClickWritesOnlyItsEntry();
    void discardAsksForARefresh();
    void discardAfterRebuildStillRefreshes();
    void hiddenRowReturnsWhileTheChangeIsListed_data();
    void hiddenRowReturnsWhileTheChangeIsListed();
    void detachedHeadListsItsChanges_data();
    void detachedHeadListsItsChanges();
    void worktreeLabel_data();
    void worktreeLabel();
    void hiddenWorktreesAndRemotes();
    void cappedLists_data();
    void cappedLists();
    void stashRows();
    void copyFillsClipboardAndRestartsToast();
    void refreshAccessory();
    void piecesAndNotes();
    void unfinishedStateMarks();
    void outsideNamesShowAsPlainText_data();
    void outsideNamesShowAsPlainText();
    void searchHighlightsBranchesAndWorktrees();
    void expandedCardShowsGitDetails();
    void embeddedIssuesView();
    void issueOnlySnapshotKeepsGitRows();

private:
    // The optional arguments are passed on to the view's constructor: the remote and tag switches,
    // the card actions, and whether a git reload starts in progress.
    std::unique_ptr<RepositoryGitDetailsView> makeView(const GitRepository &repository,
                                                       bool showRemotes = true, bool showTags = true,
                                                       const RepositoryCardActions &actions = {},
                                                       bool gitReloadInProgress = false);
    // Creates an expansion store over the test's settings; separate calls share state because they
    // all use the same QSettings object.
    RepositorySectionExpansionStore store() const;

    // Temporary directory holding the settings file; cleanup removes it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Settings that the expansion stores read and write, recreated for each test.
    std::unique_ptr<QSettings> m_settings;
};

void TestRepositoryGitDetailsView::init()
{
    // A fresh directory per test keeps the branch and subsection expansion written by one test
    // from changing another test's starting state.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_settings
        = std::make_unique<QSettings>(m_dir->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
}

void TestRepositoryGitDetailsView::cleanup()
{
    // The settings go first, so they are destroyed while their file's directory still exists.
    m_settings.reset();
    m_dir.reset();
}

RepositorySectionExpansionStore TestRepositoryGitDetailsView::store() const
{
    // Uses the default keys for branch and subsection expansion, so a RepositorySection built with
    // this store writes where the tests read back.
    return RepositorySectionExpansionStore(m_settings.get(),
                                           RepositorySectionExpansionStore::defaultBranchExpansionKey,
                                           RepositorySectionExpansionStore::defaultSubsectionExpansionKey);
}

std::unique_ptr<RepositoryGitDetailsView>
TestRepositoryGitDetailsView::makeView(const GitRepository &repository, bool showRemotes, bool showTags,
                                       const RepositoryCardActions &actions, bool gitReloadInProgress)
{
    RepositoryGitDetailsView::Bindings bindings;
    // Every section starts open through plain variable bindings, so its rows exist for the checks.
    bindings.showBranches = ExpansionBinding::variable(true);
    bindings.showWorktrees = ExpansionBinding::variable(true);
    bindings.showRemoteSection = ExpansionBinding::variable(true);
    bindings.showTagsSection = ExpansionBinding::variable(true);
    bindings.showStashesSection = ExpansionBinding::variable(true);
    auto view = std::make_unique<RepositoryGitDetailsView>(repository, showRemotes, showTags, bindings,
                                                           RepositorySectionLayout::list(), actions,
                                                           gitReloadInProgress);
    // Without the reveal animation, rows that open appear at once and tests need not wait for
    // them.
    view->setRowRevealAnimation(RevealAnimation::none());
    // A width of 600 and the hinted height give the labels a layout before anything is measured.
    view->resize(600, view->sizeHint().height());
    return view;
}

void TestRepositoryGitDetailsView::changesForBranch_data()
{
    QTest::addColumn<GitRepository>("repository");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<int>("changes");
    // The directory that the branch's changes are relative to; empty when the branch has none.
    QTest::addColumn<QString>("basePath");

    const GitRepository base = RepositoryBuilder(QStringLiteral("alpha")).branches({ "main", "feature/x" });
    const QString linked = QStringLiteral("/wt/x");
    // The built repository has its main worktree first; the rows below keep it and add linked
    // ones.
    const GitWorktree mainWorktree = base.worktrees().first();
    QTest::newRow("current with own changes")
        << variant(base, std::nullopt, modified(3)) << "main" << 3 << base.path();
    QTest::newRow("current, clean") << base << "main" << 0 << QString();
    // A linked worktree with feature/x checked out gives that branch its two changes and its path.
    QTest::newRow("linked worktree with changes")
        << variant(base,
                   QList<GitWorktree> { mainWorktree,
                                        GitWorktree(linked, QStringLiteral("feature/x"), {}, false, false,
                                                    false, modified(2)) },
                   std::nullopt)
        << "feature/x" << 2 << linked;
    // With two worktrees on the same branch, the one that has changes supplies them, not the first
    // one listed.
    QTest::newRow("first worktree clean, second with changes")
        << variant(base,
                   QList<GitWorktree> { mainWorktree,
                                        GitWorktree(QStringLiteral("/wt/a"), QStringLiteral("feature/x"), {},
                                                    false, false, false),
                                        GitWorktree(QStringLiteral("/wt/b"), QStringLiteral("feature/x"), {},
                                                    false, false, false, modified(1)) },
                   std::nullopt)
        << "feature/x" << 1 << "/wt/b";
    // The repository's own changes belong to the checked-out branch only.
    QTest::newRow("other branch, repository changes")
        << variant(base, std::nullopt, modified(3)) << "feature/x" << 0 << QString();
    // A worktree at the repository path carrying changes gives main four changes even though the
    // repository itself lists none.
    QTest::newRow("current clean, matched by worktree")
        << variant(base,
                   QList<GitWorktree> { GitWorktree(base.path(), QStringLiteral("main"), {}, false, false,
                                                    true, modified(4)) },
                   std::nullopt)
        << "main" << 4 << base.path();
}

void TestRepositoryGitDetailsView::changesForBranch()
{
    QFETCH(GitRepository, repository);
    QFETCH(QString, branch);
    QFETCH(int, changes);
    QFETCH(QString, basePath);

    // A default GitBranch remains if the name is absent; the loop keeps the last match.
    GitBranch gitBranch;
    for (const GitBranch &candidate : repository.branches())
        if (candidate.name() == branch)
            gitBranch = candidate;
    // The static helper decides which changes a branch owns; its result has no value exactly when
    // the row expects no changes.
    const auto result = GitBranchRow::changesForBranch(repository, gitBranch);
    QCOMPARE(result.has_value(), changes > 0);
    if (result) {
        QCOMPARE(result->changes.size(), changes);
        QCOMPARE(result->basePath, basePath);
    }

    // The view turns exactly those branches into expandable rows.
    const auto view = makeView(repository);
    // Rows of other branches are skipped; only the named row is checked against the helper's
    // answer.
    for (GitBranchRow *row : view->branchRows()) {
        if (row->branch().name() != branch)
            continue;
        QCOMPARE(row->isExpandable(), changes > 0);
        if (changes > 0) {
            QCOMPARE(row->countLabel()->text(), QString::number(changes));
            // The current branch starts open, the others closed.
            QCOMPARE(row->isExpanded(), row->branch().isCurrent());
            // File rows exist only while the list is open, so they are checked only then.
            if (row->isExpanded()) {
                QCOMPARE(row->fileRows().size(), changes);
                QCOMPARE(row->changes()->basePath, basePath);
            }
        }
    }
}

void TestRepositoryGitDetailsView::branchRowLooks()
{
    // Rows follow the builder's order, and the test expects develop, the first, to be the current
    // branch.
    const GitRepository repository
        = RepositoryBuilder(QStringLiteral("alpha")).branches({ "develop", "main", "Main" });
    const auto view = makeView(repository);
    const QList<GitBranchRow *> rows = view->branchRows();
    QCOMPARE(rows.size(), 3);
    // The header count includes every local branch.
    QCOMPARE(view->branchesSection()->countLabel(), QStringLiteral("3"));

    // The current branch without changes: static, filled blue dot, badge and the warning mark.
    GitBranchRow *develop = rows.at(0);
    // A branch without changes gets no chevron at all, not a hidden one.
    QVERIFY(!develop->isExpandable());
    QCOMPARE(develop->chevron(), nullptr);
    QCOMPARE(develop->statusDot()->symbolName(), QStringLiteral("circle.fill"));
    QCOMPARE(develop->statusDot()->color(), StatusColors::color(StatusColor::Blue));
    QVERIFY(develop->currentBadge());
    QCOMPARE(develop->currentBadge()->text(), QStringLiteral("current"));
    QVERIFY(develop->warningMark());

    // "main" not current: green hollow dot, no warning mark.
    GitBranchRow *main = rows.at(1);
    QCOMPARE(main->statusDot()->symbolName(), QStringLiteral("circle"));
    QCOMPARE(main->statusDot()->color(), StatusColors::color(StatusColor::Green));
    QCOMPARE(main->warningMark(), nullptr);
    QCOMPARE(main->currentBadge(), nullptr);

    // The default names are case-sensitive.
    GitBranchRow *capital = rows.at(2);
    // Main differs from main only in case, and the test expects it to be treated as a non-default
    // name with an orange dot and a warning mark.
    QCOMPARE(capital->statusDot()->color(), StatusColors::color(StatusColor::Orange));
    QVERIFY(capital->warningMark());
    // The copy button carries the exact name as its reference.
    QCOMPARE(capital->copyButton()->reference(), QStringLiteral("Main"));
    QCOMPARE(capital->copyButton()->helpText(), QStringLiteral("Copy branch name"));
}

void TestRepositoryGitDetailsView::branchFileListCap_data()
{
    QTest::addColumn<int>("changes");
    QTest::addColumn<int>("rows");
    // Text of the line under the file rows; empty when every change has a row.
    QTest::addColumn<QString>("overflow");

    QTest::newRow("20") << 20 << 20 << QString();
    // The list stops at 20 rows and counts the rest: 21 changes give 20 rows and 1 more, 25 give
    // 20 and 5 more.
    QTest::newRow("21") << 21 << 20 << QStringLiteral("\u2026 and 1 more");
    QTest::newRow("25") << 25 << 20 << QStringLiteral("\u2026 and 5 more");
}

void TestRepositoryGitDetailsView::branchFileListCap()
{
    QFETCH(int, changes);
    QFETCH(int, rows);
    QFETCH(QString, overflow);

    // The builder's only branch is current, so it owns these changes and starts open.
    const GitRepository repository
        = variant(RepositoryBuilder(QStringLiteral("alpha")).build(), std::nullopt, modified(changes));
    const auto view = makeView(repository);
    GitBranchRow *row = view->branchRows().first();
    QVERIFY(row->isExpanded());
    QVERIFY(row->rowChrome()->isActive());
    QCOMPARE(row->chevron()->symbolName(), QStringLiteral("chevron.down"));
    QCOMPARE(row->countLabel()->text(), QString::number(changes));
    QCOMPARE(row->fileRows().size(), rows);
    // A null overflow label reads as an empty string, matching the 20-change row.
    QCOMPARE(row->overflowLabel() ? row->overflowLabel()->text() : QString(), overflow);

    // With a fade, a closed list leaves once it has faded, and a quick reopen gets a new one.
    view->setRowRevealAnimation(RevealAnimation::easeInOut(20));
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    // QPointer turns null when the faded list is deleted, which QTRY_VERIFY then waits for.
    const QPointer<QWidget> closing = row->fileList();
    row->toggle();
    QVERIFY(!row->isExpanded());
    // The row drops its pointer at once while the old widget fades out.
    QCOMPARE(row->fileList(), nullptr);
    row->toggle();
    QVERIFY(row->fileList());
    // A reopen during the fade builds a fresh list instead of reusing the one fading out.
    QVERIFY(row->fileList() != closing);
    QCOMPARE(row->fileRows().size(), rows);
    QTRY_VERIFY(closing.isNull());
    // Once the new list has faded in, its graphics effect is removed.
    QTRY_COMPARE(row->fileList()->graphicsEffect(), nullptr);
}

void TestRepositoryGitDetailsView::branchWithChangesOpensFromTheKeyboard_data()
{
    // Adds one row per key, under the int column "key" read below.
    KeyboardPress::addKeyRows();
}

// The line of a branch with changes takes Tab, and Space, Enter and Return open and close its list.
void TestRepositoryGitDetailsView::branchWithChangesOpensFromTheKeyboard()
{
    QFETCH(int, key);
    const GitRepository repository
        = variant(RepositoryBuilder(QStringLiteral("alpha")).build(), std::nullopt, modified(2));
    const auto view = makeView(repository);
    view->show();
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    GitBranchRow *row = view->branchRows().first();
    // The row chrome is the focusable line that takes the key presses.
    QWidget *line = row->rowChrome();
    QCOMPARE(line->focusPolicy(), Qt::TabFocus);
    // Focus is given with the Tab reason, the way a keyboard user reaches the line.
    line->setFocus(Qt::TabFocusReason);
    const bool expanded = row->isExpanded();
    // Each press flips the state, so two presses must return to the starting state whatever it
    // was.
    QTest::keyClick(line, Qt::Key(key));
    QCOMPARE(row->isExpanded(), !expanded);
    QTest::keyClick(line, Qt::Key(key));
    QCOMPARE(row->isExpanded(), expanded);
}

void TestRepositoryGitDetailsView::branchClickWritesOnlyItsEntry()
{
    const GitRepository base = RepositoryBuilder(QStringLiteral("alpha")).branches({ "main", "topic" });
    // main is current and has one repository change; topic gets two changes through its linked
    // worktree.
    const GitRepository repository
        = variant(base,
                  QList<GitWorktree> { base.worktrees().first(),
                                       GitWorktree(QStringLiteral("/wt/topic"), QStringLiteral("topic"), {},
                                                   false, false, false, modified(2)) },
                  modified(1));
    // Earlier entries: another repository's, and one of a branch that no longer exists.
    RepositorySectionExpansionStore::OuterMap stored;
    // An entry for another repository path that every write below must keep.
    stored.insert(QStringLiteral("/repos/other"), { { QStringLiteral("main"), true } });
    // A branch name that no longer exists under this repository, which must survive too.
    stored.insert(repository.path(), { { QStringLiteral("gone"), false } });
    // Writes the starting map under the same key the assertions read.
    store().saveDictionaryState(stored, store().persistedBranchExpansionKey());

    RepositoryCardOptions options;
    // A second view of the same repository, built before any click.
    RepositorySection other(repository, true, options, {}, store(), RepositorySectionLayout::list());
    RepositorySection card(repository, true, options, {}, store(), RepositorySectionLayout::list());
    // No reveal animations, so expansion changes are visible immediately.
    card.setRevealAnimations(RevealAnimation::none(), RevealAnimation::none());
    card.resize(700, card.sizeHint().height());
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    RepositoryGitDetailsView *view = card.gitDetailsView();
    QVERIFY(view);
    // The git details view is also reachable through the card's detail slot.
    QCOMPARE(card.detailView(RepositorySection::DetailSlot::GitDetails), view);
    GitBranchRow *main = view->branchRows().at(0);
    GitBranchRow *topic = view->branchRows().at(1);
    // main is current with changes and opens by default; topic stays closed despite its changes.
    QVERIFY(main->isExpanded());
    QVERIFY(!topic->isExpanded());

    // A click on the name opens the list; a click on the copy button does not.
    QTest::mouseClick(topic->copyButton(), Qt::LeftButton);
    QVERIFY(!topic->isExpanded());
    QTest::mouseClick(topic->nameLabel(), Qt::LeftButton);
    QVERIFY(topic->isExpanded());
    QCOMPARE(topic->fileRows().size(), 2);
    QCOMPARE(topic->changes()->basePath, QStringLiteral("/wt/topic"));

    // Only topic: true is added under this repository; the other repository's entry and the gone
    // entry remain.
    RepositorySectionExpansionStore::OuterMap expected = stored;
    expected[repository.path()].insert(QStringLiteral("topic"), true);
    QCOMPARE(store().loadDictionaryState(store().persistedBranchExpansionKey()), expected);

    // Closing the open current branch stores false under its name, and nothing else.
    QTest::mouseClick(main->rowChrome(), Qt::LeftButton);
    QVERIFY(!main->isExpanded());
    // Closing drops the file rows.
    QVERIFY(main->fileRows().isEmpty());
    expected[repository.path()].insert(QStringLiteral("main"), false);
    QCOMPARE(store().loadDictionaryState(store().persistedBranchExpansionKey()), expected);

    // The other view's click keeps this view's entries.
    other.gitDetailsView()->branchRows().at(1)->toggle();
    QCOMPARE(store().loadDictionaryState(store().persistedBranchExpansionKey()), expected);
    other.gitDetailsView()->branchRows().at(0)->toggle();
    QCOMPARE(store().loadDictionaryState(store().persistedBranchExpansionKey()), expected);

    // A new card starts from the stored state.
    RepositorySection again(repository, true, options, {}, store(), RepositorySectionLayout::list());
    QVERIFY(!again.gitDetailsView()->branchRows().at(0)->isExpanded());
    QVERIFY(again.gitDetailsView()->branchRows().at(1)->isExpanded());
}

void TestRepositoryGitDetailsView::discardAsksForARefresh()
{
    // Records each callback by name, so both which one fired and how often are compared.
    QStringList calls;
    RepositoryCardActions actions;
    actions.onRequestRefresh = [&calls] {
        calls.append(QStringLiteral("request"));
    };
    actions.onRefreshGit = [&calls] {
        calls.append(QStringLiteral("git"));
    };
    const auto view
        = makeView(variant(RepositoryBuilder(QStringLiteral("alpha")).build(), std::nullopt, modified(2)),
                   true, true, actions);
    FileChangeRow *fileRow = view->branchRows().first()->fileRows().first();
    // Emitting the row's success signal directly skips running git.
    Q_EMIT fileRow->discardSucceeded();
    // Exactly one entry: a successful discard asks for a general refresh and does not call
    // onRefreshGit.
    QCOMPARE(calls, QStringList { QStringLiteral("request") });
}

void TestRepositoryGitDetailsView::discardAfterRebuildStillRefreshes()
{
    // A real repository with a.txt committed and then edited, so the scan finds one change.
    GitFixture repo;
    repo.commitFile(QStringLiteral("a.txt"), "committed\n");
    repo.writeFile(QStringLiteral("a.txt"), "changed\n");
    const std::optional<GitRepository> snapshot = RepositorySnapshotScan::scanRepositoryImpl(repo.path(), 0);
    QVERIFY(snapshot);
    QCOMPARE(snapshot->uncommittedChanges().size(), 1);

    int refreshes = 0;
    RepositoryCardActions actions;
    actions.onRequestRefresh = [&refreshes] {
        ++refreshes;
    };
    // The first hook returns true for any widget, title and message, the second ignores its input,
    // and the third is null.
    FileChangeRow::setHooksForTesting({ [](QWidget *, const QString &, const QString &) { return true; },
                                        [](QWidget *, const QString &, const QString &) {}, nullptr });
    const auto view = makeView(*snapshot, true, true, actions);
    QPointer<FileChangeRow> fileRow = view->branchRows().first()->fileRows().first();
    // Starts the discard; git runs in the background.
    fileRow->requestDiscard();
    // A scan lands while git runs and the rows are built again.
    view->setRepository(variant(*snapshot, std::nullopt, modified(2, QStringLiteral("other"))));
    // The rebuild deleted the row that asked for the discard, which the QPointer shows.
    QVERIFY(!fileRow);

    // Waits for the background git work; the refresh is still expected exactly once although its
    // row is gone.
    BackgroundTasks::waitForAll();
    QTRY_COMPARE(refreshes, 1);
    // Clearing the hooks keeps them from reaching later tests.
    FileChangeRow::setHooksForTesting({});
    QFile file(repo.path() + QLatin1String("/a.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The discard restored the committed content on disk.
    QCOMPARE(file.readAll(), QByteArray("committed\n"));
}

// A refresh that still lists a discarded change brings its row back with an alert; a listing
// from before the discard does not. A name that is not valid UTF-8 is discarded and looked up by
// its own bytes.
void TestRepositoryGitDetailsView::hiddenRowReturnsWhileTheChangeIsListed_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("changedAgain");
    QTest::addColumn<QStringList>("alerts");

    // The file was changed again, so the next listing really shows it and the row returns with an
    // alert.
    QTest::newRow("still changed")
        << QByteArray("a.txt") << true
        << QStringList { QStringLiteral(
               "Discard failed|a.txt still has uncommitted changes after the discard") };
    // The next listing only repeats the snapshot taken before the discard, so the row stays hidden
    // and nothing is shown.
    QTest::newRow("listing from before the discard") << QByteArray("a.txt") << false << QStringList {};
    // The invalid byte shows in the alert as a replacement character, while the lookup uses the
    // raw bytes.
    QTest::newRow("name not UTF-8, made again")
        << QByteArray("bad\xff.txt") << true
        << QStringList { QStringLiteral(
               "Discard failed|bad\uFFFD.txt still has uncommitted changes after the discard") };
    QTest::newRow("name not UTF-8, gone") << QByteArray("bad\xff.txt") << false << QStringList {};
}

void TestRepositoryGitDetailsView::hiddenRowReturnsWhileTheChangeIsListed()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, changedAgain);
    QFETCH(QStringList, alerts);

    GitFixture repo;
    // A tracked file that changed, or an untracked file whose name Qt cannot spell.
    const bool tracked = name == "a.txt";
    const auto change = [&] {
        if (tracked)
            repo.writeFile(QString::fromUtf8(name), "changed\n");
        else
            repo.writeRawNamedFile(name, "changed\n");
    };
    // Committing first makes the later edit of a.txt a modification.
    if (tracked)
        repo.commitFile(QString::fromUtf8(name), "committed\n");
    change();
    const std::optional<GitRepository> snapshot = RepositorySnapshotScan::scanRepositoryImpl(repo.path(), 0);
    QVERIFY(snapshot);
    QCOMPARE(snapshot->uncommittedChanges().size(), 1);
    // The scan keeps the name's original bytes.
    QCOMPARE(snapshot->uncommittedChanges().constFirst().filePathBytes(), name);

    int refreshes = 0;
    RepositoryCardActions actions;
    actions.onRequestRefresh = [&refreshes] {
        ++refreshes;
    };
    QStringList shown;
    // The second hook records each alert as title|message.
    FileChangeRow::setHooksForTesting({ [](QWidget *, const QString &, const QString &) { return true; },
                                        [&shown](QWidget *, const QString &title, const QString &message) {
                                            shown << title + u'|' + message;
                                        },
                                        nullptr });
    const auto view = makeView(*snapshot, true, true, actions);
    view->show();
    QPointer<FileChangeRow> fileRow = view->branchRows().first()->fileRows().first();
    fileRow->requestDiscard();
    // Allows up to 30 s for git to finish and the view to ask for one refresh.
    QTRY_COMPARE_WITH_TIMEOUT(refreshes, 1, 30000);
    // After the success the row is hidden, not deleted, until the next listing.
    QVERIFY(fileRow && fileRow->isOptimisticallyHidden());
    QVERIFY(shown.isEmpty());
    // The path is built from bytes, since the raw name cannot round-trip through QString.
    const QByteArray file = QFile::encodeName(repo.path()) + '/' + name;
    if (!tracked)
        QCOMPARE(::access(file.constData(), F_OK), -1);

    // The file changes again before the refresh looks, which finds the git state as before.
    if (changedAgain)
        change();
    // Handing in the old snapshot again is a listing from before the discard; only a real change
    // on disk should make the row return.
    view->setRepository(*snapshot);
    // Waits for any background work the listing started before the alerts are compared.
    BackgroundTasks::waitForAll();
    QTRY_COMPARE(shown, alerts);
    QVERIFY(fileRow);
    // The row is visible, and no longer optimistically hidden, exactly when the file changed
    // again.
    QCOMPARE(fileRow->isVisible(), changedAgain);
    QCOMPARE(fileRow->isOptimisticallyHidden(), !changedAgain);
    FileChangeRow::setHooksForTesting({});
}

void TestRepositoryGitDetailsView::detachedHeadListsItsChanges_data()
{
    QTest::addColumn<bool>("rebasing");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("discardable");
    // Detached at the first commit with a.txt edited and new.txt added: both changes can be
    // discarded.
    QTest::newRow("older commit checked out")
        << false << QStringList { "M a.txt", "?? new.txt" } << QStringList { "a.txt", "new.txt" };
    // A rebase that stops on a conflict leaves a.txt unmerged (UU); only new.txt gets a discard
    // button.
    QTest::newRow("stopped rebase --apply with a conflict")
        << true << QStringList { "UU a.txt", "?? new.txt" } << QStringList { "new.txt" };
}

// No branch is current while HEAD is detached: the changes are listed open under its note, and
// can be discarded and opened there.
void TestRepositoryGitDetailsView::detachedHeadListsItsChanges()
{
    QFETCH(bool, rebasing);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, discardable);

    GitFixture repo;
    repo.commitFile(QStringLiteral("a.txt"), "base\n");
    if (rebasing) {
        // topic and main each change a.txt from the same base, so rebasing topic onto main
        // conflicts.
        repo.git({ QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"),
                   QStringLiteral("topic") });
        repo.commitFile(QStringLiteral("a.txt"), "topic\n");
        repo.checkout(QStringLiteral("main"));
        repo.commitFile(QStringLiteral("a.txt"), "main\n");
        repo.checkout(QStringLiteral("topic"));
        // tryGit reports failure because the rebase stops on the conflict.
        QVERIFY(
            !repo.tryGit({ QStringLiteral("rebase"), QStringLiteral("--apply"), QStringLiteral("main") }));
    } else {
        repo.commitFile(QStringLiteral("a.txt"), "second\n");
        // HEAD~1 is the first commit, whose a.txt reads base.
        repo.checkout(QStringLiteral("HEAD~1"));
        repo.writeFile(QStringLiteral("a.txt"), "changed\n");
    }
    // In both cases an untracked file joins the change list.
    repo.writeFile(QStringLiteral("new.txt"), "new\n");
    const std::optional<GitRepository> snapshot = RepositorySnapshotScan::scanRepositoryImpl(repo.path(), 0);
    QVERIFY(snapshot);
    QVERIFY(snapshot->isDetachedHead());
    // One scanned change per expected row.
    QCOMPARE(snapshot->uncommittedChanges().size(), rows.size());

    int refreshes = 0;
    RepositoryCardActions actions;
    actions.onRequestRefresh = [&refreshes] {
        ++refreshes;
    };
    QStringList alerts;
    QList<QUrl> opened;
    // These hooks also collect opened URLs and report each open as successful.
    FileChangeRow::setHooksForTesting({ [](QWidget *, const QString &, const QString &) { return true; },
                                        [&alerts](QWidget *, const QString &title, const QString &message) {
                                            alerts << title + u'|' + message;
                                        },
                                        [&opened](const QUrl &url) {
                                            opened << url;
                                            return true;
                                        } });
    const auto view = makeView(*snapshot, true, true, actions);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    // With HEAD detached, no branch row owns changes.
    for (const GitBranchRow *row : view->branchRows())
        QVERIFY(!row->changes());
    FileChangeList *list = view->detachedChanges();
    QVERIFY(list);
    // The list sits in the last piece, the same one that holds the detached note.
    QVERIFY(view->pieces().last()->isAncestorOf(view->detachedNote()));
    QVERIFY(view->pieces().last()->isAncestorOf(list));
    QStringList shown;
    for (const FileChangeRow *row : list->rows()) {
        // Each row is written as status, space and path, in list order.
        shown << row->change().status() + u' ' + row->filePath();
        QVERIFY(row->isVisible());
        // A discard button exists only for the paths listed as discardable.
        QCOMPARE(row->discardButton() != nullptr, discardable.contains(row->filePath()));
    }
    QCOMPARE(shown, rows);

    // Clicking the last row's path label opens new.txt through the third hook, as a file URL of
    // its canonical path.
    QTest::mouseClick(list->rows().constLast()->pathLabel(), Qt::LeftButton);
    QCOMPARE(opened,
             QList<QUrl> { QUrl::fromLocalFile(
                 QFileInfo(repo.path() + QLatin1String("/new.txt")).canonicalFilePath()) });

    // Discards every row that offers it; each success should ask for one refresh.
    for (FileChangeRow *row : list->rows()) {
        if (row->discardButton())
            row->requestDiscard();
    }
    QTRY_COMPARE_WITH_TIMEOUT(refreshes, int(discardable.size()), 30000);
    FileChangeRow::setHooksForTesting({});
    // No alert was raised; if one was, the joined text is printed with the failure.
    QVERIFY2(alerts.isEmpty(), qPrintable(alerts.join(u'\n')));
    QVERIFY(!QFile::exists(repo.path() + QLatin1String("/new.txt")));
    QFile a(repo.path() + QLatin1String("/a.txt"));
    QVERIFY(a.open(QIODevice::ReadOnly));
    // Outside the rebase, discarding a.txt brings back the checked-out content; during the rebase
    // a.txt was not discarded and keeps its conflict markers.
    if (!rebasing)
        QCOMPARE(a.readAll(), QByteArray("base\n"));
    else
        QVERIFY(a.readAll().contains("<<<<<<<"));
}

void TestRepositoryGitDetailsView::worktreeLabel_data()
{
    QTest::addColumn<GitWorktree>("worktree");
    QTest::addColumn<QString>("label");

    // Under the home directory, so the label shortens the path with ~.
    const QString path = QDir::homePath() + QStringLiteral("/src/app-wt");
    const QString hash = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    // A worktree on a branch shows the branch, a middle dot and the path.
    QTest::newRow("branch") << GitWorktree(path, QStringLiteral("main"), hash, false, false, false)
                            << QStringLiteral("main \u00B7 ~/src/app-wt");
    // Detached shows the first seven characters of the hash.
    QTest::newRow("detached") << GitWorktree(path, std::nullopt, hash, false, true, false)
                              << QStringLiteral("detached @ 0123456 \u00B7 ~/src/app-wt");
    // A hash shorter than seven characters is shown whole.
    QTest::newRow("detached, short hash")
        << GitWorktree(path, std::nullopt, QStringLiteral("ab1"), false, true, false)
        << QStringLiteral("detached @ ab1 \u00B7 ~/src/app-wt");
    // Without a hash a question mark takes its place.
    QTest::newRow("detached, no hash") << GitWorktree(path, std::nullopt, std::nullopt, false, true, false)
                                       << QStringLiteral("detached @ ? \u00B7 ~/src/app-wt");
    // Neither on a branch nor detached, and outside home: the word worktree and the full path.
    QTest::newRow("neither") << GitWorktree(QStringLiteral("/elsewhere/wt"), std::nullopt, hash, false, false,
                                            false)
                             << QStringLiteral("worktree \u00B7 /elsewhere/wt");
}

void TestRepositoryGitDetailsView::worktreeLabel()
{
    QFETCH(GitWorktree, worktree);
    QFETCH(QString, label);

    // The static helper and the row in a built view must agree.
    QCOMPARE(RepositoryGitDetailsView::worktreeLabel(worktree), label);
    const GitRepository base = RepositoryBuilder(QStringLiteral("alpha"));
    const auto view
        = makeView(variant(base, QList<GitWorktree> { base.worktrees().first(), worktree }, std::nullopt));
    QVERIFY(view->worktreesSection());
    // The main worktree is not counted, only the one added here.
    QCOMPARE(view->worktreesSection()->countLabel(), QStringLiteral("1"));
    const QList<GitReferenceRow *> rows = RepositoryGitDetailsView::referenceRows(view->worktreesSection());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->textLabel()->text(), label);
    // The copy button copies the whole label, path included.
    QCOMPARE(rows.first()->copyButton()->reference(), label);
    QCOMPARE(rows.first()->copyButton()->helpText(), QStringLiteral("Copy worktree label"));
}

void TestRepositoryGitDetailsView::hiddenWorktreesAndRemotes()
{
    // The test expects none of these four remote names to produce a row.
    const GitRepository base
        = RepositoryBuilder(QStringLiteral("alpha"))
              .remoteBranches({ "origin/main", "origin/HEAD", "origin/master", "upstream" });
    // With its first flag set, this worktree is expected to be left out, which leaves no worktree
    // row.
    const GitRepository repository
        = variant(base,
                  QList<GitWorktree> {
                      base.worktrees().first(),
                      GitWorktree(QStringLiteral("/bare"), std::nullopt, std::nullopt, true, false, false) },
                  std::nullopt);
    const auto view = makeView(repository);
    QCOMPARE(view->worktreesSection(), nullptr);
    QCOMPARE(view->remoteSection(), nullptr);
    // Only the branches remain.
    QCOMPARE(view->pieces(), QList<QWidget *> { view->branchesSection() });
}

void TestRepositoryGitDetailsView::cappedLists_data()
{
    QTest::addColumn<bool>("remote");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("countLabel");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("overflow");

    // Remote counts read N non-default, and origin/main is not part of N.
    QTest::newRow("remote 1") << true << 1 << "1 non-default" << 1 << QString();
    QTest::newRow("remote 10") << true << 10 << "10 non-default" << 10 << QString();
    // Both lists stop at ten rows: 11 give 10 rows and 1 more, 25 give 10 and 15 more.
    QTest::newRow("remote 11") << true << 11 << "11 non-default" << 10 << QStringLiteral("\u2026 and 1 more");
    QTest::newRow("remote 25") << true << 25 << "25 non-default" << 10
                               << QStringLiteral("\u2026 and 15 more");
    // Tag counts are the bare number.
    QTest::newRow("tags 10") << false << 10 << "10" << 10 << QString();
    QTest::newRow("tags 11") << false << 11 << "11" << 10 << QStringLiteral("\u2026 and 1 more");
    QTest::newRow("tags 25") << false << 25 << "25" << 10 << QStringLiteral("\u2026 and 15 more");
}

void TestRepositoryGitDetailsView::cappedLists()
{
    QFETCH(bool, remote);
    QFETCH(int, count);
    QFETCH(QString, countLabel);
    QFETCH(int, rows);
    QFETCH(QString, overflow);

    // Default remote branches are never listed, nor counted.
    QStringList remotes = names(QStringLiteral("origin/feature-"), remote ? count : 0);
    // origin/main is added in every row and must change neither the count nor the rows.
    remotes.prepend(QStringLiteral("origin/main"));
    const GitRepository repository = RepositoryBuilder(QStringLiteral("alpha"))
                                         .remoteBranches(remotes)
                                         .tags(names(QStringLiteral("v1."), remote ? 0 : count));
    const auto view = makeView(repository);
    CollapsibleSubsection *section = remote ? view->remoteSection() : view->tagsSection();
    QVERIFY(section);
    QCOMPARE(remote ? view->tagsSection() : view->remoteSection(), nullptr);
    QCOMPARE(section->countLabel(), countLabel);
    const QList<GitReferenceRow *> shown = RepositoryGitDetailsView::referenceRows(section);
    QCOMPARE(shown.size(), rows);
    // Rows keep the given order, so the first is index 0.
    QCOMPARE(shown.first()->text(), remote ? QStringLiteral("origin/feature-0") : QStringLiteral("v1.0"));
    QCOMPARE(shown.first()->copyButton()->helpText(),
             remote ? QStringLiteral("Copy remote branch name") : QStringLiteral("Copy tag name"));
    // Remote names end in an ellipsis when short of room; tags always take their full width.
    QCOMPARE(shown.first()->textLabel()->elides(), remote);
    // overflowLabel returns null when nothing is left over.
    QLabel *line = RepositoryGitDetailsView::overflowLabel(section);
    QCOMPARE(line ? line->text() : QString(), overflow);

    // The switches alone decide whether the lists are there.
    view->setVisibility(false, false);
    QCOMPARE(view->remoteSection(), nullptr);
    QCOMPARE(view->tagsSection(), nullptr);
}

void TestRepositoryGitDetailsView::stashRows()
{
    const GitRepository base = RepositoryBuilder(QStringLiteral("alpha"));

    // The count decides, not the list.
    auto view
        = makeView(variant(base, std::nullopt, std::nullopt, 0,
                           QList<GitStash> { GitStash(QStringLiteral("stash@{0}"), QStringLiteral("x")) }));
    QCOMPARE(view->stashesSection(), nullptr);

    // A count of two with no details gives one warning row without a copy button.
    view = makeView(variant(base, std::nullopt, std::nullopt, 2, QList<GitStash> {}));
    QVERIFY(view->stashesSection());
    QCOMPARE(view->stashesSection()->countLabel(), QStringLiteral("2"));
    QList<GitReferenceRow *> rows = RepositoryGitDetailsView::referenceRows(view->stashesSection());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->text(), QStringLiteral("Stash details unavailable"));
    QCOMPARE(rows.first()->icon()->symbolName(), QStringLiteral("exclamationmark.circle"));
    QCOMPARE(rows.first()->copyButton(), nullptr);

    // An empty message, a message of spaces, then a long message whose start and end are checked
    // after eliding.
    QList<GitStash> stashes { GitStash(QStringLiteral("stash@{0}"), QString()),
                              GitStash(QStringLiteral("stash@{1}"), QStringLiteral("   ")) };
    stashes.append(
        GitStash(QStringLiteral("stash@{2}"),
                 QStringLiteral("start ") + QString(300, QLatin1Char('x')) + QStringLiteral(" end")));
    // 27 more stashes bring the list to 30.
    for (int i = 3; i < 30; ++i)
        stashes.append(GitStash(QStringLiteral("stash@{%1}").arg(i), QStringLiteral("WIP %1").arg(i)));
    view = makeView(variant(base, std::nullopt, std::nullopt, 30, stashes));
    rows = RepositoryGitDetailsView::referenceRows(view->stashesSection());
    // Stashes have no cap: all 30 rows and no overflow line.
    QCOMPARE(rows.size(), 30);
    QCOMPARE(RepositoryGitDetailsView::overflowLabel(view->stashesSection()), nullptr);
    QCOMPARE(rows.at(0)->text(), QStringLiteral("stash@{0}"));
    // The reference label either uses a fixed-pitch font or does not elide.
    QVERIFY(rows.at(0)->textLabel()->font().fixedPitch() || !rows.at(0)->textLabel()->elides());
    // An empty message shows a placeholder, while one made of spaces is kept as is.
    QCOMPARE(rows.at(0)->detailLabel()->text(), QStringLiteral("No stash message"));
    QCOMPARE(rows.at(1)->detailLabel()->text(), QStringLiteral("   "));
    QCOMPARE(rows.at(0)->icon()->symbolName(), QStringLiteral("tray.full"));
    QCOMPARE(rows.at(0)->copyButton()->helpText(), QStringLiteral("Copy stash reference"));

    // Shown and exposed so the labels get a width and elide.
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    // A long message keeps its start and end, cut in the middle; the reference is never cut.
    const QString shown = rows.at(2)->detailLabel()->displayedText();
    QVERIFY2(shown.startsWith(QStringLiteral("start")) && shown.endsWith(QStringLiteral(" end"))
                 && shown.contains(QChar(0x2026)),
             qPrintable(shown));
    QCOMPARE(rows.at(2)->textLabel()->displayedText(), QStringLiteral("stash@{2}"));

    // A click copies the stash reference and sets the toast message.
    QTest::mouseClick(rows.at(0)->copyButton(), Qt::LeftButton);
    QCOMPARE(clipboardText(), QStringLiteral("stash@{0}"));
    QCOMPARE(view->copyToastPresenter()->message(), QStringLiteral("Stash reference copied"));
}

void TestRepositoryGitDetailsView::copyFillsClipboardAndRestartsToast()
{
    const GitRepository repository
        = RepositoryBuilder(QStringLiteral("alpha")).branches({ "main", "topic" }).tags({ "v1" });
    const auto view = makeView(repository);
    // The clock takes the place of timers, so the toast's hide and clear run only on advanceTo.
    ManualClock clock;
    view->copyToastPresenter()->setScheduler(clock.scheduler());
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    CopyToastPresenter *toast = view->copyToastPresenter();

    QTest::mouseClick(view->branchRows().at(1)->copyButton(), Qt::LeftButton);
    QCOMPARE(clipboardText(), QStringLiteral("topic"));
    QCOMPARE(toast->message(), QStringLiteral("Branch name copied"));
    QVERIFY(toast->isShown());
    QVERIFY(toast->toast());
    // The toast is a child of the view.
    QCOMPARE(toast->toast()->parentWidget(), view.get());

    // A second copy 0.5 s later owns the toast: the first one's hide at 1.4 s does nothing.
    clock.advanceTo(500);
    GitReferenceRow *tag = RepositoryGitDetailsView::referenceRows(view->tagsSection()).first();
    QTest::mouseClick(tag->copyButton(), Qt::LeftButton);
    QCOMPARE(clipboardText(), QStringLiteral("v1"));
    QCOMPARE(toast->message(), QStringLiteral("Tag name copied"));
    // 1400 was the first copy's hide time; the second copy owns the toast, so it stays shown.
    clock.advanceTo(1400);
    QVERIFY(toast->isShown());
    clock.advanceTo(1899);
    QVERIFY(toast->isShown());
    // 1900 = 500 + 1400, the second copy's hide.
    clock.advanceTo(1900);
    QVERIFY(!toast->isShown());
    // Hiding keeps the message until a later clear.
    QCOMPARE(toast->message(), QStringLiteral("Tag name copied"));
    // A copy during the fade-out shows again; the older clear step does nothing.
    clock.advanceTo(2000);
    QTest::mouseClick(tag->copyButton(), Qt::LeftButton);
    QVERIFY(toast->isShown());
    // 2150 = 1900 + 250, when the second copy's clear would run; after the new copy it leaves the
    // message in place.
    clock.advanceTo(2150);
    QCOMPARE(toast->message(), QStringLiteral("Tag name copied"));
    // 3400 = 2000 + 1400: the third copy's hide.
    clock.advanceTo(3400);
    QVERIFY(!toast->isShown());
    // 3650 = 3400 + 250: the message and the toast widget are cleared.
    clock.advanceTo(3650);
    QCOMPARE(toast->message(), std::nullopt);
    QCOMPARE(toast->toast(), nullptr);
}

void TestRepositoryGitDetailsView::refreshAccessory()
{
    int refreshes = 0;
    RepositoryCardActions actions;
    actions.onRefreshGit = [&refreshes] {
        ++refreshes;
    };
    // Every section exists: one linked worktree, one remote branch, one tag and one stash.
    const GitRepository repository = RepositoryBuilder(QStringLiteral("alpha"))
                                         .linkedWorktree(QStringLiteral("/wt/a"))
                                         .remoteBranches({ "origin/x" })
                                         .tags({ "v1" })
                                         .stashCount(1);
    // The last argument starts the view with a git reload in progress.
    const auto view = makeView(repository, true, true, actions, true);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));

    // Branches, Worktrees and Remote carry it; Tags and Stashes do not.
    QList<GitRefreshAccessory *> accessories;
    for (CollapsibleSubsection *section :
         { view->branchesSection(), view->worktreesSection(), view->remoteSection() }) {
        // qobject_cast gives null unless the header accessory is a GitRefreshAccessory.
        auto *accessory = qobject_cast<GitRefreshAccessory *>(section->headerAccessory());
        QVERIFY(accessory);
        accessories.append(accessory);
    }
    QCOMPARE(view->tagsSection()->headerAccessory(), nullptr);
    QCOMPARE(view->stashesSection()->headerAccessory(), nullptr);

    // While reloading, the spinner shows instead of the button.
    for (GitRefreshAccessory *accessory : accessories) {
        QVERIFY(accessory->spinner()->isVisible());
        QVERIFY(!accessory->button()->isVisible());
        QCOMPARE(accessory->spinner()->toolTip(), QStringLiteral("Refreshing git data\u2026"));
    }
    // Ending the reload swaps spinner and button in every accessory.
    view->setGitReloadInProgress(false);
    for (GitRefreshAccessory *accessory : accessories) {
        QVERIFY(!accessory->spinner()->isVisible());
        QVERIFY(accessory->button()->isVisible());
        QCOMPARE(accessory->button()->systemName(), QStringLiteral("arrow.clockwise"));
        QCOMPARE(accessory->button()->toolTip(), QStringLiteral("Refresh git data for this repository"));
    }
    // The Worktrees accessory's button calls onRefreshGit once.
    QTest::mouseClick(accessories.at(1)->button(), Qt::LeftButton);
    QCOMPARE(refreshes, 1);

    // Without an action the button is there and does nothing.
    view->setActions({});
    QTest::mouseClick(accessories.at(0)->button(), Qt::LeftButton);
    QCOMPARE(refreshes, 1);
}

void TestRepositoryGitDetailsView::piecesAndNotes()
{
    // Every optional piece is present: each section, a configuration issue and a detached HEAD.
    const GitRepository repository = RepositoryBuilder(QStringLiteral("alpha"))
                                         .linkedWorktree(QStringLiteral("/wt/a"), QStringLiteral("main"))
                                         .remoteBranches({ "origin/x" })
                                         .tags({ "v1" })
                                         .stashCount(1)
                                         .configurationIssue()
                                         .detached();
    auto view = makeView(repository);
    QVERIFY(view->configurationNote());
    QCOMPARE(view->configurationNote()->text(),
             QStringLiteral("Git config issue: core.bare=true despite an existing worktree"));
    QCOMPARE(view->detachedNote()->text(), QStringLiteral("Detached HEAD at abc123"));
    const QList<QWidget *> pieces = view->pieces();
    // Five sections, then two note containers.
    QCOMPARE(pieces.size(), 7);
    QCOMPARE(pieces.mid(0, 5),
             (QList<QWidget *> { view->branchesSection(), view->worktreesSection(), view->remoteSection(),
                                 view->tagsSection(), view->stashesSection() }));
    // The notes are wrapped, so containment is checked rather than identity.
    QVERIFY(pieces.at(5)->isAncestorOf(view->configurationNote()));
    QVERIFY(pieces.at(6)->isAncestorOf(view->detachedNote()));

    // Switches off: branches, worktrees, stashes and the notes, in that order.
    view->setVisibility(false, false);
    // Remote and tags go, leaving five pieces.
    QCOMPARE(view->pieces().size(), 5);
    QCOMPARE(
        view->pieces().mid(0, 3),
        (QList<QWidget *> { view->branchesSection(), view->worktreesSection(), view->stashesSection() }));

    // Detached without a current branch.
    const GitRepository unknown(repository.path(), repository.name(), std::nullopt, true,
                                repository.branches(), {}, {}, repository.worktrees(), {}, {}, 0, {},
                                repository.syncStatus(), std::nullopt, {}, {}, {});
    // Same path, no current branch and no configuration issue: the configuration note goes and the
    // detached note falls back to unknown.
    view->setRepository(unknown);
    QCOMPARE(view->configurationNote(), nullptr);
    QCOMPARE(view->detachedNote()->text(), QStringLiteral("Detached HEAD at unknown"));
}

// A stopped rebase gets a note before the detached HEAD's, a branch whose upstream was deleted
// says so, and a linked worktree says it is missing or what git is in the middle of there.
void TestRepositoryGitDetailsView::unfinishedStateMarks()
{
    const GitRepository base = RepositoryBuilder(QStringLiteral("alpha")).detached();
    // Expected in the rows as missing, with a red icon.
    GitWorktree missing(QStringLiteral("/wt/gone"), QStringLiteral("gone"), {}, false, false, false);
    missing.setMissing(true);
    GitWorktree merging(QStringLiteral("/wt/side"), QStringLiteral("side"), {}, false, false, false);
    // A merge in progress in this worktree shows as merging.
    merging.setOperationsInProgress({ GitOperation(GitOperation::Kind::Merge) });
    GitWorktree plain(QStringLiteral("/wt/plain"), QStringLiteral("plain"), {}, false, false, false);
    // Built directly so that topic gets a fourth flag, which the test expects to mark its upstream
    // as gone.
    GitRepository repository(
        base.path(), base.name(), base.currentBranch(), true,
        { GitBranch(QStringLiteral("main"), false, QStringLiteral("origin/main")),
          GitBranch(QStringLiteral("topic"), false, QStringLiteral("origin/topic"), true) },
        {}, {}, { base.worktrees().first(), missing, merging, plain }, {}, {}, 0, {}, base.syncStatus(),
        std::nullopt, {}, {}, {});
    // A rebase of topic at step 2 of 5, shown as (2/5) in the note.
    repository.setOperationsInProgress(
        { GitOperation(GitOperation::Kind::Rebase, 2, 5, QStringLiteral("topic")) });
    const auto view = makeView(repository);

    QVERIFY(view->operationNote());
    QCOMPARE(view->operationNote()->text(), QStringLiteral("Rebase of topic in progress (2/5)"));
    // Plain text, so text from the repository is never read as markup.
    QCOMPARE(view->operationNote()->textFormat(), Qt::PlainText);
    const QList<QWidget *> pieces = view->pieces();
    // The operation note is second to last, just before the detached note.
    QVERIFY(pieces.at(pieces.size() - 2)->isAncestorOf(view->operationNote()));
    QVERIFY(pieces.last()->isAncestorOf(view->detachedNote()));

    const QList<GitBranchRow *> branches = view->branchRows();
    QCOMPARE(branches.size(), 2);
    QCOMPARE(branches.at(0)->upstreamGoneLabel(), nullptr);
    QVERIFY(branches.at(1)->upstreamGoneLabel());
    QCOMPARE(branches.at(1)->upstreamGoneLabel()->text(), QStringLiteral("upstream gone"));

    const QList<GitReferenceRow *> rows = RepositoryGitDetailsView::referenceRows(view->worktreesSection());
    // Three rows, because the main worktree is not listed.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0)->detailLabel()->text(), QStringLiteral("missing"));
    QCOMPARE(rows.at(0)->icon()->color(), StatusColors::color(StatusColor::Red));
    QCOMPARE(rows.at(1)->detailLabel()->text(), QStringLiteral("merging"));
    QCOMPARE(rows.at(2)->detailLabel(), nullptr);

    // The rebase finished: only the operation changed, and its note goes.
    GitRepository finished = repository;
    finished.setOperationsInProgress({});
    // Only the operations differ from the repository already shown.
    view->setRepository(finished);
    QCOMPARE(view->operationNote(), nullptr);
    QVERIFY(view->detachedNote());
}

// Branch, tag, stash and worktree names come from the repository: shown literally with their
// directional controls made visible, copied as they are.
void TestRepositoryGitDetailsView::outsideNamesShowAsPlainText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // Each entry holds a row label, the raw name and the text expected on screen: each directional
    // control becomes a replacement character, while markup is shown literally.
    const QList<std::array<QString, 3>> names {
        { QStringLiteral("override"), QStringLiteral("rtl\u202Eevil"), QStringLiteral("rtl\uFFFDevil") },
        { QStringLiteral("isolates and marks"), QStringLiteral("\u2068a\u2069\u200E-\u200F\u202Ab\u202C"),
          QStringLiteral("\uFFFDa\uFFFD\uFFFD-\uFFFD\uFFFDb\uFFFD") },
        { QStringLiteral("markup"), QStringLiteral("<b>x</b>&y<img src=\"file:///etc/passwd\">"),
          QStringLiteral("<b>x</b>&y<img src=\"file:///etc/passwd\">") },
    };
    // Six kinds times three names give eighteen rows.
    for (const QString &kind :
         { QStringLiteral("branch"), QStringLiteral("remote"), QStringLiteral("tag"),
           QStringLiteral("stash message"), QStringLiteral("worktree"), QStringLiteral("detached note") }) {
        for (const auto &[label, name, shown] : names)
            QTest::newRow(qPrintable(kind + QStringLiteral(", ") + label)) << kind << name << shown;
    }
}

void TestRepositoryGitDetailsView::outsideNamesShowAsPlainText()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, shown);

    const GitRepository built = RepositoryBuilder(QStringLiteral("alpha"))
                                    .branches({ QStringLiteral("main"), name })
                                    .remoteBranches({ QStringLiteral("origin/") + name })
                                    .tags({ name })
                                    .linkedWorktree(QStringLiteral("/wt/") + name, name);
    // The name is also the current branch, the stash message and a linked worktree's branch, and
    // HEAD is marked detached so the detached note uses it.
    const GitRepository repository(built.path(), built.name(), name, true, built.branches(),
                                   built.remoteBranches(), built.gitHubOwnerRepos(), built.worktrees(),
                                   built.tags(), {}, 1, { GitStash(QStringLiteral("stash@{0}"), name) },
                                   built.syncStatus(), std::nullopt, {}, {}, {});
    const auto view = makeView(repository);
    // A wide window leaves less to elide.
    view->resize(1000, view->height());
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));

    // The detached note has no copy button, so only its plain text is checked.
    if (kind == QLatin1String("detached note")) {
        QLabel *note = view->detachedNote();
        QVERIFY(note);
        QCOMPARE(note->textFormat(), Qt::PlainText);
        QCOMPARE(note->text(), QStringLiteral("Detached HEAD at ") + shown);
        return;
    }

    ElidedLabel *label = nullptr;
    CopyGlyphButton *copy = nullptr;
    QString reference = name;
    QString shownReference = shown;
    // value(0) gives null instead of failing when the section has no rows.
    const auto firstRow = [](CollapsibleSubsection *section) {
        return RepositoryGitDetailsView::referenceRows(section).value(0);
    };
    if (kind == QLatin1String("branch")) {
        // Row 1 holds the name; row 0 is main.
        GitBranchRow *row = view->branchRows().value(1);
        QVERIFY(row);
        label = row->nameLabel();
        copy = row->copyButton();
    } else if (kind == QLatin1String("stash message")) {
        GitReferenceRow *row = firstRow(view->stashesSection());
        QVERIFY(row);
        // The stash message has no copy button, so copy stays null.
        label = row->detailLabel();
    } else {
        CollapsibleSubsection *section = kind == QLatin1String("remote") ? view->remoteSection()
            : kind == QLatin1String("tag")                               ? view->tagsSection()
                                                                         : view->worktreesSection();
        GitReferenceRow *row = firstRow(section);
        QVERIFY(row);
        label = row->textLabel();
        copy = row->copyButton();
        if (kind == QLatin1String("remote")) {
            reference = QStringLiteral("origin/") + name;
            shownReference = QStringLiteral("origin/") + shown;
        } else if (kind == QLatin1String("worktree")) {
            // Worktree labels join branch and path with a middle dot, and /wt is outside home, so
            // there is no tilde.
            reference = name + QStringLiteral(" \u00B7 /wt/") + name;
            shownReference = shown + QStringLiteral(" \u00B7 /wt/") + shown;
        }
    }
    QVERIFY(label);
    // text() holds the raw reference; only the displayed text replaces the controls.
    QCOMPARE(label->text(), reference);
    // An eliding label is expected to cut the shown text with its own font, mode and width.
    const QString expected = label->elides()
        ? label->fontMetrics().elidedText(shownReference, label->elideMode(), label->width())
        : shownReference;
    QCOMPARE(label->displayedText(), expected);
    if (!copy)
        return;
    QCOMPARE(copy->reference(), reference);
    // QAction text treats & as a mnemonic marker, so each & is doubled to show literally.
    QCOMPARE(copy->copyAction()->text(),
             QStringLiteral("Copy \"") + QString(shownReference).replace(u'&', QStringLiteral("&&")) + u'"');
    copy->copyAction()->trigger();
    // The clipboard receives the raw name, controls included.
    QCOMPARE(clipboardText(), reference);
}

void TestRepositoryGitDetailsView::searchHighlightsBranchesAndWorktrees()
{
    const GitRepository repository
        = RepositoryBuilder(QStringLiteral("alpha"))
              .branches({ "main", "feature-x" })
              .linkedWorktree(QStringLiteral("/wt/feature-x"), QStringLiteral("feature-x"))
              .remoteBranches({ "origin/feature-x" })
              .tags({ "feature-x" });
    const auto view = makeView(repository);
    // The query is upper case, so matching must ignore case.
    SearchHighlight::setSearchQuery(view.get(), QStringLiteral("FEATURE"));
    const QList<GitBranchRow *> branches = view->branchRows();
    // main does not contain the query.
    QVERIFY(!SearchHighlight::isHighlighted(branches.at(0)->nameLabel()));
    QVERIFY(SearchHighlight::isHighlighted(branches.at(1)->nameLabel()));
    // The text label of a section's first reference row.
    const auto first = [](CollapsibleSubsection *section) {
        return RepositoryGitDetailsView::referenceRows(section).first()->textLabel();
    };
    QVERIFY(SearchHighlight::isHighlighted(first(view->worktreesSection())));
    // Remote branches and tags are never tinted.
    QVERIFY(!SearchHighlight::isHighlighted(first(view->remoteSection())));
    QVERIFY(!SearchHighlight::isHighlighted(first(view->tagsSection())));
}

void TestRepositoryGitDetailsView::expandedCardShowsGitDetails()
{
    const GitRepository repository = RepositoryBuilder(QStringLiteral("alpha")).branches({ "main", "topic" });
    RepositoryCardOptions options;
    // A full card with default options shows git details, so the view exists and is visible.
    RepositorySection card(repository, true, options, {}, store(), RepositorySectionLayout::list());
    card.resize(700, card.sizeHint().height());
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    RepositoryGitDetailsView *view = card.gitDetailsView();
    QVERIFY(view);
    QVERIFY(view->isVisible());
    QCOMPARE(view->branchRows().size(), 2);

    // A new snapshot of the same path reaches the view, and the card's options and progress too.
    card.setRepository(
        RepositoryBuilder(QStringLiteral("alpha")).branches({ "main" }).remoteBranches({ "origin/x" }));
    // The same view object takes the new snapshot: one branch, and no remote section while
    // showRemotes is off.
    QCOMPARE(view->branchRows().size(), 1);
    QCOMPARE(view->remoteSection(), nullptr);
    // Turning remotes on adds the section for origin/x.
    options.showRemotes = true;
    card.setOptions(options);
    QVERIFY(view->remoteSection());
    // Stored collapsed by default: the Remote flag starts from the store.
    QVERIFY(!view->remoteSection()->isContentShown());
    // Opening the header stores the Remote flag for this repository path.
    QTest::mouseClick(view->remoteSection()->header(), Qt::LeftButton);
    QVERIFY(view->remoteSection()->isContentShown());
    QVERIFY(
        store().isSubsectionExpanded(repository.path(), RepositorySectionExpansionStore::remoteSubsection));

    // With the last of the four progress flags set, the branches accessory reports a reload in
    // progress.
    card.setProgress({ false, false, false, true });
    auto *accessory = qobject_cast<GitRefreshAccessory *>(view->branchesSection()->headerAccessory());
    QVERIFY(accessory->isInProgress());

    // Switching the card to dependency details hides the git view.
    options.showGitDetails = false;
    options.showDependencyDetails = true;
    card.setOptions(options);
    QVERIFY(!view->isVisible());
}

void TestRepositoryGitDetailsView::embeddedIssuesView()
{
    // A stash, a configuration issue and a detached HEAD, plus one GitHub issue added below.
    GitRepository repository
        = RepositoryBuilder(QStringLiteral("alpha")).stashCount(1).configurationIssue().detached();
    repository.setIssues({ GitHubIssue(1, 7, QStringLiteral("Crash on start"), QStringLiteral("OPEN"), {},
                                       QStringLiteral("octocat"), QStringLiteral("2026-01-01T00:00:00Z"),
                                       std::nullopt, QStringLiteral("https://github.com/o/r/issues/7")) });
    int refreshes = 0;
    RepositoryCardActions actions;
    actions.onRefreshIssues = [&refreshes] {
        ++refreshes;
    };
    // Only branches, stashes, issues and pull requests are bound; the stashes and pull requests
    // bindings start false.
    RepositoryGitDetailsView::Bindings bindings;
    bindings.showBranches = ExpansionBinding::variable(true);
    bindings.showStashesSection = ExpansionBinding::variable(false);
    bindings.showIssuesSection = ExpansionBinding::variable(true);
    bindings.showPullRequestsSection = ExpansionBinding::variable(false);
    // The issues view reads its subsection state from the test's store.
    bindings.expansionStore = store();
    // The trailing triple is the issue state; with its first flag set, the test expects the issues
    // view to be embedded.
    RepositoryGitDetailsView view(repository, true, true, bindings, RepositorySectionLayout::list(), actions,
                                  false, { true, false, false });
    view.setRowRevealAnimation(RevealAnimation::none());
    view.resize(600, 400);

    // After the stashes, before the two notes.
    IssuesSection *issues = view.issuesView();
    QVERIFY(issues);
    const QList<QWidget *> pieces = view.pieces();
    // Five pieces: the issues view is the only piece added.
    QCOMPARE(pieces.size(), 5);
    QCOMPARE(pieces.at(1), view.stashesSection());
    QCOMPARE(pieces.at(2), issues);
    QVERIFY(pieces.at(3)->isAncestorOf(view.configurationNote()));

    // Its reload goes to the card's issue refresh, its copies to this view's toast.
    issues->reloadButton(issues->issuesSubsection())->click();
    QCOMPARE(refreshes, 1);
    const QList<IssueRow *> rows = issues->findChildren<IssueRow *>();
    QCOMPARE(rows.size(), 1);
    QVERIFY(rows.first()->copyButton());
    // Copying an issue puts its title on the clipboard and uses this view's toast presenter.
    rows.first()->copyButton()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Crash on start"));
    QVERIFY(view.copyToastPresenter()->toast());

    // Progress reaches it; switching issues off removes it.
    view.setIssueState({ true, false, true });
    QVERIFY(issues->issueReloadInProgress());
    // Clearing the first flag removes the issues view and its piece.
    view.setIssueState({ false, false, false });
    QCOMPARE(view.issuesView(), nullptr);
    QCOMPARE(view.pieces().size(), 4);
}

void TestRepositoryGitDetailsView::issueOnlySnapshotKeepsGitRows()
{
    const GitRepository repository = RepositoryBuilder(QStringLiteral("alpha")).branches({ "main", "topic" });
    // Only branches and issues are bound, using the test's store.
    RepositoryGitDetailsView::Bindings bindings;
    bindings.showBranches = ExpansionBinding::variable(true);
    bindings.showIssuesSection = ExpansionBinding::variable(true);
    bindings.expansionStore = store();
    RepositoryGitDetailsView view(repository, true, true, bindings, RepositorySectionLayout::list(), {},
                                  false, { true, false, false });
    // The pointers are kept to show the rows are reused, not rebuilt.
    const QList<GitBranchRow *> rowsBefore = view.branchRows();
    QCOMPARE(rowsBefore.size(), 2);

    GitRepository withIssue = repository;
    withIssue.setIssues({ GitHubIssue(1, 1, QStringLiteral("One"), QStringLiteral("OPEN"), {},
                                      QStringLiteral("a"), QStringLiteral("2026-01-01T00:00:00Z"),
                                      std::nullopt, QStringLiteral("https://github.com/o/r/issues/1")) });
    // The snapshot differs only in its issues, so the same branch row objects remain.
    view.setRepository(withIssue);
    QCOMPARE(view.branchRows(), rowsBefore);
    // The issues view received the new snapshot with its one issue.
    QCOMPARE(view.issuesView()->repository().issues().size(), 1);

    // A git change rebuilds the rows.
    view.setRepository(RepositoryBuilder(QStringLiteral("alpha")).branches({ "main", "topic", "third" }));
    QCOMPARE(view.branchRows().size(), 3);
}

QUORVANE_TEST_MAIN(TestRepositoryGitDetailsView)

#include "tst_repositorygitdetailsview.moc"
