#include "common/OffscreenScreen.h"
#include "common/RepositoryBuilder.h"
#include "common/TestHome.h"
#include "services/AppRuntime.h"
#include "services/RepositoryScanner.h"
#include "services/RunnerMonitor.h"
#include "views/card/RepositorySection.h"
#include "views/common/RepoRootChrome.h"
#include "views/common/SearchHighlight.h"
#include "views/main/MainView.h"
#include "views/main/MainViewToolbar.h"
#include "views/main/RepositoryList.h"
#include "views/main/ToolbarControls.h"

#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace MainViewModes;

namespace {

const bool screenSized = [] {
    useOffscreenScreenSize(1600, 1000);
    return true;
}();

// alpha and beta have changes, gamma is clean, delta is clean with an open issue.
QList<GitRepository> fixtureRepos()
{
    return {
        RepositoryBuilder(QStringLiteral("beta"))
            .changes({ QStringLiteral("b.txt"), QStringLiteral("c.txt") }),
        RepositoryBuilder(QStringLiteral("gamma")),
        RepositoryBuilder(QStringLiteral("alpha")).changes({ QStringLiteral("a.txt") }),
        RepositoryBuilder(QStringLiteral("delta")).issue(QStringLiteral("Crash on start")),
    };
}

QString pathOf(const QString &name)
{
    return QStringLiteral("/repos/") + name;
}

QStringList paths(const QStringList &names)
{
    QStringList result;
    for (const QString &name : names)
        result.append(pathOf(name));
    return result;
}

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
    QHash<QString, GitRepository> snapshots;
    std::unique_ptr<RepositoryScanner> scanner;
    std::unique_ptr<RunnerMonitor> runnerMonitor;

    explicit FixtureScanner(const QList<GitRepository> &repos = fixtureRepos())
    {
        AppConfiguration configuration;
        configuration.showRunnerMonitoring = false;
        for (const GitRepository &repo : repos) {
            snapshots.insert(repo.path(), repo);
            configuration.repoPaths.append(repo.path());
        }
        const QHash<QString, GitRepository> answers = snapshots;
        scanner = std::make_unique<RepositoryScanner>(
            configuration, false,
            [answers](const QString &path) {
                const auto it = answers.constFind(path);
                return it == answers.cend() ? std::nullopt : std::optional<GitRepository>(*it);
            },
            [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 5.0,
            300.0, RepositoryScanner::Timing {});
        scanner->setPersistsConfiguration(false);
        scanner->setDependencyScanHandler(
            [](const QString &, bool) { return DependencySummary::notApplicable(); });
        scanner->setRepositories(repos);
        runnerMonitor = std::make_unique<RunnerMonitor>([this] { return scanner->configuration(); });
    }

    std::unique_ptr<MainView> makeView(ViewMode mode = ViewMode::Columns)
    {
        auto view = std::make_unique<MainView>(scanner.get(), runnerMonitor.get(), nullptr, true, false);
        view->setSearchDebounce(std::chrono::milliseconds(60));
        view->setViewMode(mode);
        view->resize(1200, 700);
        return view;
    }
};

void clickSegment(ToolbarSegmentedControl *control, const QString &title)
{
    const int index = int(control->titles().indexOf(title));
    QVERIFY2(index >= 0, qPrintable(title));
    QTest::mouseClick(control, Qt::LeftButton, {}, control->segmentRect(index).center());
}

struct MenuEntry
{
    QString title;
    bool checked;
    bool operator==(const MenuEntry &) const = default;
};

QList<MenuEntry> menuEntries(const MainView &view)
{
    QList<MenuEntry> result;
    for (QAction *action : view.toolbarControls()->sortMenu()->actions())
        result.append({ action->text(), action->isChecked() });
    return result;
}

bool showAndActivate(QWidget *widget)
{
    widget->show();
    widget->activateWindow();
    return QTest::qWaitForWindowActive(widget);
}

} // namespace

namespace QTest {
template<> char *toString(const MenuEntry &entry)
{
    return QTest::toString(entry.title + (entry.checked ? QStringLiteral(" ✓") : QString()));
}
} // namespace QTest

class TestMainView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { AppRuntime::reset(); }

    void showsFilteredReposAndHandsTheirPathsToTheScanner();
    void typingFiltersOnceAfterTheDebounce();
    void clearingTheSearchIsDebouncedToo();
    void viewSwitchChangesLayoutAndLabel();
    void segmentsChangeFilterAndDomain();
    void resetTokenOnlyInColumnMode_data();
    void resetTokenOnlyInColumnMode();
    void sortMenuListsTheDomainsOrders_data();
    void sortMenuListsTheDomainsOrders();
    void choosingASortEntryReordersTheList();
    void scanSendsOneManualRequestWithAllFlags_data();
    void scanSendsOneManualRequestWithAllFlags();
    void settingsOpensTheSettingsWindow();
    void scanResultUpdatesCardsInPlace();
    void listModeExpansionFollowsAttentionUntilToggled();
    void subsectionToggleSurvivesANewMainView();
    void emptyStateOnlyWithoutRepositoriesAndScan();
    void runnerPanelFollowsMonitoringAndFocus();
};

void TestMainView::showsFilteredReposAndHandsTheirPathsToTheScanner()
{
    FixtureScanner fixture;
    auto view = fixture.makeView();
    QCOMPARE(view->domainMode(), DomainMode::Git);
    QCOMPARE(view->filterMode(), FilterMode::Dirty);
    QCOMPARE(view->sortMode(), SortMode::DirtyFirst);
    QCOMPARE(view->viewMode(), ViewMode::Columns);
    QCOMPARE(MainView::defaultSearchDebounce, std::chrono::milliseconds(200));
    MainView popover(fixture.scanner.get(), nullptr, nullptr, true, true);
    QCOMPARE(popover.searchDebounce(), MainView::defaultSearchDebounce);
    QVERIFY(popover.usesPopoverAppearance());
    QCOMPARE(popover.rootChrome()->backdropOpacity(),
             fixture.scanner->configuration().popoverBackdropOpacity);
    QVERIFY(!popover.rootChrome()->configuresHostWindow());
    QVERIFY(view->rootChrome()->configuresHostWindow());
    QVERIFY(popover.headerBar());
    QVERIFY(popover.minimumSize() == QSize(500, 400));

    // "Needs" in the git domain: the two repositories with changes.
    QCOMPARE(view->visibleRepoPaths(), paths({ "alpha", "beta" }));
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
    QCOMPARE(prioritized, paths({ "alpha", "beta", "delta", "gamma" }));

    // Only a view on screen orders the issue scans: the hidden popover's choices change nothing.
    const auto prioritizedNow = [&] {
        QStringList order;
        for (const GitRepository &repo :
             fixture.scanner->prioritizedRepositories(fixture.scanner->repositories()))
            order.append(repo.path());
        return order;
    };
    popover.setFilterMode(FilterMode::All);
    popover.setSortMode(SortMode::CleanFirst);
    QVERIFY(popover.visibleRepoPaths().first() != pathOf("alpha"));
    QCOMPARE(prioritizedNow(), prioritized);
    view->setFilterMode(FilterMode::All);
    view->setSortMode(SortMode::CleanFirst);
    QCOMPARE(prioritizedNow(), view->visibleRepoPaths());
}

void TestMainView::typingFiltersOnceAfterTheDebounce()
{
    FixtureScanner fixture;
    auto view = fixture.makeView();
    view->setFilterMode(FilterMode::All);
    QCOMPARE(listedPaths(*view).size(), 4);
    QSignalSpy debounced(view.get(), &MainView::debouncedSearchTextChanged);
    QSignalSpy visible(view.get(), &MainView::visibleRepoPathsChanged);

    QLineEdit *edit = view->toolbarControls()->searchField()->lineEdit();
    QTest::keyClicks(edit, QStringLiteral("ga"));
    // Every keystroke reaches the field's text at once, the list not yet.
    QCOMPARE(view->searchText(), QStringLiteral("ga"));
    QCOMPARE(view->debouncedSearchText(), QString());
    QCOMPARE(listedPaths(*view).size(), 4);

    QVERIFY(debounced.wait(5000));
    QCOMPARE(debounced.count(), 1);
    QCOMPARE(debounced.at(0).at(0).toString(), QStringLiteral("ga"));
    QCOMPARE(listedPaths(*view), paths({ "gamma" }));
    QCOMPARE(visible.count(), 1);
    QCOMPARE(SearchHighlight::searchQuery(view->card(pathOf("gamma"))), QStringLiteral("ga"));

    // Nothing further arrives later: the first letter alone never took effect.
    QTest::qWait(150);
    QCOMPARE(debounced.count(), 1);
}

void TestMainView::clearingTheSearchIsDebouncedToo()
{
    FixtureScanner fixture;
    auto view = fixture.makeView();
    view->setFilterMode(FilterMode::All);
    ToolbarSearchField *field = view->toolbarControls()->searchField();
    QVERIFY(field->clearButton()->isHidden());
    QTest::keyClicks(field->lineEdit(), QStringLiteral(" "));
    // A blank counts as text: the clear button shows.
    QVERIFY(!field->clearButton()->isHidden());
    QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
    QVERIFY(field->clearButton()->isHidden());
    QTest::keyClicks(field->lineEdit(), QStringLiteral("alp"));
    QTRY_COMPARE(listedPaths(*view), paths({ "alpha" }));

    QSignalSpy debounced(view.get(), &MainView::debouncedSearchTextChanged);
    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    QCOMPARE(field->text(), QString());
    QVERIFY(field->clearButton()->isHidden());
    QCOMPARE(listedPaths(*view), paths({ "alpha" }));
    QVERIFY(debounced.wait(5000));
    QCOMPARE(listedPaths(*view).size(), 4);
}

void TestMainView::viewSwitchChangesLayoutAndLabel()
{
    FixtureScanner fixture;
    auto view = fixture.makeView();
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    ToolbarPillButton *toggle = view->toolbarControls()->viewSwitchButton();
    QCOMPARE(toggle->title(), QStringLiteral("Masonry"));
    QCOMPARE(toggle->systemImage(), QStringLiteral("list.bullet"));
    QCOMPARE(toggle->toolTip(), QStringLiteral("Switch to list view"));
    QVERIFY(!view->card(pathOf("alpha"))->options().canCollapse);

    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(view->viewMode(), ViewMode::List);
    QCOMPARE(view->repositoryList()->viewMode(), ViewMode::List);
    QCOMPARE(toggle->title(), QStringLiteral("Columns"));
    QCOMPARE(toggle->systemImage(), QStringLiteral("rectangle.split.3x1"));
    QCOMPARE(toggle->toolTip(), QStringLiteral("Switch to column view"));
    RepositorySection *card = view->card(pathOf("alpha"));
    QVERIFY(card);
    QVERIFY(card->options().canCollapse);
    QCOMPARE(card->sectionLayout(), RepositorySectionLayout::list());

    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(view->viewMode(), ViewMode::Columns);
    QCOMPARE(toggle->title(), QStringLiteral("Masonry"));
    QTRY_VERIFY(view->card(pathOf("alpha")));
    QCOMPARE(view->card(pathOf("alpha"))->sectionLayout(), RepositorySectionLayout::columns());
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
    QCOMPARE(toolbar->filterControl()->selectedIndex(), 1);
    QCOMPARE(toolbar->domainControl()->selectedIndex(), 0);

    clickSegment(toolbar->filterControl(), QStringLiteral("All"));
    QCOMPARE(view->filterMode(), FilterMode::All);
    QCOMPARE(toolbar->filterControl()->selectedIndex(), 0);
    // Dirty First: the two with changes by name, then the clean ones by name.
    QCOMPARE(listedPaths(*view), paths({ "alpha", "beta", "delta", "gamma" }));

    clickSegment(toolbar->domainControl(), QStringLiteral("Issues"));
    QCOMPARE(view->domainMode(), DomainMode::Issues);
    QCOMPARE(view->effectiveSortMode(), SortMode::IssuePriority);
    QCOMPARE(listedPaths(*view), paths({ "delta" }));
    QCOMPARE(view->visibleRepoPaths(), paths({ "delta" }));
    RepositorySection *card = view->card(pathOf("delta"));
    QVERIFY(card);
    QVERIFY(card->options().showIssuesOnly);
    QVERIFY(!card->options().showGitDetails);

    clickSegment(toolbar->domainControl(), QStringLiteral("Combined"));
    QVERIFY(card->options().showGitDetails);
    QVERIFY(card->options().showDependencyDetails);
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
    QCOMPARE(tokens.count(), resets ? 1 : 0);

    // Equalize gives a fresh token in both layouts, on every click.
    tokens.clear();
    QTest::mouseClick(view->toolbarControls()->equalizeButton(), Qt::LeftButton);
    QTest::mouseClick(view->toolbarControls()->equalizeButton(), Qt::LeftButton);
    QCOMPARE(tokens.count(), 2);
    QVERIFY(tokens.at(0).at(0) != tokens.at(1).at(0));
}

void TestMainView::sortMenuListsTheDomainsOrders_data()
{
    QTest::addColumn<DomainMode>("domain");
    QTest::addColumn<SortMode>("stored");
    QTest::addColumn<QList<MenuEntry>>("entries");
    QTest::newRow("git, initial") << DomainMode::Git << SortMode::DirtyFirst
                                  << QList<MenuEntry> { { "Name", false },
                                                        { "Clean First", false },
                                                        { "Dirty First", true } };
    QTest::newRow("issues, fallback checked") << DomainMode::Issues << SortMode::DirtyFirst
                                              << QList<MenuEntry> { { "Issue Priority", true },
                                                                    { "Most Issues", false },
                                                                    { "Recently Updated", false },
                                                                    { "Name", false } };
    QTest::newRow("deps, name") << DomainMode::Dependencies << SortMode::Name
                                << QList<MenuEntry> { { "Name", true },
                                                      { "Clean First", false },
                                                      { "Dirty First", false } };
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
    view->setSortMode(stored);
    view->setDomainMode(domain);
    QCOMPARE(menuEntries(*view), entries);
    // The stored choice stays as it was.
    QCOMPARE(view->sortMode(), stored);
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
    actions.at(1)->trigger(); // Clean First
    QCOMPARE(view->sortMode(), SortMode::CleanFirst);
    QCOMPARE(listedPaths(*view), paths({ "delta", "gamma", "alpha", "beta" }));
    QCOMPARE(menuEntries(*view).at(1), (MenuEntry { "Clean First", true }));
    // Re-sorting keeps the cards.
    QCOMPARE(view->repositoryList()->card(pathOf("gamma")), gammaCard);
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
    QVERIFY(showAndActivate(view.get()));
    QVERIFY(!fixture.scanner->activeRefreshRequest());

    if (byShortcut)
        QTest::keyClick(view.get(), Qt::Key_R, Qt::ControlModifier);
    else
        QTest::mouseClick(view->toolbarControls()->scanButton(), Qt::LeftButton);

    const RepositoryRefreshRequest expected { RepositoryRefreshTrigger::Manual, true, true, true, true };
    QCOMPARE(fixture.scanner->activeRefreshRequest(), std::optional(expected));
    // A second request would wait in the queue.
    QVERIFY(!fixture.scanner->queuedRefreshRequest());
    QTRY_VERIFY(!fixture.scanner->isScanning());
}

void TestMainView::settingsOpensTheSettingsWindow()
{
    int opened = 0;
    AppRuntime::setShowSettingsWindowHandler([&opened] { ++opened; });
    FixtureScanner fixture;
    auto view = fixture.makeView();
    QVERIFY(showAndActivate(view.get()));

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
    QVERIFY(before.size() >= 2);
    QSignalSpy visible(view.get(), &MainView::visibleRepoPathsChanged);

    // beta gets a third change: same order, same cards, only beta's snapshot is new.
    QList<GitRepository> next = fixture.scanner->repositories();
    next[0] = RepositoryBuilder(QStringLiteral("beta")).changes({ "b.txt", "c.txt", "d.txt" });
    fixture.scanner->setRepositories(next);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(view->repositoryList()->card(it.key()), it.value());
    QCOMPARE(view->card(pathOf("beta"))->repository().uncommittedChanges().size(), 3);
    QCOMPARE(visible.count(), 0);

    // gamma gets a change: it moves up among the dirty ones, and the scanner hears of it.
    next[1] = RepositoryBuilder(QStringLiteral("gamma")).changes({ "g.txt" });
    fixture.scanner->setRepositories(next);
    QCOMPARE(visible.count(), 1);
    QCOMPARE(view->visibleRepoPaths(), paths({ "alpha", "beta", "gamma", "delta" }));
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
    QVERIFY(alpha->isExpanded());
    QVERIFY(!gamma->isExpanded());

    // The user collapses alpha; the choice holds in another domain, while gamma follows the rule.
    alpha->setExpanded(false);
    Q_EMIT alpha->expandedToggled(false);
    QCOMPARE(view->expandState().value(pathOf("alpha"), true), false);
    view->setDomainMode(DomainMode::Issues);
    view->setFilterMode(FilterMode::All);
    view->setDomainMode(DomainMode::Combined);
    QVERIFY(!view->card(pathOf("alpha"))->isExpanded());
    QVERIFY(view->card(pathOf("delta"))->isExpanded());
    QVERIFY(!view->card(pathOf("gamma"))->isExpanded());
}

void TestMainView::subsectionToggleSurvivesANewMainView()
{
    FixtureScanner fixture;
    {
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
    QVERIFY(view->card(pathOf("alpha"))->sectionFlag(RepositorySection::SectionFlag::ShowRemoteSection));
    QVERIFY(!view->card(pathOf("beta"))->sectionFlag(RepositorySection::SectionFlag::ShowRemoteSection));
}

void TestMainView::emptyStateOnlyWithoutRepositoriesAndScan()
{
    int opened = 0;
    AppRuntime::setShowSettingsWindowHandler([&opened] { ++opened; });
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
    QCOMPARE(view->repositoryList()->status().noResultsMessage, QStringLiteral("No repos found"));
    QTRY_VERIFY(!fixture.scanner->isScanning());
    QVERIFY(view->isEmptyStateShown());
}

void TestMainView::runnerPanelFollowsMonitoringAndFocus()
{
    struct Built
    {
        int count = 0;
        bool lastFocus = false;
        std::function<void()> open, close;
    } built;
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
    fixture.scanner->setConfiguration(configuration);
    auto view = fixture.makeView();
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QVERIFY(view->runnerPanel());
    QVERIFY(!built.lastFocus);
    QVERIFY(view->repositoryList()->isVisible());

    built.open();
    QTRY_VERIFY(view->showRunnerFocus());
    QVERIFY(built.lastFocus);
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
    QVERIFY(!built.lastFocus);
    MainView::setRunnerPanelFactory({});
}

QUORVANE_TEST_MAIN(TestMainView)
#include "tst_mainview.moc"
