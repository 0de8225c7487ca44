/*
 * A Qt Test suite that drives MainView and its toolbar, list, cards and status bar against a
 * RepositoryScanner whose per-path lookup is a lambda, so no git runs unless a test asks for it.
 * FixtureScanner answers each path from a hash of prepared snapshots and seeds the scanner's list
 * at once, and makeView builds a window-style MainView over that scanner and a RunnerMonitor.
 * Tests that need timing build their own scanner, whose lookup waits on a shared promise; the test
 * opens it when it wants the reads to finish, and a scope guard opens it on every exit so blocked
 * worker threads can end. cleanup resets AppRuntime after each test function, and the screenSized
 * initializer fixes the offscreen screen size before any test runs.
 */
#include "common/AddRepository.h"
#include "common/AnotherUser.h"
#include "common/ContrastRatio.h"
#include "common/GitFixture.h"
#include "common/OffscreenScreen.h"
#include "common/RepositoryBuilder.h"
#include "common/TestHome.h"
#include "services/core/AppRuntime.h"
#include "services/core/BackgroundTasks.h"
#include "services/core/RepositoryDiscovery.h"
#include "services/runners/RunnerMonitor.h"
#include "services/scanning/FirstLaunchDiscovery.h"
#include "services/scanning/RepositoryScanner.h"
#include "views/card/CollapsibleSubsection.h"
#include "views/card/FileChangeRow.h"
#include "views/card/GitBranchRow.h"
#include "views/card/IssuesSection.h"
#include "views/card/RepositoryCardHeader.h"
#include "views/card/RepositoryHeaderActionIcon.h"
#include "views/card/RepositorySection.h"
#include "views/common/CopyGlyphButton.h"
#include "views/common/ElidedLabel.h"
#include "views/common/FailureNotice.h"
#include "views/common/QuorvaneAppearance.h"
#include "views/common/RepoRootChrome.h"
#include "views/common/SearchHighlight.h"
#include "views/common/StatusBadge.h"
#include "views/main/MainView.h"
#include "views/main/MainViewToolbar.h"
#include "views/main/MasonryLayout.h"
#include "views/main/RepositoryList.h"
#include "views/main/SortMenu.h"
#include "views/main/StatusBar.h"
#include "views/main/ToolbarControls.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#include <future>
#include <memory>

using namespace MainViewModes;

namespace {

// `widget` drawn over black, as a window without a compositor shows it.
QImage renderedOverBlack(QWidget *widget)
{
    // Premultiplied ARGB lets render() blend translucent pixels; the opaque black fill underneath
    // means anything the view paints with alpha below 255 comes out darker, never brighter.
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    // Only DrawChildren is passed, so the widget's own window background is left out and only what
    // the widgets paint covers the black.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The contrast of `label`'s text over the pixel of `image` (of `view`) just beside the label.
double labelContrast(const QLabel *label, QWidget *view, const QImage &image)
{
    // The sample lies 6 pixels left of the label's left edge at half its height, mapped into
    // `view` coordinates; for a 20-pixel-high label whose left edge sits at x = 100 in the view
    // and whose top sits at y = 40, the pixel read is (94, 50). The image from renderedOverBlack
    // has the view's logical size, so these coordinates index it directly.
    const QPoint beside = label->mapTo(view, QPoint(-6, label->height() / 2));
    // The text colour comes from the label's palette rather than from rendered glyphs, so the
    // ratio compares the colour the label is meant to draw in with the backdrop actually painted
    // next to it.
    return ContrastRatio::of(label->palette().color(QPalette::WindowText), image.pixelColor(beside));
}

// The lambda runs once during static initialization, so the offscreen screen is 1600 by 1000
// before any test function opens a window; the bool only exists to make that call happen.
const bool screenSized = [] {
    useOffscreenScreenSize(1600, 1000);
    return true;
}();

// alpha and beta have changes, gamma is clean, delta is clean with an open issue.
QList<GitRepository> fixtureRepos()
{
    // The order here is the scanner's order (beta, gamma, alpha, delta);
    // scanResultUpdatesCardsInPlace replaces next[0] and next[1] expecting beta and gamma there.
    return {
        RepositoryBuilder(QStringLiteral("beta"))
            .changes({ QStringLiteral("b.txt"), QStringLiteral("c.txt") }),
        RepositoryBuilder(QStringLiteral("gamma")),
        RepositoryBuilder(QStringLiteral("alpha")).changes({ QStringLiteral("a.txt") }),
        RepositoryBuilder(QStringLiteral("delta")).issue(QStringLiteral("Crash on start")),
    };
}

// Must produce the same path RepositoryBuilder gives a repository of that name, since every check
// compares these strings with repo.path(); for example "alpha" becomes "/repos/alpha".
QString pathOf(const QString &name)
{
    return QStringLiteral("/repos/") + name;
}

// Keeps the order of `names`, which matters because the lists are compared element by element.
QStringList paths(const QStringList &names)
{
    QStringList result;
    for (const QString &name : names)
        result.append(pathOf(name));
    return result;
}

// Reads the RepositoryList's own list rather than MainView::visibleRepoPaths, so a test can check
// that the two agree, or that the list still lags while a search is being debounced.
QStringList listedPaths(const MainView &view)
{
    QStringList result;
    for (const GitRepository &repo : view.repositoryList()->repositories())
        result.append(repo.path());
    return result;
}

// A scanner that holds the given snapshots and answers a full scan with them, without git.
struct FixtureScanner
{
    // Keyed by path; QHash::insert replaces an existing key, so each path has one snapshot.
    QHash<QString, GitRepository> snapshots;
    std::unique_ptr<RepositoryScanner> scanner;
    // Declared after `scanner`, so it is destroyed first; its configuration lambda reads `scanner`
    // through `this`.
    std::unique_ptr<RunnerMonitor> runnerMonitor;

    explicit FixtureScanner(const QList<GitRepository> &repos = fixtureRepos())
    {
        AppConfiguration configuration;
        // With monitoring off, views from this fixture start without a runner panel;
        // runnerPanelFollowsMonitoringAndFocus switches it on through setConfiguration.
        configuration.showRunnerMonitoring = false;
        for (const GitRepository &repo : repos) {
            snapshots.insert(repo.path(), repo);
            configuration.repoPaths.append(repo.path());
        }
        // The lookup captures its own const copy, so it never reads the fixture's members from the
        // scanner's threads and later edits to `snapshots` do not change what a scan returns.
        const QHash<QString, GitRepository> answers = snapshots;
        scanner = std::make_unique<RepositoryScanner>(
            configuration, false,
            [answers](const QString &path) {
                // A path that is not among the snapshots answers std::nullopt instead of a
                // repository.
                const auto it = answers.constFind(path);
                return it == answers.cend() ? std::nullopt : std::optional<GitRepository>(*it);
            },
            [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 5.0,
            300.0, RepositoryScanner::Timing {});
        scanner->setPersistsConfiguration(false);
        scanner->setDependencyScanHandler(
            [](const QString &, bool) { return DependencySummary::notApplicable(); });
        // Seeds the scanner's list directly, so a new view shows all snapshots without a scan;
        // tests later call setRepositories again to deliver new scan results.
        scanner->setRepositories(repos);
        // The lambda captures `this` and asks the scanner on every call, so a later
        // setConfiguration is seen by the monitor; it also means the fixture must stay where it
        // was built and not be moved.
        runnerMonitor = std::make_unique<RunnerMonitor>([this] { return scanner->configuration(); });
    }

    std::unique_ptr<MainView> makeView(ViewMode mode = ViewMode::Columns)
    {
        // The last argument is false for a window; the popover tests pass true in that place.
        auto view = std::make_unique<MainView>(scanner.get(), runnerMonitor.get(), nullptr, true, false);
        // 60 ms instead of the 200 ms default keeps the search tests short;
        // typingFiltersOnceAfterTheDebounce waits 150 ms afterwards, more than twice this
        // debounce.
        view->setSearchDebounce(std::chrono::milliseconds(60));
        view->setViewMode(mode);
        // 1200 by 700 fits inside the 1600 by 1000 offscreen screen set above.
        view->resize(1200, 700);
        return view;
    }
};

void clickSegment(ToolbarSegmentedControl *control, const QString &title)
{
    // A title that is not among the segments gives index -1; QVERIFY2 then returns from this
    // helper only, marking the calling test as failed while it goes on.
    const int index = int(control->titles().indexOf(title));
    QVERIFY2(index >= 0, qPrintable(title));
    // Clicks the centre of that segment's rectangle, the way a user would pick it.
    QTest::mouseClick(control, Qt::LeftButton, {}, control->segmentRect(index).center());
}

// One sort-menu row as a test sees it; the defaulted operator== lets QCOMPARE compare whole lists
// of them.
struct MenuEntry
{
    QString title;
    // True for the menu's chosenAction(), not for QAction::isChecked; the menu's actions are not
    // checkable, as sortMenuDrawsATrailingCheckmarkOnTheChosenOrder asserts.
    bool checked;
    bool operator==(const MenuEntry &) const = default;
};

// Lists the rows in the menu's action order, which is the order the data rows spell out.
QList<MenuEntry> menuEntries(const MainView &view)
{
    QList<MenuEntry> result;
    SortMenu *menu = view.toolbarControls()->sortMenu();
    for (QAction *action : menu->actions())
        result.append({ action->text(), action == menu->chosenAction() });
    return result;
}

bool showAndActivate(QWidget *widget)
{
    // activateWindow is needed as well as show, because shortcuts and keyboard focus act only in
    // the active window.
    widget->show();
    widget->activateWindow();
    // False when the window does not become active within QTest's default timeout; callers wrap
    // the call in QVERIFY.
    return QTest::qWaitForWindowActive(widget);
}

} // namespace

namespace QTest {
// Lets a failing QCOMPARE on MenuEntry values print each row as its title, with a trailing check
// mark on the chosen one; QTest frees the returned string.
template<> char *toString(const MenuEntry &entry)
{
    return QTest::toString(entry.title + (entry.checked ? QStringLiteral(" ✓") : QString()));
}
} // namespace QTest

// Each private slot is a test function that QtTest runs in declaration order; a slot ending in
// _data supplies the rows for the test of the same name.
class TestMainView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // cleanup runs after every test function and after each of its data rows, so a settings
    // handler installed by one test never reaches the next.
    void cleanup() { AppRuntime::reset(); }

    void showsFilteredReposAndHandsTheirPathsToTheScanner();
    void typingFiltersOnceAfterTheDebounce();
    void clearingTheSearchIsDebouncedToo();
    void listBuildsDetailsNearTheViewAndForSearchResults();
    void viewSwitchChangesLayoutAndLabel();
    void segmentsChangeFilterAndDomain();
    void resetTokenOnlyInColumnMode_data();
    void resetTokenOnlyInColumnMode();
    void scanResultsKeepTheColumnScroll();
    void sortMenuListsTheDomainsOrders_data();
    void sortMenuListsTheDomainsOrders();
    void choosingASortEntryReordersTheList();
    void sortMenuDrawsATrailingCheckmarkOnTheChosenOrder();
    void scanSendsOneManualRequestWithAllFlags_data();
    void scanSendsOneManualRequestWithAllFlags();
    void settingsOpensTheSettingsWindow();
    void scanResultUpdatesCardsInPlace();
    void listModeExpansionFollowsAttentionUntilToggled();
    void subsectionToggleSurvivesANewMainView();
    void emptyStateOnlyWithoutRepositoriesAndScan();
    void foldersTheFirstStartCouldNotReadAreNamedAndTheirRepositoriesAdded();
    void unreadableRepositoriesAreListedWithTheirReason_data();
    void unreadableRepositoriesAreListedWithTheirReason();
    void cardOnScreenFollowsARepositoryThatBreaksAndIsMended_data();
    void cardOnScreenFollowsARepositoryThatBreaksAndIsMended();
    void searchUnderNeedsSaysTheFilterHidesTheMatch();
    void firstScanShowsScanningNotNoResults_data();
    void firstScanShowsScanningNotNoResults();
    void partialPictureNeverSaysInOrder_data();
    void partialPictureNeverSaysInOrder();
    void issuesViewSaysItIsStillFetching();
    void failedIssueFetchNeedsAttentionInCombined();
    void issuesSwitchedOffAreNeverCalledNone_data();
    void issuesSwitchedOffAreNeverCalledNone();
    void toolbarRowIsPaintedWithTheBarMaterial_data();
    void toolbarRowIsPaintedWithTheBarMaterial();
    void verticalWheelScrollsTheToolbarRowSideways();
    void listIsNeverWiderThanItsViewport();
    void runnerPanelFollowsMonitoringAndFocus();
    void tabGoesThroughTheToolbarThenEachCardAsItReads_data();
    void tabGoesThroughTheToolbarThenEachCardAsItReads();
    void tabGoesOnFromAControlWhoseCardChanged();
};

void TestMainView::showsFilteredReposAndHandsTheirPathsToTheScanner()
{
    FixtureScanner fixture;
    auto view = fixture.makeView();
    // A new view starts in the Git domain with the Needs filter, which is FilterMode::Dirty, and
    // the Dirty First order.
    QCOMPARE(view->domainMode(), DomainMode::Git);
    QCOMPARE(view->filterMode(), FilterMode::Dirty);
    QCOMPARE(view->sortMode(), SortMode::DirtyFirst);
    QCOMPARE(view->viewMode(), ViewMode::Columns);
    QCOMPARE(MainView::defaultSearchDebounce, std::chrono::milliseconds(200));
    // This popover has no runner monitor and never passes through makeView, so its debounce stays
    // at the default.
    MainView popover(fixture.scanner.get(), nullptr, nullptr, true, true);
    QCOMPARE(popover.searchDebounce(), MainView::defaultSearchDebounce);
    QVERIFY(popover.usesPopoverAppearance());
    QCOMPARE(popover.rootChrome()->backdropOpacity(),
             fixture.scanner->configuration().popoverBackdropOpacity);
    QVERIFY(!popover.rootChrome()->configuresHostWindow());
    // Only the window configures its host window; the popover leaves that to whatever holds it.
    QVERIFY(view->rootChrome()->configuresHostWindow());
    QVERIFY(popover.headerBar());
    QVERIFY(popover.minimumSize() == QSize(500, 400));

    // "Needs" in the git domain: the two repositories with changes.
    QCOMPARE(view->visibleRepoPaths(), paths({ "alpha", "beta" }));
    // Right after construction the list already holds exactly the visible paths, with no scan and
    // no show needed.
    QCOMPARE(listedPaths(*view), view->visibleRepoPaths());
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QVERIFY(view->card(pathOf("alpha")));
    QVERIFY(view->card(pathOf("beta")));
    QVERIFY(!view->isEmptyStateShown());

    // The visible paths go first in the scanner's issue order, the others after them by name.
    QStringList prioritized;
    for (const GitRepository &repo :
         fixture.scanner->prioritizedRepositories(fixture.scanner->repositories()))
        prioritized.append(repo.path());
    // The hidden ones follow the visible alpha and beta by name, delta before gamma.
    QCOMPARE(prioritized, paths({ "alpha", "beta", "delta", "gamma" }));

    // Only a view on screen orders the issue scans: the hidden popover's choices change nothing.
    const auto prioritizedNow = [&] {
        QStringList order;
        for (const GitRepository &repo :
             fixture.scanner->prioritizedRepositories(fixture.scanner->repositories()))
            order.append(repo.path());
        return order;
    };
    // The popover is never shown, so switching it to All and Clean First changes its own list but
    // not the scanner's priority order.
    popover.setFilterMode(FilterMode::All);
    popover.setSortMode(SortMode::CleanFirst);
    QVERIFY(popover.visibleRepoPaths().first() != pathOf("alpha"));
    QCOMPARE(prioritizedNow(), prioritized);
    view->setFilterMode(FilterMode::All);
    view->setSortMode(SortMode::CleanFirst);
    // Once the shown view changes, the priority order is exactly its visible list: all four under
    // All, ordered delta, gamma, alpha, beta by Clean First.
    QCOMPARE(prioritizedNow(), view->visibleRepoPaths());
}

void TestMainView::typingFiltersOnceAfterTheDebounce()
{
    FixtureScanner fixture;
    auto view = fixture.makeView();
    view->setFilterMode(FilterMode::All);
    QCOMPARE(listedPaths(*view).size(), 4);
    // The spies are attached before typing, so they count only what this input causes.
    QSignalSpy debounced(view.get(), &MainView::debouncedSearchTextChanged);
    QSignalSpy visible(view.get(), &MainView::visibleRepoPathsChanged);

    QLineEdit *edit = view->toolbarControls()->searchField()->lineEdit();
    // keyClicks sends "g" and then "a"; each keystroke restarts the debounce, so only one
    // debounced value, "ga", goes out.
    QTest::keyClicks(edit, QStringLiteral("ga"));
    // Every keystroke reaches the field's text at once, the list not yet.
    QCOMPARE(view->searchText(), QStringLiteral("ga"));
    QCOMPARE(view->debouncedSearchText(), QString());
    QCOMPARE(listedPaths(*view).size(), 4);

    QVERIFY(debounced.wait(5000));
    QCOMPARE(debounced.count(), 1);
    QCOMPARE(debounced.at(0).at(0).toString(), QStringLiteral("ga"));
    // Of the four names only "gamma" contains "ga", so it is the single repository left.
    QCOMPARE(listedPaths(*view), paths({ "gamma" }));
    // The visible list changes once, for the debounced text, not once per keystroke.
    QCOMPARE(visible.count(), 1);
    // The card is given the query so its matching text can be highlighted.
    QCOMPARE(SearchHighlight::searchQuery(view->card(pathOf("gamma"))), QStringLiteral("ga"));

    // Nothing further arrives later: the first letter alone never took effect.
    QTest::qWait(150);
    QCOMPARE(debounced.count(), 1);
}

void TestMainView::listBuildsDetailsNearTheViewAndForSearchResults()
{
    QList<GitRepository> many;
    for (int i = 0; i < 40; ++i) {
        // Zero-padded names (repo00 to repo39) make name order match number order, so repo09 sorts
        // before repo10 and the last listed card is repo39.
        const QString name = QStringLiteral("repo%1").arg(i, 2, 10, QLatin1Char('0'));
        many.append(RepositoryBuilder(name)
                        .branches({ QStringLiteral("main"), QStringLiteral("topic-") + name })
                        .changes({ QStringLiteral("a.txt") }));
    }
    FixtureScanner fixture(many);
    // List mode at 500 pixels high leaves most of the 40 cards far below the visible area.
    auto view = fixture.makeView(ViewMode::List);
    view->setFilterMode(FilterMode::All);
    view->resize(1200, 500);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    const QStringList listed = listedPaths(*view);
    QCOMPARE(listed.size(), 40);

    // The first cards are open and built; the last one, far below, is not built yet.
    RepositorySection *first = view->card(listed.first());
    RepositorySection *last = view->card(listed.last());
    QVERIFY(first->isDetailsPanelShown());
    // Building the details happens later, from the event loop, hence the retrying check.
    QTRY_VERIFY(!first->isDetailsDeferred());
    QVERIFY(first->gitDetailsView());
    QVERIFY(last->isDetailsPanelShown());
    // The last card is open, since it has a change, yet its details have not been built while it
    // is out of sight.
    QVERIFY(last->isDetailsDeferred());

    // Searching for the last card's branch lists it alone: it is built, its branch highlighted.
    const QString branch = QStringLiteral("topic-") + last->repository().name();
    view->setSearchText(branch);
    QTRY_COMPARE(listedPaths(*view), QStringList { listed.last() });
    // Searching reuses the card that already existed rather than making a new one.
    QCOMPARE(view->card(listed.last()), last);
    QTRY_VERIFY(!last->isDetailsDeferred());
    const QList<GitBranchRow *> rows = last->gitDetailsView()->branchRows();
    QCOMPARE(rows.size(), 2);
    // Rows follow the builder's branch order, main first, so only the second row matches the
    // query.
    QCOMPARE(rows.at(1)->branch().name(), branch);
    QVERIFY(!SearchHighlight::isHighlighted(rows.at(0)->nameLabel()));
    QVERIFY(SearchHighlight::isHighlighted(rows.at(1)->nameLabel()));
}

void TestMainView::clearingTheSearchIsDebouncedToo()
{
    FixtureScanner fixture;
    auto view = fixture.makeView();
    view->setFilterMode(FilterMode::All);
    ToolbarSearchField *field = view->toolbarControls()->searchField();
    QVERIFY(field->clearButton()->isHidden());
    // One space is enough to count as text.
    QTest::keyClicks(field->lineEdit(), QStringLiteral(" "));
    // A blank counts as text: the clear button shows.
    QVERIFY(!field->clearButton()->isHidden());
    QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
    // The clear button follows the field's text at once, with no debounce.
    QVERIFY(field->clearButton()->isHidden());
    QTest::keyClicks(field->lineEdit(), QStringLiteral("alp"));
    QTRY_COMPARE(listedPaths(*view), paths({ "alpha" }));

    QSignalSpy debounced(view.get(), &MainView::debouncedSearchTextChanged);
    // Clicking clear empties the field immediately, while the list keeps showing alpha until the
    // debounce runs out.
    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    QCOMPARE(field->text(), QString());
    QVERIFY(field->clearButton()->isHidden());
    QCOMPARE(listedPaths(*view), paths({ "alpha" }));
    QVERIFY(debounced.wait(5000));
    // After the debounced empty text, all four repositories are listed again.
    QCOMPARE(listedPaths(*view).size(), 4);
}

void TestMainView::viewSwitchChangesLayoutAndLabel()
{
    FixtureScanner fixture;
    auto view = fixture.makeView();
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    ToolbarPillButton *toggle = view->toolbarControls()->viewSwitchButton();
    // Each click swaps the button's title, icon and tooltip, as the next two blocks check.
    QCOMPARE(toggle->title(), QStringLiteral("Masonry"));
    QCOMPARE(toggle->systemImage(), QStringLiteral("list.bullet"));
    QCOMPARE(toggle->toolTip(), QStringLiteral("Switch to list view"));
    // Cards in columns mode cannot collapse.
    QVERIFY(!view->card(pathOf("alpha"))->options().canCollapse);

    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(view->viewMode(), ViewMode::List);
    QCOMPARE(view->repositoryList()->viewMode(), ViewMode::List);
    QCOMPARE(toggle->title(), QStringLiteral("Columns"));
    QCOMPARE(toggle->systemImage(), QStringLiteral("rectangle.split.3x1"));
    QCOMPARE(toggle->toolTip(), QStringLiteral("Switch to column view"));
    RepositorySection *card = view->card(pathOf("alpha"));
    QVERIFY(card);
    // In list mode cards can collapse and take the list section layout.
    QVERIFY(card->options().canCollapse);
    QCOMPARE(card->sectionLayout(), RepositorySectionLayout::list());
    // In either layout the header keeps its whole height above the details.
    const auto headerShowsWhole = [&view] {
        const RepositoryCardHeader *header = view->card(pathOf("alpha"))->header();
        return header->isVisible() && header->height() >= header->sizeHint().height()
            && header->nameLabel()->isVisible() && header->nameLabel()->height() > 0;
    };
    QTRY_VERIFY(headerShowsWhole());

    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(view->viewMode(), ViewMode::Columns);
    QCOMPARE(toggle->title(), QStringLiteral("Masonry"));
    // The switch back may rebuild the cards, so the lookup is retried until the card exists.
    QTRY_VERIFY(view->card(pathOf("alpha")));
    QCOMPARE(view->card(pathOf("alpha"))->sectionLayout(), RepositorySectionLayout::columns());
    QTRY_VERIFY(headerShowsWhole());
}

void TestMainView::segmentsChangeFilterAndDomain()
{
    FixtureScanner fixture;
    auto view = fixture.makeView(ViewMode::List);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    MainViewToolbar *toolbar = view->toolbarControls();
    QCOMPARE(toolbar->filterControl()->titles(), (QStringList { "All", "Needs" }));
    QCOMPARE(toolbar->domainControl()->titles(), (QStringList { "Git", "Issues", "Deps", "Combined" }));
    // Index 1 of the filter control is Needs, matching the view's initial Dirty filter; index 0 of
    // the domain control is Git.
    QCOMPARE(toolbar->filterControl()->selectedIndex(), 1);
    QCOMPARE(toolbar->domainControl()->selectedIndex(), 0);

    clickSegment(toolbar->filterControl(), QStringLiteral("All"));
    QCOMPARE(view->filterMode(), FilterMode::All);
    QCOMPARE(toolbar->filterControl()->selectedIndex(), 0);
    // Dirty First: the two with changes by name, then the clean ones by name.
    QCOMPARE(listedPaths(*view), paths({ "alpha", "beta", "delta", "gamma" }));

    clickSegment(toolbar->domainControl(), QStringLiteral("Issues"));
    QCOMPARE(view->domainMode(), DomainMode::Issues);
    // The Issues domain sorts by Issue Priority through effectiveSortMode, while the stored
    // sortMode keeps its own value.
    QCOMPARE(view->effectiveSortMode(), SortMode::IssuePriority);
    // Even under All, the Issues domain lists only delta, the one fixture repository with an
    // issue.
    QCOMPARE(listedPaths(*view), paths({ "delta" }));
    QCOMPARE(view->visibleRepoPaths(), paths({ "delta" }));
    RepositorySection *card = view->card(pathOf("delta"));
    QVERIFY(card);
    QVERIFY(card->options().showIssuesOnly);
    QVERIFY(!card->options().showGitDetails);

    clickSegment(toolbar->domainControl(), QStringLiteral("Combined"));
    // The card pointer taken in the Issues domain is still live in Combined, where it now shows
    // git and dependency details as well.
    QVERIFY(card->options().showGitDetails);
    QVERIFY(card->options().showDependencyDetails);
    // The no-results text is part of the list's status even while cards are shown; Combined words
    // it in terms of action needed.
    QCOMPARE(view->repositoryList()->status().noResultsMessage,
             QStringLiteral("No repos with action needed found"));
}

void TestMainView::resetTokenOnlyInColumnMode_data()
{
    QTest::addColumn<ViewMode>("mode");
    QTest::addColumn<bool>("resets");
    QTest::newRow("columns") << ViewMode::Columns << true;
    QTest::newRow("list") << ViewMode::List << false;
}

void TestMainView::resetTokenOnlyInColumnMode()
{
    QFETCH(ViewMode, mode);
    QFETCH(bool, resets);
    FixtureScanner fixture;
    auto view = fixture.makeView(mode);
    QSignalSpy tokens(view.get(), &MainView::splitViewResetTokenChanged);

    // The filter changes the visible paths too; still one new token per change at most.
    const QUuid before = view->splitViewResetToken();
    const QStringList visibleBefore = view->visibleRepoPaths();
    view->setFilterMode(FilterMode::All);
    QVERIFY(view->visibleRepoPaths() != visibleBefore);
    QCOMPARE(view->splitViewResetToken() != before, resets);
    QCOMPARE(tokens.count(), resets ? 1 : 0);
    tokens.clear();
    view->setDomainMode(DomainMode::Dependencies);
    // A domain change follows the same rule.
    QCOMPARE(tokens.count(), resets ? 1 : 0);

    // Equalize gives a fresh token in both layouts, on every click.
    tokens.clear();
    QTest::mouseClick(view->toolbarControls()->equalizeButton(), Qt::LeftButton);
    QTest::mouseClick(view->toolbarControls()->equalizeButton(), Qt::LeftButton);
    QCOMPARE(tokens.count(), 2);
    // The two tokens differ, so a listener can tell the two clicks apart.
    QVERIFY(tokens.at(0).at(0) != tokens.at(1).at(0));
}

// During a long first scan results keep arriving; the user browsing the columns stays where
// they are. Their own changes still bring the first column back.
void TestMainView::scanResultsKeepTheColumnScroll()
{
    QList<GitRepository> repos;
    // Eight dirty repositories make the columns wider than the 1200-pixel view, so the horizontal
    // scroll bar has a range.
    for (int index = 0; index < 8; ++index)
        repos.append(
            RepositoryBuilder(QStringLiteral("repo%1").arg(index)).changes({ QStringLiteral("a.txt") }));
    FixtureScanner fixture(repos);
    auto view = fixture.makeView(ViewMode::Columns);
    view->setFilterMode(FilterMode::All);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QScrollBar *bar = view->repositoryList()->scrollArea()->horizontalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    // Half of the range stands in the middle of the columns, well away from the first column a
    // reset would return to.
    const int browsed = bar->maximum() / 2;
    bar->setValue(browsed);
    QSignalSpy visible(view.get(), &MainView::visibleRepoPathsChanged);

    // New results change the visible list: one more repository, then one clean again.
    repos.append(RepositoryBuilder(QStringLiteral("repo8")).changes({ QStringLiteral("b.txt") }));
    fixture.scanner->setRepositories(repos);
    QCoreApplication::processEvents();
    repos[3] = RepositoryBuilder(QStringLiteral("repo3"));
    fixture.scanner->setRepositories(repos);
    QCoreApplication::processEvents();
    QCOMPARE(visible.count(), 2);
    // Posted events are flushed so that any deferred scroll reset has run before the position is
    // checked.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), browsed);

    // The user's filter change scrolls back to the first column.
    view->setFilterMode(FilterMode::Dirty);
    // The Dirty filter drops the clean repo3; this change comes from the user, so the view returns
    // to the first column.
    QTRY_COMPARE(bar->value(), bar->minimum());
}

void TestMainView::sortMenuListsTheDomainsOrders_data()
{
    QTest::addColumn<DomainMode>("domain");
    QTest::addColumn<SortMode>("stored");
    QTest::addColumn<QList<MenuEntry>>("entries");
    // The Git domain offers three orders, and the stored Dirty First is the one checked.
    QTest::newRow("git, initial") << DomainMode::Git << SortMode::DirtyFirst
                                  << QList<MenuEntry> { { "Name", false },
                                                        { "Clean First", false },
                                                        { "Dirty First", true } };
    // Issues has orders of its own; the stored Dirty First is not among them, so the menu checks
    // the domain's first order, Issue Priority.
    QTest::newRow("issues, fallback checked") << DomainMode::Issues << SortMode::DirtyFirst
                                              << QList<MenuEntry> { { "Issue Priority", true },
                                                                    { "Most Issues", false },
                                                                    { "Recently Updated", false },
                                                                    { "Name", false } };
    QTest::newRow("deps, name") << DomainMode::Dependencies << SortMode::Name
                                << QList<MenuEntry> { { "Name", true },
                                                      { "Clean First", false },
                                                      { "Dirty First", false } };
    // Combined shows Git's three orders; a stored Most Issues is not among them, so Dirty First is
    // checked.
    QTest::newRow("combined, issue order falls back")
        << DomainMode::Combined << SortMode::MostIssues
        << QList<MenuEntry> { { "Name", false }, { "Clean First", false }, { "Dirty First", true } };
}

void TestMainView::sortMenuListsTheDomainsOrders()
{
    QFETCH(DomainMode, domain);
    QFETCH(SortMode, stored);
    QFETCH(QList<MenuEntry>, entries);
    FixtureScanner fixture;
    auto view = fixture.makeView();
    // The order is stored before the domain is switched, so each row checks how a stored order
    // from another domain is shown.
    view->setSortMode(stored);
    view->setDomainMode(domain);
    QCOMPARE(menuEntries(*view), entries);
    // The stored choice stays as it was.
    QCOMPARE(view->sortMode(), stored);
    // The toolbar's sort button opens this very menu object.
    QVERIFY(view->toolbarControls()->sortButton()->menu() == view->toolbarControls()->sortMenu());
}

void TestMainView::choosingASortEntryReordersTheList()
{
    FixtureScanner fixture;
    auto view = fixture.makeView(ViewMode::List);
    view->setFilterMode(FilterMode::All);
    QWidget *gammaCard = view->repositoryList()->card(pathOf("gamma"));
    QVERIFY(gammaCard);

    const QList<QAction *> actions = view->toolbarControls()->sortMenu()->actions();
    // Index 1 is Clean First in the Git domain's menu.
    actions.at(1)->trigger(); // Clean First
    QCOMPARE(view->sortMode(), SortMode::CleanFirst);
    // Clean First lists the clean delta and gamma by name, then the dirty alpha and beta by name.
    QCOMPARE(listedPaths(*view), paths({ "delta", "gamma", "alpha", "beta" }));
    QCOMPARE(menuEntries(*view).at(1), (MenuEntry { "Clean First", true }));
    // Re-sorting keeps the cards.
    QCOMPARE(view->repositoryList()->card(pathOf("gamma")), gammaCard);
}

void TestMainView::sortMenuDrawsATrailingCheckmarkOnTheChosenOrder()
{
    FixtureScanner fixture;
    auto view = fixture.makeView();
    view->setSortMode(SortMode::CleanFirst);
    SortMenu *menu = view->toolbarControls()->sortMenu();
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.size(), 3);
    for (QAction *action : actions)
        QVERIFY(!action->isCheckable());
    QCOMPARE(menu->chosenAction(), actions.at(1));

    menu->popup(QPoint(100, 100));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    // grab() returns device pixels; logical points are multiplied by the device pixel ratio before
    // reading them.
    const QImage image = menu->grab().toImage();
    menu->hide();
    const qreal ratio = image.devicePixelRatio();
    // Pixels of the check mark: unlike the row's background just before it.
    const auto inkIn = [&](QAction *action) {
        const QRect rect = menu->checkmarkRect(action);
        // The background is read 4 pixels left of the mark's rectangle, on its middle line.
        const QRgb background = image.pixel(QPoint(rect.left() - 4, rect.center().y()) * ratio);
        int ink = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x)
                ink += image.pixel(QPoint(x, y) * ratio) != background;
        }
        return ink;
    };
    for (QAction *action : actions) {
        const QRect row = menu->actionGeometry(action);
        const QRect check = menu->checkmarkRect(action);
        // At the trailing end of the row, past the title.
        QVERIFY(row.contains(check));
        // The mark starts more than 16 pixels past the end of the title text, so it trails the
        // title.
        QVERIFY(check.left() > row.left() + menu->fontMetrics().horizontalAdvance(action->text()) + 16);
        if (action == menu->chosenAction())
            QVERIFY2(inkIn(action) > 8, qPrintable(action->text()));
        else
            QCOMPARE(inkIn(action), 0);
    }
}

void TestMainView::scanSendsOneManualRequestWithAllFlags_data()
{
    QTest::addColumn<bool>("byShortcut");
    QTest::newRow("Ctrl+R") << true;
    QTest::newRow("Scan button") << false;
}

void TestMainView::scanSendsOneManualRequestWithAllFlags()
{
    QFETCH(bool, byShortcut);
    FixtureScanner fixture;
    auto view = fixture.makeView();
    // The Ctrl+R shortcut needs an active window.
    QVERIFY(showAndActivate(view.get()));
    QVERIFY(!fixture.scanner->activeRefreshRequest());

    if (byShortcut)
        QTest::keyClick(view.get(), Qt::Key_R, Qt::ControlModifier);
    else
        QTest::mouseClick(view->toolbarControls()->scanButton(), Qt::LeftButton);

    // Either path must send a manual trigger with all four flags set.
    const RepositoryRefreshRequest expected { RepositoryRefreshTrigger::Manual, true, true, true, true };
    // The key or the click starts the request before returning, so no wait is needed here.
    QCOMPARE(fixture.scanner->activeRefreshRequest(), std::optional(expected));
    // A second request would wait in the queue.
    QVERIFY(!fixture.scanner->queuedRefreshRequest());
    // The fixture's lookups return at once, so the scan ends quickly; the test waits for that
    // before it finishes.
    QTRY_VERIFY(!fixture.scanner->isScanning());
}

void TestMainView::settingsOpensTheSettingsWindow()
{
    int opened = 0;
    // The handler counts calls; cleanup removes it after the test.
    AppRuntime::setShowSettingsWindowHandler([&opened] { ++opened; });
    FixtureScanner fixture;
    auto view = fixture.makeView();
    QVERIFY(showAndActivate(view.get()));

    // Ctrl+Comma opens the settings window, as the Settings button does.
    QTest::keyClick(view.get(), Qt::Key_Comma, Qt::ControlModifier);
    QCOMPARE(opened, 1);
    QTest::mouseClick(view->toolbarControls()->settingsButton(), Qt::LeftButton);
    QCOMPARE(opened, 2);

    // Without a handler nothing happens.
    AppRuntime::reset();
    QTest::keyClick(view.get(), Qt::Key_Comma, Qt::ControlModifier);
    QCOMPARE(opened, 2);
}

void TestMainView::scanResultUpdatesCardsInPlace()
{
    FixtureScanner fixture;
    auto view = fixture.makeView();
    view->setFilterMode(FilterMode::All);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QHash<QString, QWidget *> before;
    for (QWidget *card : view->repositoryList()->cards())
        before.insert(static_cast<RepositorySection *>(card)->path(), card);
    // Only cards that exist are compared; at least two were built before the update.
    QVERIFY(before.size() >= 2);
    QSignalSpy visible(view.get(), &MainView::visibleRepoPathsChanged);

    // beta gets a third change: same order, same cards, only beta's snapshot is new.
    QList<GitRepository> next = fixture.scanner->repositories();
    next[0] = RepositoryBuilder(QStringLiteral("beta")).changes({ "b.txt", "c.txt", "d.txt" });
    fixture.scanner->setRepositories(next);
    // Every card that existed before is still the same widget.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(view->repositoryList()->card(it.key()), it.value());
    QCOMPARE(view->card(pathOf("beta"))->repository().uncommittedChanges().size(), 3);
    // Beta's third change alters neither the visible set nor its order, so no visibility signal
    // goes out.
    QCOMPARE(visible.count(), 0);

    // gamma gets a change: it moves up among the dirty ones, and the scanner hears of it.
    next[1] = RepositoryBuilder(QStringLiteral("gamma")).changes({ "g.txt" });
    fixture.scanner->setRepositories(next);
    QCOMPARE(visible.count(), 1);
    // Dirty First by name puts the dirty alpha, beta and gamma first, then the clean delta.
    QCOMPARE(view->visibleRepoPaths(), paths({ "alpha", "beta", "gamma", "delta" }));
    // Gamma's card is compared only if it existed before the update.
    if (before.contains(pathOf("gamma")))
        QCOMPARE(view->repositoryList()->card(pathOf("gamma")), before.value(pathOf("gamma")));
}

void TestMainView::listModeExpansionFollowsAttentionUntilToggled()
{
    FixtureScanner fixture;
    auto view = fixture.makeView(ViewMode::List);
    view->setFilterMode(FilterMode::All);
    RepositorySection *alpha = view->card(pathOf("alpha"));
    RepositorySection *gamma = view->card(pathOf("gamma"));
    QVERIFY(alpha && gamma);
    // Expansion follows attention: alpha has a change, gamma is clean.
    QVERIFY(alpha->isExpanded());
    QVERIFY(!gamma->isExpanded());

    // The user collapses alpha; the choice holds in another domain, while gamma follows the rule.
    alpha->setExpanded(false);
    // setExpanded changes only the card; emitting expandedToggled, as a click on the card would,
    // is what makes the view record the choice.
    Q_EMIT alpha->expandedToggled(false);
    // The fallback of true makes a missing entry fail the check, so only a recorded false passes.
    QCOMPARE(view->expandState().value(pathOf("alpha"), true), false);
    view->setDomainMode(DomainMode::Issues);
    view->setFilterMode(FilterMode::All);
    view->setDomainMode(DomainMode::Combined);
    // Alpha stays collapsed through Issues and back into Combined.
    QVERIFY(!view->card(pathOf("alpha"))->isExpanded());
    // In Combined, delta's open issue calls for attention, so it opens by the rule.
    QVERIFY(view->card(pathOf("delta"))->isExpanded());
    QVERIFY(!view->card(pathOf("gamma"))->isExpanded());
}

void TestMainView::subsectionToggleSurvivesANewMainView()
{
    FixtureScanner fixture;
    {
        // This first view is destroyed at the closing brace, before the second view is built from
        // the same fixture.
        auto view = fixture.makeView(ViewMode::List);
        RepositorySection *card = view->card(pathOf("alpha"));
        QVERIFY(card);
        QVERIFY(!card->sectionFlag(RepositorySection::SectionFlag::ShowRemoteSection));
        card->sectionBinding(RepositorySection::SectionFlag::ShowRemoteSection).write(true);
        QVERIFY(card->sectionFlag(RepositorySection::SectionFlag::ShowRemoteSection));
    }
    auto view = fixture.makeView();
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QTRY_VERIFY(view->card(pathOf("alpha")));
    // The flag written through the first view's binding is read back by a card in a new view.
    QVERIFY(view->card(pathOf("alpha"))->sectionFlag(RepositorySection::SectionFlag::ShowRemoteSection));
    // Only alpha's flag was written; beta keeps its default.
    QVERIFY(!view->card(pathOf("beta"))->sectionFlag(RepositorySection::SectionFlag::ShowRemoteSection));
}

void TestMainView::emptyStateOnlyWithoutRepositoriesAndScan()
{
    int opened = 0;
    AppRuntime::setShowSettingsWindowHandler([&opened] { ++opened; });
    // No repositories and no configured paths.
    FixtureScanner fixture(QList<GitRepository> {});
    auto view = fixture.makeView();
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QVERIFY(view->isEmptyStateShown());
    auto *button = view->emptyState()->findChild<QPushButton *>(QStringLiteral("openSettings"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Open Settings"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(opened, 1);

    // While a scan runs the list with its no-results text shows instead.
    view->requestScan();
    QVERIFY(fixture.scanner->isScanning());
    QVERIFY(!view->isEmptyStateShown());
    // The status text begins with "No repos found" on its own line, with more text after it.
    QVERIFY(view->repositoryList()->status().noResultsMessage.startsWith(QStringLiteral("No repos found\n")));
    QTRY_VERIFY(!fixture.scanner->isScanning());
    // Once the scan has ended, the empty state returns.
    QVERIFY(view->isEmptyStateShown());
}

// The folders the first start's discovery could not read are named at the top of the window;
// once one can be read, the repositories in it are added as that start would have added them.
void TestMainView::foldersTheFirstStartCouldNotReadAreNamedAndTheirRepositoriesAdded()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString open = dir.filePath(QStringLiteral("open/repo"));
    const QString locked = dir.filePath(QStringLiteral("locked"));
    const QString behind = locked + QStringLiteral("/repo");
    // Both repositories get a .git folder so discovery recognises them.
    for (const QString &repo : { open, behind })
        QVERIFY(QDir().mkpath(repo + QStringLiteral("/.git")));
    // Root reads every folder: the walks run as another user, who may enter the tree.
    QVERIFY(QFile::setPermissions(
        dir.path(), QFile::permissions(dir.path()) | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const QFileDevice::Permissions readable = QFile::permissions(locked);
    // The locked folder loses every permission; the first discovery can list only the open
    // repository.
    QVERIFY(QFile::setPermissions(locked, {}));
    // The guard restores the folder's permissions on every exit, so QTemporaryDir can delete it.
    const auto reopen = qScopeGuard([&] { QFile::setPermissions(locked, readable); });

    AppConfiguration configuration;
    configuration.showRunnerMonitoring = false;
    configuration.scanDirectories = { dir.path() };
    RepositoryDiscovery::Discovery discovery;
    // Discovery runs as the other user, for whom the locked folder cannot be read.
    QVERIFY(AnotherUser::run(
        [&] { discovery = RepositoryDiscovery::discover(configuration.scanDirectories, {}); }));
    configuration.repoPaths = discovery.repositories;
    // The repository behind the locked folder is missing from this result.
    QCOMPARE(configuration.repoPaths, QStringList { open });
    // The lookup answers nothing for every path; this test is about the discovery notice.
    RepositoryScanner scanner(
        configuration, false, [](const QString &) { return std::optional<GitRepository>(); },
        [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 5.0, 300.0,
        RepositoryScanner::Timing {});
    scanner.setPersistsConfiguration(false);
    scanner.setDependencyScanHandler(
        [](const QString &, bool) { return DependencySummary::notApplicable(); });
    // Later discovery work runs in the background and as the same other user, so it meets the same
    // permissions as the first walk.
    scanner.firstLaunchDiscovery()->setRunner(
        [](std::function<void()> work) { BackgroundTasks::run([work] { AnotherUser::run(work); }); });
    // The scanner's launch discovery starts out knowing which folders the first walk could not
    // read.
    scanner.firstLaunchDiscovery()->setUnreadableDirectories(discovery.unreadableDirectories);
    MainView view(&scanner, nullptr, nullptr, true, false);
    view.resize(1200, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    auto *notice = view.findChild<FailureNotice *>(QStringLiteral("launchDiscoveryNotice"));
    QVERIFY(notice);
    QVERIFY(notice->isVisibleTo(&view));
    // The notice's last line names the locked folder and the permission problem.
    QVERIFY2(notice->text().endsWith(QStringLiteral("\nPermission denied: ") + locked
                                     + QStringLiteral(" cannot be read")),
             qPrintable(notice->text()));

    // Once read access returns, the discovery picks the folder up again by itself; the checks
    // below retry until behind is added and the notice is gone.
    QVERIFY(QFile::setPermissions(locked, readable));
    QTRY_COMPARE(scanner.configuration().repoPaths, (QStringList { open, behind }));
    QTRY_VERIFY(!notice->isVisibleTo(&view));
    QTRY_VERIFY(!scanner.isScanning());
}

void TestMainView::unreadableRepositoriesAreListedWithTheirReason_data()
{
    QTest::addColumn<int>("configured");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("hint");
    // With nothing configured, the empty state shows this title and hint; one or three unreadable
    // paths give cards instead, so those rows need no texts.
    QTest::newRow("none") << 0 << QStringLiteral("No repositories configured")
                          << QStringLiteral("Open Settings to add repositories");
    QTest::newRow("one") << 1 << QString() << QString();
    QTest::newRow("three") << 3 << QString() << QString();
}

// Configured paths that git cannot read are not an empty list: each has a short card that says
// why, until it is removed in Settings.
void TestMainView::unreadableRepositoriesAreListedWithTheirReason()
{
    QFETCH(int, configured);
    QFETCH(QString, title);
    QFETCH(QString, hint);
    // Real paths that git cannot read: gone, a plain folder, a file.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("plain")));
    QFile file(dir.filePath(QStringLiteral("file.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QStringList candidates
        = { dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("plain")), file.fileName() };
    AppConfiguration configuration;
    configuration.showRunnerMonitoring = false;
    // The first `configured` candidates; mid(0, 0) gives an empty list.
    configuration.repoPaths = candidates.mid(0, configured);
    RepositoryScanner scanner(
        configuration, false,
        [](const QString &path) { return RepositoryScanner::scanRepositoryImpl(path, 0); },
        [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 5.0, 300.0,
        RepositoryScanner::Timing {});
    scanner.setPersistsConfiguration(false);
    scanner.setDependencyScanHandler(
        [](const QString &, bool) { return DependencySummary::notApplicable(); });
    MainView view(&scanner, nullptr, nullptr, true, false);
    view.resize(1200, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.requestScan();
    QTRY_VERIFY(!scanner.isScanning());
    // Each configured path ends up unreadable.
    QCOMPARE(scanner.unreadableRepositories().size(), configured);
    // A version text makes the status bar show its version label for the contrast check.
    view.statusBar()->setVersionLabel(QStringLiteral("v1.2.3"));

    // Small text that still reads: the empty state's hint and title, each card's reason, and the
    // status bar's last-scan age and version.
    QList<QLabel *> mustRead;
    if (configured == 0) {
        QVERIFY(view.isEmptyStateShown());
        auto *titleLabel = view.emptyState()->findChild<QLabel *>(QStringLiteral("emptyStateTitle"));
        auto *hintLabel = view.emptyState()->findChild<QLabel *>(QStringLiteral("emptyStateHint"));
        QVERIFY(titleLabel && hintLabel);
        QCOMPARE(titleLabel->text(), title);
        QCOMPARE(hintLabel->text(), hint);
        QVERIFY(view.emptyState()->findChild<QPushButton *>(QStringLiteral("openSettings"))->isVisible());
        mustRead = { hintLabel, titleLabel };
    } else {
        QVERIFY(!view.isEmptyStateShown());
        QTRY_COMPARE(listedPaths(view).size(), qsizetype(configured));
        for (const QString &path : candidates.mid(0, configured)) {
            RepositorySection *card = view.card(path);
            QVERIFY2(card, qPrintable(path));
            QTRY_VERIFY(card->readProblemLabel()->isVisible());
            QCOMPARE(card->readProblemLabel()->text(),
                     QStringLiteral("Could not be read: ") + scanner.readProblemFor(path)->description());
            mustRead.append(card->readProblemLabel());
        }
    }
    // One rendering serves every contrast check below.
    const QImage image = renderedOverBlack(&view);
    for (QLabel *label : std::as_const(mustRead))
        QVERIFY2(labelContrast(label, &view, image) >= 4.5,
                 qPrintable(label->text() + QStringLiteral(": %1").arg(labelContrast(label, &view, image))));
    for (const QString &name : { QStringLiteral("lastScanText"), QStringLiteral("versionText") }) {
        QLabel *label = nullptr;
        // Several labels may carry this name; the last visible one is checked.
        for (QLabel *candidate : view.statusBar()->findChildren<QLabel *>(name)) {
            if (candidate->isVisible())
                label = candidate;
        }
        QVERIFY2(label, qPrintable(name));
        const double contrast = labelContrast(label, &view, image);
        QVERIFY2(contrast >= 4.5, qPrintable(name + QStringLiteral(": %1").arg(contrast)));
    }
}

void TestMainView::cardOnScreenFollowsARepositoryThatBreaksAndIsMended_data()
{
    QTest::addColumn<ViewMode>("mode");
    QTest::addColumn<bool>("popover");
    QTest::addColumn<QString>("fault");
    // Three faults in two layouts, plus one popover row, give seven rows.
    for (const QString &fault : { QStringLiteral("HEAD garbage"), QStringLiteral("index corrupt"),
                                  QStringLiteral("folder renamed") }) {
        QTest::addRow("%s, list", qPrintable(fault)) << ViewMode::List << false << fault;
        QTest::addRow("%s, columns", qPrintable(fault)) << ViewMode::Columns << false << fault;
    }
    QTest::newRow("HEAD garbage, tray popup") << ViewMode::List << true << QStringLiteral("HEAD garbage");
}

// The card already on screen under the All filter says that its repository can no longer be
// read, and takes it back once the repository is mended.
void TestMainView::cardOnScreenFollowsARepositoryThatBreaksAndIsMended()
{
    QFETCH(ViewMode, mode);
    QFETCH(bool, popover);
    QFETCH(QString, fault);

    // GitFixture provides a real repository on disk, so the real scan implementation reads it.
    GitFixture repo(QStringLiteral("alpha"));
    const QString path = repo.path();
    AppConfiguration configuration;
    configuration.showRunnerMonitoring = false;
    configuration.repoPaths = { path };
    RepositoryScanner scanner(
        configuration, false,
        [](const QString &scanned) { return RepositoryScanner::scanRepositoryImpl(scanned, 0); },
        [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 5.0, 300.0,
        RepositoryScanner::Timing {});
    scanner.setPersistsConfiguration(false);
    scanner.setDependencyScanHandler(
        [](const QString &, bool) { return DependencySummary::notApplicable(); });
    MainView view(&scanner, nullptr, nullptr, true, popover);
    view.setViewMode(mode);
    view.setFilterMode(FilterMode::All);
    view.resize(1200, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // The helper first waits out any scan already running, so its request starts a new one, then
    // waits for that one; real git gets 30 seconds.
    const auto scan = [&] {
        QTRY_VERIFY_WITH_TIMEOUT(!scanner.isScanning(), 30000);
        view.requestScan();
        QTRY_VERIFY_WITH_TIMEOUT(!scanner.isScanning(), 30000);
    };
    // Returns the value of the header badge titled Git, or an empty string when there is none.
    const auto gitBadge = [](const RepositorySection *card) {
        for (const RepositoryCardHeaderModel::Badge &badge : card->header()->content().badges) {
            if (badge.title == QLatin1String("Git"))
                return badge.value;
        }
        return QString();
    };
    scan();
    // A failed QTRY inside the lambda returns from the lambda only, so the test checks for failure
    // itself and stops.
    QVERIFY(!QTest::currentTestFailed());
    QTRY_VERIFY(view.card(path));
    // The QPointer becomes null if the card is deleted, so later comparisons prove the same card
    // stays on screen.
    const QPointer<RepositorySection> card = view.card(path);
    QCOMPARE(gitBadge(card), QStringLiteral("Clean"));
    QVERIFY(!card->readProblemLabel()->isVisible());

    const QString head = path + QLatin1String("/.git/HEAD");
    const QString index = path + QLatin1String("/.git/index");
    const QString moved = path + QLatin1String("-moved");
    QFile indexFile(index);
    QVERIFY(indexFile.open(QIODevice::ReadOnly));
    // The index's bytes are kept so the index can be restored exactly.
    const QByteArray indexBytes = indexFile.readAll();
    indexFile.close();
    const auto write = [](const QString &file, const QByteArray &bytes) {
        QFile out(file);
        // Succeeds only if the file opens and the whole buffer is written.
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
    };
    if (fault == QLatin1String("HEAD garbage"))
        QVERIFY(write(head, "garbage\n"));
    else if (fault == QLatin1String("index corrupt"))
        QVERIFY(write(index, "DIRC junk that is no index"));
    else
        QVERIFY(QDir().rename(path, moved));
    scan();
    QVERIFY(!QTest::currentTestFailed());
    QTRY_COMPARE(gitBadge(card), QStringLiteral("Unreadable"));
    // The broken repository keeps its card rather than losing it.
    QCOMPARE(view.card(path), card.data());
    QVERIFY(card->readProblemLabel()->isVisible());
    QVERIFY(card->readProblemLabel()->text().startsWith(QLatin1String("Could not be read: ")));

    if (fault == QLatin1String("HEAD garbage"))
        QVERIFY(write(head, "ref: refs/heads/main\n"));
    else if (fault == QLatin1String("index corrupt"))
        QVERIFY(write(index, indexBytes));
    else
        QVERIFY(QDir().rename(moved, path));
    scan();
    QVERIFY(!QTest::currentTestFailed());
    QTRY_COMPARE(gitBadge(card), QStringLiteral("Clean"));
    QCOMPARE(view.card(path), card.data());
    QVERIFY(!card->readProblemLabel()->isVisible());
}

void TestMainView::searchUnderNeedsSaysTheFilterHidesTheMatch()
{
    FixtureScanner fixture;
    auto view = fixture.makeView(ViewMode::List);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QCOMPARE(view->filterMode(), FilterMode::Dirty);

    // gamma exists but is in order: the Needs filter hides it, and the list says so.
    view->setSearchText(QStringLiteral("gamma"));
    QTRY_COMPARE(view->debouncedSearchText(), QStringLiteral("gamma"));
    QVERIFY(listedPaths(*view).isEmpty());
    QCOMPARE(view->repositoryList()->status().noResultsMessage,
             QStringLiteral("The Needs filter hides the repository matching 'gamma'\nChoose All to show it"));

    // Nothing by that name at all.
    view->setSearchText(QStringLiteral("zzz"));
    QTRY_COMPARE(view->debouncedSearchText(), QStringLiteral("zzz"));
    // Nothing is called "zzz" in any filter, so the message drops the filter hint.
    QCOMPARE(view->repositoryList()->status().noResultsMessage,
             QStringLiteral("No repository matches 'zzz'"));

    // All shows the hidden one.
    view->setSearchText(QStringLiteral("gamma"));
    QTRY_COMPARE(view->debouncedSearchText(), QStringLiteral("gamma"));
    view->setFilterMode(FilterMode::All);
    // The filter change takes effect at once, with no debounce.
    QCOMPARE(listedPaths(*view), paths({ "gamma" }));
}

void TestMainView::firstScanShowsScanningNotNoResults_data()
{
    QTest::addColumn<ViewMode>("mode");
    QTest::newRow("columns") << ViewMode::Columns;
    QTest::newRow("list") << ViewMode::List;
}

void TestMainView::firstScanShowsScanningNotNoResults()
{
    QFETCH(ViewMode, mode);
    // Each repository's scan waits until the test lets it go, and finds nothing.
    auto gate = std::make_shared<std::promise<void>>();
    const std::shared_future<void> opened = gate->get_future().share();
    AppConfiguration configuration;
    configuration.showRunnerMonitoring = false;
    // Three hundred paths keep the scan at 0 of 300 while the gate is shut.
    for (int i = 0; i < 300; ++i)
        configuration.repoPaths.append(pathOf(QStringLiteral("repo%1").arg(i)));
    RepositoryScanner scanner(
        configuration, false,
        [opened](const QString &) {
            opened.wait();
            // After the gate opens each lookup finds nothing, so every path ends up as a
            // placeholder.
            return std::optional<GitRepository>();
        },
        [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 5.0, 300.0,
        RepositoryScanner::Timing {});
    scanner.setPersistsConfiguration(false);
    scanner.setDependencyScanHandler(
        [](const QString &, bool) { return DependencySummary::notApplicable(); });
    bool isOpen = false;
    // A promise's value may be set only once; the flag keeps a second call from setting it again.
    const auto open = [&] {
        if (!isOpen)
            gate->set_value();
        isOpen = true;
    };
    // The guard opens the gate on every exit, including an early return from a failed check, so
    // the blocked lookups can end.
    const auto openOnExit = qScopeGuard(open);

    MainView view(&scanner, nullptr, nullptr, true, false);
    view.setViewMode(mode);
    view.resize(1200, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const auto shownTexts = [&view] {
        QStringList texts;
        for (const QLabel *label : view.findChildren<QLabel *>()) {
            if (label->isVisibleTo(&view) && !label->text().isEmpty())
                texts.append(label->text());
        }
        return texts;
    };

    view.requestScan();
    QVERIFY(scanner.isScanning());
    QVERIFY(scanner.repositories().isEmpty());
    QVERIFY(!view.isEmptyStateShown());
    // The list shows the reading progress for 0 of 300.
    QVERIFY2(shownTexts().contains(RepositoryList::readProgressText(0, 300)),
             qPrintable(shownTexts().join(u'|')));
    QVERIFY2(!shownTexts().join(u'|').contains(QStringLiteral("No repos")),
             qPrintable(shownTexts().join(u'|')));
    QVERIFY(view.repositoryList()->status().awaitsFirstResults);

    // A scan that could read none: each path is listed with why, not an empty state.
    open();
    QTRY_VERIFY(!scanner.isScanning());
    QVERIFY(!view.isEmptyStateShown());
    // One placeholder stands for each configured path.
    QCOMPARE(scanner.repositories().size(), configuration.repoPaths.size());
    for (const GitRepository &repository : scanner.repositories())
        QVERIFY(repository.isPlaceholder());
    QVERIFY(!view.repositoryList()->status().awaitsFirstResults);
}

void TestMainView::partialPictureNeverSaysInOrder_data()
{
    QTest::addColumn<DomainMode>("domain");
    QTest::newRow("git") << DomainMode::Git;
    QTest::newRow("dependencies") << DomainMode::Dependencies;
    QTest::newRow("issues") << DomainMode::Issues;
    QTest::newRow("combined") << DomainMode::Combined;
}

// The first scan shows what it has read so far. Until every configured repository has been read,
// no view calls that partial picture in order: the list and the status bar say how far reading
// has got instead. The same holds for a repository added later, until it has been read.
void TestMainView::partialPictureNeverSaysInOrder()
{
    QFETCH(DomainMode, domain);
    // Two repositories read at once, three held until the test lets them go; all five in order.
    auto gate = std::make_shared<std::promise<void>>();
    const std::shared_future<void> opened = gate->get_future().share();
    auto addedGate = std::make_shared<std::promise<void>>();
    const std::shared_future<void> addedOpened = addedGate->get_future().share();
    const QStringList quick = paths({ "alpha", "beta" });
    AppConfiguration configuration;
    configuration.showRunnerMonitoring = false;
    // Issues are off, so Combined's final message carries the switched-off note.
    configuration.showIssues = false;
    configuration.repoPaths = paths({ "alpha", "beta", "gamma", "delta", "epsilon" });
    RepositoryScanner::Timing timing;
    // A short first-picture interval lets the two quick repositories show before the others are
    // read.
    timing.firstPictureInterval = 0.02;
    RepositoryScanner scanner(
        configuration, false,
        [quick, opened, addedOpened](const QString &path) {
            if (path == pathOf("added"))
                addedOpened.wait();
            else if (!quick.contains(path))
                opened.wait();
            // Each repository is built from the last part of its path and comes out clean.
            return std::optional<GitRepository>(RepositoryBuilder(path.section(u'/', -1)).build());
        },
        [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 5.0, 300.0,
        timing);
    scanner.setPersistsConfiguration(false);
    scanner.setDependencyScanHandler(
        [](const QString &, bool) { return DependencySummary::notApplicable(); });
    bool isOpen = false;
    bool addedIsOpen = false;
    // The guard opens both gates on every exit, so no lookup stays blocked.
    const auto openOnExit = qScopeGuard([&] {
        if (!isOpen)
            gate->set_value();
        if (!addedIsOpen)
            addedGate->set_value();
    });

    MainView view(&scanner, nullptr, nullptr, true, false);
    view.resize(1200, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setDomainMode(domain);
    QCOMPARE(view.filterMode(), FilterMode::Dirty);
    const auto shownTexts = [&view] {
        QStringList texts;
        for (const QLabel *label : view.findChildren<QLabel *>()) {
            if (label->isVisibleTo(&view) && !label->text().isEmpty())
                texts.append(label->text());
        }
        return texts.join(u'|');
    };
    const auto checkShown = [&view] {
        const auto *check = view.findChild<QLabel *>(QStringLiteral("noResultsCheckmark"));
        return check && check->isVisibleTo(&view);
    };
    const auto readingPill = [&view] {
        // The first pill of the full row's health group counts as the reading pill only when it
        // carries the clock icon.
        const StatusPill first = view.statusBar()->content().row(StatusBarVariant::Full).healthGroup.first();
        return first.icon == QStringLiteral("clock.arrow.circlepath") ? first.text : QString();
    };
    // A failed QVERIFY here returns from the lambda only.
    const auto saysReading = [&](int read, int total) {
        const QString shown = shownTexts();
        QVERIFY2(shown.contains(RepositoryList::readProgressText(read, total)), qPrintable(shown));
        QVERIFY2(!shown.contains(QStringLiteral("in order")), qPrintable(shown));
        QVERIFY(!checkShown());
        QVERIFY(!view.repositoryList()->status().noResultsIsGood);
        QCOMPARE(readingPill(), StatusBarModel::readingText(read, total));
        // The status bar's tooltip starts with the reading text on a line of its own.
        QVERIFY(view.statusBar()->toolTip().startsWith(StatusBarModel::readingText(read, total) + u'\n'));
    };

    view.requestScan();
    // Alpha and beta are read at once; the other three wait at the gate.
    QTRY_COMPARE(scanner.repositories().size(), 2);
    QVERIFY(scanner.isScanning());
    // The Needs filter shows nothing because both read repositories are clean, yet the view must
    // not call that in order.
    QVERIFY(listedPaths(view).isEmpty());
    saysReading(2, 5);

    gate->set_value();
    isOpen = true;
    QTRY_VERIFY(!scanner.isScanning());
    QCOMPARE(scanner.repositories().size(), 5);
    // The final message is checked only after dependency scans have ended.
    QTRY_VERIFY(!scanner.dependencyScanInProgress());
    QVERIFY(readingPill().isEmpty());
    QVERIFY(!shownTexts().contains(QStringLiteral("Reading repositories")));
    if (domain == DomainMode::Git || domain == DomainMode::Combined) {
        // Issues are off here: Combined's order does not cover them.
        QCOMPARE(view.repositoryList()->status().noResultsMessage,
                 QString(QStringLiteral("All 5 repositories are in order")
                         + (domain == DomainMode::Combined ? QStringLiteral(" \u00B7 issues are switched off")
                                                           : QString())));
        QVERIFY(checkShown());
    }

    // Added in Settings: not read yet, so not in order either.
    QVERIFY(!addRepoAndWait(scanner, pathOf("added")));
    QVERIFY(scanner.isScanning());
    saysReading(5, 6);
    addedGate->set_value();
    addedIsOpen = true;
    QTRY_VERIFY(!scanner.isScanning());
    QCOMPARE(scanner.repositories().size(), 6);
    QVERIFY(readingPill().isEmpty());
}

// Until the first issue fetch answers, with nothing cached, nobody knows whether anything is open:
// the Issues view says how far the fetch is instead of that there is nothing, and a repository
// whose origin is not on GitHub says so from the start.
void TestMainView::issuesViewSaysItIsStillFetching()
{
    auto gate = std::make_shared<std::promise<void>>();
    const std::shared_future<void> opened = gate->get_future().share();
    GitRepository local = RepositoryBuilder(QStringLiteral("local"));
    // A repository with no GitHub origin, which needs no issue fetch.
    local.setGitHubOriginMissing(true);
    const QList<GitRepository> repos { RepositoryBuilder(QStringLiteral("alpha")),
                                       RepositoryBuilder(QStringLiteral("beta")), local };
    QHash<QString, GitRepository> answers;
    AppConfiguration configuration;
    configuration.showRunnerMonitoring = false;
    for (const GitRepository &repo : repos) {
        answers.insert(repo.path(), repo);
        configuration.repoPaths.append(repo.path());
    }
    RepositoryScanner scanner(
        configuration, false,
        [answers](const QString &path) { return std::optional<GitRepository>(answers.value(path)); },
        [opened](const QString &path, GitHubIssueRefreshPolicy) {
            opened.wait();
            return path == pathOf("local") ? GitHubRepoScanResult::skipped()
                                           : GitHubRepoScanResult::success({});
        },
        5.0, 300.0, RepositoryScanner::Timing {});
    scanner.setPersistsConfiguration(false);
    scanner.setDependencyScanHandler(
        [](const QString &, bool) { return DependencySummary::notApplicable(); });
    bool isOpen = false;
    const auto open = [&] {
        if (!isOpen)
            gate->set_value();
        isOpen = true;
    };
    const auto openOnExit = qScopeGuard(open);

    MainView view(&scanner, nullptr, nullptr, true, false);
    view.setViewMode(ViewMode::Columns);
    view.resize(1200, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setDomainMode(DomainMode::Issues);
    view.setFilterMode(FilterMode::All);
    view.requestScan();
    // The git reads finish while the issue fetches stay held at the gate.
    QTRY_VERIFY(!scanner.isScanning() && scanner.repositories().size() == 3);
    QVERIFY(scanner.issueScanInProgress());

    // All are listed: the repository without a GitHub origin says so at once, the others show
    // their lists loading.
    QCOMPARE(listedPaths(view), paths({ "alpha", "beta", "local" }));
    QTRY_VERIFY(view.card(pathOf("local")));
    const IssuesSection *localIssues = view.card(pathOf("local"))->findChild<IssuesSection *>();
    QVERIFY(localIssues);
    QCOMPARE(localIssues->issuesSubsection()->countLabel(), IssuesSection::noGitHubOriginCountText());
    QTRY_VERIFY(view.card(pathOf("beta")) && view.card(pathOf("beta"))->findChild<IssuesSection *>());
    const IssuesSection *betaIssues = view.card(pathOf("beta"))->findChild<IssuesSection *>();
    QCOMPARE(betaIssues->issuesSubsection()->countLabel(), IssuesSection::notYetFetchedCountText());
    QCOMPARE(betaIssues->pullRequestsSubsection()->countLabel(), IssuesSection::notYetFetchedCountText());

    // The others are not "none": the view is still fetching, without the check mark.
    view.setFilterMode(FilterMode::Dirty);
    QVERIFY(listedPaths(view).isEmpty());
    RepositoryList::Status status = view.repositoryList()->status();
    QVERIFY(status.showsIssueFetchProgress);
    QCOMPARE(status.issueFetchedCount, 0);
    // The total is 2: local, without a GitHub origin, is not counted as fetching.
    QCOMPARE(status.issueFetchTotalCount, 2);
    QVERIFY(!status.noResultsIsGood);
    const auto shownTexts = [&view] {
        QStringList texts;
        for (const QLabel *label : view.findChildren<QLabel *>()) {
            if (label->isVisibleTo(&view) && !label->text().isEmpty())
                texts.append(label->text());
        }
        return texts.join(u'|');
    };
    QVERIFY2(shownTexts().contains(QStringLiteral("Fetching issues and pull requests\u2026 (0/2)")),
             qPrintable(shownTexts()));
    QVERIFY2(!shownTexts().contains(QStringLiteral("No repos")), qPrintable(shownTexts()));

    // Combined does not call them in order either.
    view.setDomainMode(DomainMode::Combined);
    QCOMPARE(view.repositoryList()->status().noResultsMessage,
             QStringLiteral("No repos with action needed found \u00B7 2 still being checked"));

    // A card elsewhere shows its lists as loading, not as 0.
    view.setDomainMode(DomainMode::Git);
    view.setFilterMode(FilterMode::All);
    QTRY_VERIFY(view.card(pathOf("alpha")) && view.card(pathOf("alpha"))->findChild<IssuesSection *>());
    const IssuesSection *alphaIssues = view.card(pathOf("alpha"))->findChild<IssuesSection *>();
    QCOMPARE(alphaIssues->issuesSubsection()->countLabel(), IssuesSection::notYetFetchedCountText());
    QCOMPARE(alphaIssues->pullRequestsSubsection()->countLabel(), IssuesSection::notYetFetchedCountText());

    // The answers: now there are none, and the view may say so.
    open();
    QTRY_VERIFY(!scanner.issueScanInProgress());
    QCOMPARE(view.card(pathOf("alpha"))->findChild<IssuesSection *>()->issuesSubsection()->countLabel(),
             QStringLiteral("0"));
    view.setDomainMode(DomainMode::Issues);
    view.setFilterMode(FilterMode::Dirty);
    status = view.repositoryList()->status();
    QVERIFY(!status.showsIssueFetchProgress);
    QCOMPARE(status.noResultsMessage, QStringLiteral("No repos with open issues or PRs found"));
    QVERIFY(status.noResultsIsGood);
    view.setDomainMode(DomainMode::Combined);
    // With the issues answered, all 3 count as in order.
    QCOMPARE(view.repositoryList()->status().noResultsMessage,
             QStringLiteral("All 3 repositories are in order"));
}

// A failed issue fetch (HTTP 502) needs attention in Combined as it does in the Issues view: the
// Needs filter lists it, the status bar counts it and the header drops its green check.
void TestMainView::failedIssueFetchNeedsAttentionInCombined()
{
    GitRepository failed = RepositoryBuilder(QStringLiteral("gamma"));
    // A fetch failure for gamma's issues, as an HTTP error would give.
    failed.setIssueFetchFailure(GitHubIssueFetchFailure::both(QStringLiteral("gh failed: HTTP 502"), {}));
    FixtureScanner fixture({ failed });
    auto view = fixture.makeView(ViewMode::Columns);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    view->setDomainMode(DomainMode::Combined);
    view->setFilterMode(FilterMode::Dirty);
    QCOMPARE(listedPaths(*view), paths({ "gamma" }));
    QTRY_VERIFY(view->card(pathOf("gamma")));
    const RepositoryCardHeaderModel::HeaderContent &header = view->card(pathOf("gamma"))->header()->content();
    QCOMPARE(header.statusIcon, QStringLiteral("exclamationmark.triangle.fill"));
    QCOMPARE(header.statusColor, StatusColor::Orange);
    // The status bar's counts update later, hence the retrying check.
    QTRY_COMPARE(view->statusBar()->content().counts.attention, 1);
    QCOMPARE(view->statusBar()->content().counts.healthy, 0);
    QCOMPARE(view->statusBar()->content().counts.issueAttention, 1);
}

void TestMainView::issuesSwitchedOffAreNeverCalledNone_data()
{
    QTest::addColumn<DomainMode>("domain");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("check");
    const QString inOrder = QStringLiteral("All 2 repositories are in order");
    // The Issues view expects the switched-off message and no check mark; the other two still call
    // their repositories in order.
    QTest::newRow("issues") << DomainMode::Issues << RepositoryList::issuesSwitchedOffMessage() << false;
    QTest::newRow("combined") << DomainMode::Combined
                              << QString(inOrder + QStringLiteral(" \u00B7 issues are switched off")) << true;
    QTest::newRow("git") << DomainMode::Git << inOrder << true;
}

// Issues switched off are never fetched. The Issues view lists nothing and says where to switch
// them on, with a neutral mark instead of the green check; Combined does not pass the issues off
// as in order; no Issues pill counts 0.
void TestMainView::issuesSwitchedOffAreNeverCalledNone()
{
    QFETCH(DomainMode, domain);
    QFETCH(QString, message);
    QFETCH(bool, check);
    // Not on GitHub: listed in the Issues view under All while issues are on.
    GitRepository local = RepositoryBuilder(QStringLiteral("local"));
    local.setGitHubOriginMissing(true);
    FixtureScanner fixture({ RepositoryBuilder(QStringLiteral("gamma")), local });
    auto view = fixture.makeView(ViewMode::Columns);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    view->setDomainMode(domain);
    if (domain == DomainMode::Issues) {
        // Under All while issues are on, local is listed for its missing GitHub origin.
        view->setFilterMode(FilterMode::All);
        QCOMPARE(listedPaths(*view), paths({ "local" }));
        QTRY_VERIFY(view->card(pathOf("local")));
        view->setFilterMode(FilterMode::Dirty);
    }

    AppConfiguration configuration = fixture.scanner->configuration();
    configuration.showIssues = false;
    // Issues are switched off through the scanner's configuration.
    fixture.scanner->setConfiguration(configuration);
    view->setFilterMode(FilterMode::All);
    if (domain == DomainMode::Issues) {
        QVERIFY(listedPaths(*view).isEmpty());
        // Local's card goes away as well as its entry in the list.
        QVERIFY(!view->card(pathOf("local")));
    }
    view->setFilterMode(FilterMode::Dirty);
    const RepositoryList::Status &status = view->repositoryList()->status();
    QCOMPARE(status.noResultsMessage, message);
    QCOMPARE(status.noResultsIsGood, check);
    const auto *checkmark = view->findChild<QLabel *>(QStringLiteral("noResultsCheckmark"));
    const auto *offMark = view->findChild<QLabel *>(QStringLiteral("noResultsOffMark"));
    QVERIFY(checkmark && offMark);
    // Exactly one of the two marks shows: the green check for a good result, the neutral mark
    // otherwise.
    QCOMPARE(checkmark->isVisibleTo(view.get()), check);
    QCOMPARE(offMark->isVisibleTo(view.get()), !check);
    QCOMPARE(RepositoryList::issuesSwitchedOffMessage(),
             QStringLiteral("Issues are switched off\nSwitch them on in Settings \u203a Display \u203a Show "
                            "GitHub issues"));

    const StatusBarContent bar = view->statusBar()->content();
    // The second pill of each row's domain group is the Issues pill.
    QCOMPARE(bar.row(StatusBarVariant::Full).domainGroup.at(1).text, QStringLiteral("Issues off"));
    QCOMPARE(bar.row(StatusBarVariant::Compact).domainGroup.at(1).text, QStringLiteral("off"));
    // Nothing is healthy in a view whose subject is off.
    QCOMPARE(bar.counts.healthy, domain == DomainMode::Issues ? 0 : 2);
}

void TestMainView::toolbarRowIsPaintedWithTheBarMaterial_data()
{
    QTest::addColumn<bool>("popover");
    QTest::newRow("window") << false;
    QTest::newRow("popover") << true;
}

void TestMainView::toolbarRowIsPaintedWithTheBarMaterial()
{
    QFETCH(bool, popover);
    FixtureScanner fixture;
    QWidget host;
    // Both hosts are see-through windows: only what the view paints covers the desktop.
    host.setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    // The host takes ownership of the view through its parent.
    auto *view
        = new MainView(fixture.scanner.get(), fixture.runnerMonitor.get(), nullptr, true, popover, &host);
    layout->addWidget(view);
    host.resize(1000, 600);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    const QImage image = view->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QColor material = QuorvaneAppearance::barMaterial();
    // The material must be opaque, or a pixel with alpha 255 could not match it.
    QCOMPARE(material.alpha(), 255);
    QScrollArea *bar = view->headerBar();
    // The header bar's rectangle in view coordinates.
    const QRect row(bar->mapTo(view, QPoint(0, 0)), bar->size());
    // The row's padding: left of the first control, above and below the controls, all along.
    QList<QPoint> samples
        = { QPoint(row.left() + 3, row.center().y()), QPoint(row.left() + 1, row.top() + 1) };
    // Steps of a seventh of the width sample about eight points along the top and the bottom; a
    // row 1000 pixels wide is sampled at x = 0, 142, 284 and on.
    for (int x = row.left(); x < row.right(); x += row.width() / 7) {
        samples.append(QPoint(x, row.top() + 2));
        samples.append(QPoint(x, row.bottom() - 2));
    }
    for (const QPoint &point : samples) {
        const QColor pixel = image.pixelColor(point * ratio);
        // One unit of difference per channel allows for rounding; the alpha must be fully opaque.
        QVERIFY2(std::abs(pixel.red() - material.red()) <= 1
                     && std::abs(pixel.green() - material.green()) <= 1
                     && std::abs(pixel.blue() - material.blue()) <= 1 && pixel.alpha() == 255,
                 qPrintable(QStringLiteral("%1,%2: %3 alpha %4")
                                .arg(point.x())
                                .arg(point.y())
                                .arg(pixel.name())
                                .arg(pixel.alpha())));
    }
}

void TestMainView::verticalWheelScrollsTheToolbarRowSideways()
{
    FixtureScanner fixture;
    auto view = fixture.makeView();
    // At 640 pixels the toolbar's controls do not fit, so the row gets a sideways range.
    view->resize(640, 600);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QScrollArea *bar = view->headerBar();
    QScrollBar *sideways = bar->horizontalScrollBar();
    QVERIFY(sideways->maximum() > 0);
    QCOMPARE(sideways->value(), 0);

    // Where the row's children hand an unused wheel on to.
    QWidget *target = bar->viewport();
    const QPointF position = QRectF(target->rect()).center();
    // An angle delta of -120 is one notch down, which moves the row to the right.
    QWheelEvent down(position, target->mapToGlobal(position), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &down);
    QVERIFY(sideways->value() > 0);
    const int scrolled = sideways->value();
    QWheelEvent up(position, target->mapToGlobal(position), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    // One notch up moves it back toward the start.
    QApplication::sendEvent(target, &up);
    QVERIFY(sideways->value() < scrolled);

    // The pickers take Tab focus, and the arrow keys choose with them.
    for (ToolbarSegmentedControl *picker :
         { view->toolbarControls()->filterControl(), view->toolbarControls()->domainControl() })
        QVERIFY((picker->focusPolicy() & Qt::TabFocus) == Qt::TabFocus);
    QVERIFY(showAndActivate(view.get()));
    ToolbarSegmentedControl *filter = view->toolbarControls()->filterControl();
    filter->setFocus(Qt::TabFocusReason);
    QVERIFY(filter->hasFocus());
    QCOMPARE(view->filterMode(), FilterMode::Dirty);
    // Left moves the selection from Needs, index 1, to All, index 0.
    QTest::keyClick(filter, Qt::Key_Left);
    QCOMPARE(view->filterMode(), FilterMode::All);
}

void TestMainView::listIsNeverWiderThanItsViewport()
{
    // Seventy characters starting with "long-", far longer than a 640-pixel card is wide.
    const QString longName = QString(70, u'x').replace(0, 5, QStringLiteral("long-"));
    QList<GitRepository> repos = fixtureRepos();
    repos.append(RepositoryBuilder(longName)
                     .branches({ "main" })
                     .changes({ QStringLiteral("x.txt") })
                     .sync(GitSyncStatus::behind(QStringLiteral("origin/main"), 1)));
    FixtureScanner fixture(repos);
    auto view = fixture.makeView(ViewMode::List);
    view->setDomainMode(DomainMode::Combined);
    view->setFilterMode(FilterMode::All);
    view->resize(640, 700);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QScrollArea *scroll = view->repositoryList()->scrollArea();
    QWidget *viewport = scroll->viewport();
    // The layout settles after showing, hence the retrying check.
    QTRY_VERIFY(scroll->widget()->width() <= viewport->width());
    QVERIFY(view->repositoryList()->masonry()->minimumSize().width() <= viewport->width());

    // Every card keeps its badges inside the visible width.
    QCOMPARE(view->repositoryList()->cards().size(), repos.size());
    for (QWidget *widget : view->repositoryList()->cards()) {
        auto *card = qobject_cast<RepositorySection *>(widget);
        QVERIFY(card);
        for (StatusBadge *badge : { card->header()->gitBadge(), card->header()->depsBadge() }) {
            QVERIFY(badge->isVisible());
            // Horizontally: expanded cards may run below the fold, never past the right edge.
            const QPoint topLeft = badge->mapTo(viewport, QPoint(0, 0));
            QVERIFY2(topLeft.x() >= 0 && topLeft.x() + badge->width() <= viewport->width(),
                     qPrintable(card->repository().name()));
        }
    }
}

void TestMainView::runnerPanelFollowsMonitoringAndFocus()
{
    struct Built
    {
        int count = 0;
        bool lastFocus = false;
        std::function<void()> open, close;
    } built;
    // The factory is replaced so the panel is a plain widget; its open and close callbacks are
    // kept so the test can call them as the panel would.
    MainView::setRunnerPanelFactory([&built](RunnerMonitor *, bool focus, std::function<void()> open,
                                             std::function<void()> close, QWidget *parent) {
        ++built.count;
        built.lastFocus = focus;
        built.open = std::move(open);
        built.close = std::move(close);
        auto *panel = new QWidget(parent);
        panel->setObjectName(QStringLiteral("runnerPanel"));
        return panel;
    });
    FixtureScanner fixture;
    AppConfiguration configuration = fixture.scanner->configuration();
    configuration.showRunnerMonitoring = true;
    // Monitoring is switched on before the view is made.
    fixture.scanner->setConfiguration(configuration);
    auto view = fixture.makeView();
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QVERIFY(view->runnerPanel());
    QVERIFY(!built.lastFocus);
    QVERIFY(view->repositoryList()->isVisible());

    // Calling the open callback, as the panel would, turns on runner focus.
    built.open();
    QTRY_VERIFY(view->showRunnerFocus());
    QVERIFY(built.lastFocus);
    // Runner focus hides the repository list.
    QVERIFY(!view->repositoryList()->isVisible());

    // Monitoring off: the panel goes, and so does the focus.
    configuration.showRunnerMonitoring = false;
    fixture.scanner->setConfiguration(configuration);
    QVERIFY(!view->runnerPanel());
    QVERIFY(!view->showRunnerFocus());
    QVERIFY(view->repositoryList()->isVisible());
    configuration.showRunnerMonitoring = true;
    fixture.scanner->setConfiguration(configuration);
    QVERIFY(view->runnerPanel());
    // The rebuilt panel starts without focus.
    QVERIFY(!built.lastFocus);
    // The static factory goes back to its default so later tests build the normal panel.
    MainView::setRunnerPanelFactory({});
}

void TestMainView::tabGoesThroughTheToolbarThenEachCardAsItReads_data()
{
    QTest::addColumn<ViewMode>("mode");
    QTest::newRow("columns") << ViewMode::Columns;
    QTest::newRow("list") << ViewMode::List;
}

// Tab goes left to right through the toolbar, then through the cards in their listed order, each
// card's controls line by line, and back to the start; every stop shows, none is a scroll area,
// and a stop out of sight is scrolled into view.
void TestMainView::tabGoesThroughTheToolbarThenEachCardAsItReads()
{
    QFETCH(ViewMode, mode);
    FixtureScanner fixture;
    auto view = fixture.makeView(mode);
    // At 260 pixels high the cards run below the visible area, so Tab has to scroll them into
    // view.
    view->resize(1200, 260);
    QVERIFY(showAndActivate(view.get()));
    MainViewToolbar *toolbar = view->toolbarControls();
    const QList<QWidget *> toolbarStops {
        toolbar->viewSwitchButton(), toolbar->equalizeButton(), toolbar->sortButton(),
        toolbar->scanButton(),       toolbar->awakeButton(),    toolbar->settingsButton(),
        toolbar->filterControl(),    toolbar->domainControl(),  toolbar->searchField()->lineEdit()
    };
    // Under Needs only alpha and beta are listed, in this order.
    const QList<QWidget *> cards { view->card(pathOf("alpha")), view->card(pathOf("beta")) };
    QCOMPARE(view->repositoryList()->cards(), cards);
    // The window opens with the caret in the search field, no button marked.
    QCOMPARE(QApplication::focusWidget(), toolbar->searchField()->lineEdit());

    toolbar->viewSwitchButton()->setFocus(Qt::TabFocusReason);
    QList<QWidget *> visited;
    // The loop ends when focus comes back to the first stop, or after 200 steps so a cycle that
    // never closes cannot run forever.
    for (int i = 0; i < 200 && (visited.isEmpty() || QApplication::focusWidget() != visited.first()); ++i) {
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused && view->isAncestorOf(focused));
        QVERIFY2(focused->isVisible() && !focused->size().isEmpty(), focused->metaObject()->className());
        QVERIFY2(!qobject_cast<QAbstractScrollArea *>(focused), focused->metaObject()->className());
        // In sight, within every scroll area around it.
        for (QWidget *parent = focused->parentWidget(); parent; parent = parent->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(parent)) {
                // The stop's rectangle in the scroll area's viewport coordinates.
                const QRect shown(focused->mapTo(scroll->viewport(), QPoint(0, 0)), focused->size());
                QVERIFY2(scroll->viewport()->rect().contains(shown), focused->metaObject()->className());
            }
        }
        visited.append(focused);
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), visited.first());
    // The first nine stops are the toolbar's controls, from left to right.
    QCOMPARE(visited.mid(0, toolbarStops.size()), toolbarStops);

    // The rest lie in the cards, card after card, each line by line.
    const QList<QWidget *> inCards = visited.mid(toolbarStops.size());
    qsizetype cardIndex = 0;
    int lastMiddle = -1;
    for (QWidget *stop : inCards) {
        // A stop outside the current card moves on to the next card and restarts the line check.
        while (cardIndex < cards.size() && !cards.at(cardIndex)->isAncestorOf(stop)) {
            ++cardIndex;
            lastMiddle = -1;
        }
        QVERIFY2(cardIndex < cards.size(), stop->metaObject()->className());
        const int middle = stop->mapTo(cards.at(cardIndex), QPoint(0, stop->height() / 2)).y();
        // Four pixels of slack allow controls on one line whose middles differ slightly.
        QVERIFY(middle >= lastMiddle - 4);
        lastMiddle = middle;
    }
    // Both cards' header buttons and the discard buttons of their changes are on the way.
    for (QWidget *card : cards) {
        auto *section = qobject_cast<RepositorySection *>(card);
        QVERIFY(visited.contains(static_cast<QWidget *>(section->header()->refreshButton())));
    }
    // Three discard buttons: beta's two changes and alpha's one.
    QCOMPARE(std::count_if(inCards.cbegin(), inCards.cend(),
                           [](QWidget *stop) { return stop->inherits("FileChangeDiscardButton"); }),
             3);

    // Backtab from the first card stop goes back to the search field.
    inCards.first()->setFocus(Qt::TabFocusReason);
    // Backtab from the first stop inside a card returns to the last toolbar stop.
    QTest::keyClick(inCards.first(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), toolbar->searchField()->lineEdit());
}

// A saved file rebuilds the rows of a card while one of them has the keyboard focus: the row
// of the same file has it afterwards, and Tab goes on from there, not from the top of the window.
void TestMainView::tabGoesOnFromAControlWhoseCardChanged()
{
    FixtureScanner fixture;
    auto view = fixture.makeView();
    QVERIFY(showAndActivate(view.get()));
    RepositorySection *beta = view->card(pathOf("beta"));
    QVERIFY(beta);
    const auto fileRow = [beta](const QString &path) -> FileChangeRow * {
        for (FileChangeRow *row : beta->findChildren<FileChangeRow *>()) {
            if (row->filePath() == path)
                return row;
        }
        return nullptr;
    };
    // The QPointer shows whether the focused row is deleted when the card is rebuilt.
    QPointer<FileChangeRow> row = fileRow(QStringLiteral("c.txt"));
    QVERIFY(row);
    row->setFocus(Qt::TabFocusReason);

    QList<GitRepository> next = fixture.scanner->repositories();
    for (GitRepository &repository : next) {
        if (repository.path() == pathOf("beta"))
            repository = RepositoryBuilder(QStringLiteral("beta")).changes({ "b.txt", "c.txt", "d.txt" });
    }
    fixture.scanner->setRepositories(next);
    // The old row has been deleted, while the card is still the same widget.
    QVERIFY(!row);
    QCOMPARE(view->card(pathOf("beta")), beta);
    FileChangeRow *rebuilt = fileRow(QStringLiteral("c.txt"));
    QVERIFY(rebuilt);
    // Focus has moved to the new row for the same file.
    QCOMPARE(QApplication::focusWidget(), rebuilt);
    // The new rows show once the event loop runs, as it does before the user's next key.
    QTRY_VERIFY(rebuilt->copyButton()->isVisible());
    QTest::keyClick(rebuilt, Qt::Key_Tab);
    // Tab moves on from the rebuilt row to its copy button.
    QCOMPARE(QApplication::focusWidget(), rebuilt->copyButton());
}

QUORVANE_TEST_MAIN(TestMainView)
#include "tst_mainview.moc"
