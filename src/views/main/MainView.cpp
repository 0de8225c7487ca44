/*
 * Builds the main repository view: a header or host-window toolbar, the settings and discovery
 * notices, an optional runner panel, the repository list or an empty-state page, and a status bar,
 * all wrapped in the root chrome. Toolbar choices set the domain, filter, sort, view and search
 * modes held in members. evaluate then filters the scanner's repositories, hands them to the list
 * and refreshes the status. When the visible paths change, it also reorders issue scans and may
 * reset the columns. Cards are built and updated through a factory whose callbacks read this
 * view's expansion state and options. Tab presses are reordered to follow the cards' on-screen
 * reading order.
 */
#include "views/main/MainView.h"

#include "AppBundle.h"
#include "AppVersionDisplay.h"
#include "CaffeinateController.h"
#include "services/core/AppRuntime.h"
#include "services/runners/RunnerMonitor.h"
#include "services/scanning/RepositoryReadProgress.h"
#include "services/scanning/RepositoryRefreshRequest.h"
#include "services/scanning/RepositoryScanner.h"
#include "views/card/ExpansionStore.h"
#include "views/card/RepositoryCardProgress.h"
#include "views/card/RepositorySection.h"
#include "views/common/CardFont.h"
#include "views/common/ConfigurationFileNotices.h"
#include "views/common/QuorvaneAppearance.h"
#include "views/common/RepoRootChrome.h"
#include "views/common/SearchHighlight.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolIcons.h"
#include "views/common/TabStops.h"
#include "views/main/LaunchDiscoveryNotice.h"
#include "views/main/MainViewToolbar.h"
#include "views/main/RepositoryFiltering.h"
#include "views/main/RepositoryList.h"
#include "views/main/StatusBar.h"
#include "views/main/ToolbarControls.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

using namespace MainViewModes;

namespace {

// One factory shared by every MainView and replaced through setRunnerPanelFactory. While it is
// empty, no runner panel is built.
MainView::RunnerPanelFactory &runnerPanelFactory()
{
    static MainView::RunnerPanelFactory factory;
    return factory;
}

// A 1-pixel translucent line that separates the header, the content and the status bar.
QWidget *makeDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 0.08); border: none;"));
    return line;
}

// The label uses plain text so its text is never read as markup. The colour goes through the
// palette's WindowText role.
QLabel *makeText(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

// Builds the widget tree top to bottom in layout order. It then wires the toolbar, the shortcuts,
// the scanner and the keep-awake controller, sets up the runner panel and runs the first evaluate.
// scanner and caffeinateController may be null, and each use of them checks.
MainView::MainView(RepositoryScanner *scanner, RunnerMonitor *runnerMonitor,
                   CaffeinateController *caffeinateController, bool embedToolbarInContent,
                   bool usesPopoverAppearance, QWidget *parent)
    : QWidget(parent)
    , m_scanner(scanner)
    , m_runnerMonitor(runnerMonitor)
    , m_caffeinateController(caffeinateController)
    , m_embedToolbarInContent(embedToolbarInContent)
    , m_usesPopoverAppearance(usesPopoverAppearance)
    , m_searchDebounce(new QTimer(this))
{
    setMinimumSize(500, 400);
    // The timer is single-shot and restarted on each edit, so only the last text within the
    // interval is applied.
    m_searchDebounce->setSingleShot(true);
    m_searchDebounce->setInterval(defaultSearchDebounce);
    connect(m_searchDebounce, &QTimer::timeout, this, &MainView::applyDebouncedSearch);

    // m_content is created without a parent and handed to repoRootChrome further down.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("mainViewContent"));
    auto *stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_toolbar = new MainViewToolbar;
    // When embedded, the toolbar sits in a header bar at the top of the content. Otherwise it
    // waits hidden under this view until showEvent moves it into the host QMainWindow.
    if (m_embedToolbarInContent) {
        m_headerBar = MainViewToolbar::makeHeaderBar(m_toolbar, m_content);
        stack->addWidget(m_headerBar);
        stack->addWidget(makeDivider(m_content));
    } else {
        m_toolbar->setParent(this);
        m_toolbar->hide();
    }

    // An unreadable or unsaved settings file is said above everything else.
    auto *fileNotices
        = new ConfigurationFileNotices(m_scanner ? m_scanner->configurationFileStatus() : nullptr, m_content);
    fileNotices->setContentsMargins(10, 10, 10, 0);
    stack->addWidget(fileNotices);
    // So are the folders the first start could not look for repositories in.
    auto *discoveryNotice
        = new LaunchDiscoveryNotice(m_scanner ? m_scanner->firstLaunchDiscovery() : nullptr, m_content);
    discoveryNotice->setContentsMargins(10, 10, 10, 0);
    stack->addWidget(discoveryNotice);

    // Empty holder for the runner panel. refreshRunnerPanel fills it, shows or hides it and sets
    // its stretch.
    m_runnerSlot = new QWidget(m_content);
    m_runnerSlot->setObjectName(QStringLiteral("runnerSlot"));
    auto *runnerLayout = new QVBoxLayout(m_runnerSlot);
    runnerLayout->setContentsMargins(10, 10, 10, 0);
    runnerLayout->setSpacing(0);
    m_runnerSlot->hide();
    stack->addWidget(m_runnerSlot);

    // Two stacked pages, the empty state and the list; refreshStatus picks which one shows.
    m_repositoriesArea = new QStackedWidget(m_content);
    m_emptyState = buildEmptyState();
    m_repositoriesArea->addWidget(m_emptyState);
    // The list calls back here to create, update and fill in cards, so card options and expansion
    // come from this view's modes.
    RepositoryList::CardFactory factory;
    factory.create = [this](const GitRepository &repository, ViewMode mode,
                            const RepositoryCardActions &actions, QWidget *parent) {
        return createCard(repository, mode, actions, parent);
    };
    // In List mode an update also reapplies expansion, which falls back to the attention rule when
    // the user never toggled the card.
    factory.update = [this](QWidget *card, const GitRepository &repository) {
        auto *section = qobject_cast<RepositorySection *>(card);
        if (!section)
            return;
        section->setRepository(repository);
        if (m_list->viewMode() == ViewMode::List)
            section->setExpanded(cardExpanded(repository));
    };
    // Reports whether details were built. Anything that is not a RepositorySection reports false.
    factory.materialize = [](QWidget *card) {
        auto *section = qobject_cast<RepositorySection *>(card);
        return section && section->materializeDetails();
    };
    // The list starts from m_viewMode's initial value; later changes reach it through setViewMode.
    m_list = new RepositoryList(m_scanner, factory, m_viewMode, m_repositoriesArea);
    m_repositoriesArea->addWidget(m_list);
    stack->addWidget(m_repositoriesArea, 1);

    stack->addWidget(makeDivider(m_content));
    m_statusBar = new StatusBar(m_scanner, m_runnerMonitor, m_content);
    m_statusBar->setDomainMode(m_domainMode);
    m_statusBar->setVersionLabel(AppVersionDisplay::current(AppBundle::main()));
    stack->addWidget(m_statusBar);

    // Without a scanner, a default configuration supplies the opacity and the runner setting.
    const AppConfiguration configuration = m_scanner ? m_scanner->configuration() : AppConfiguration();
    const qreal opacity
        = m_usesPopoverAppearance ? configuration.popoverBackdropOpacity : configuration.appBackdropOpacity;
    // The popover and the window read separate opacity settings. refreshChrome reapplies the
    // chosen one when the configuration changes.
    m_rootChrome = repoRootChrome(m_content, opacity, !m_usesPopoverAppearance, !m_usesPopoverAppearance);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_rootChrome);

    // The view switch flips between the two modes through toggled.
    connect(m_toolbar, &MainViewToolbar::viewSwitchClicked, this,
            [this] { setViewMode(toggled(m_viewMode)); });
    connect(m_toolbar, &MainViewToolbar::equalizeClicked, this, &MainView::equalizeColumns);
    connect(m_toolbar, &MainViewToolbar::sortModeChosen, this, &MainView::setSortMode);
    connect(m_toolbar, &MainViewToolbar::scanClicked, this, &MainView::requestScan);
    connect(m_toolbar, &MainViewToolbar::awakeClicked, this, &MainView::toggleAwake);
    connect(m_toolbar, &MainViewToolbar::settingsClicked, this, &MainView::openSettings);
    connect(m_toolbar, &MainViewToolbar::filterModeChosen, this, &MainView::setFilterMode);
    connect(m_toolbar, &MainViewToolbar::domainModeChosen, this, &MainView::setDomainMode);
    connect(m_toolbar, &MainViewToolbar::searchTextEdited, this, &MainView::setSearchText);

    // Ctrl+R rescans and Ctrl+, opens settings while this view's window is active.
    auto *scan = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    scan->setObjectName(QStringLiteral("scanShortcut"));
    connect(scan, &QShortcut::activated, this, &MainView::requestScan);
    auto *settings = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this);
    settings->setObjectName(QStringLiteral("settingsShortcut"));
    connect(settings, &QShortcut::activated, this, &MainView::openSettings);

    if (m_scanner) {
        // Results arriving during a scan leave the columns where the user scrolled them.
        connect(m_scanner, &RepositoryScanner::repositoriesChanged, this,
                [this] { evaluate(ColumnScroll::Keep); });
        connect(m_scanner, &RepositoryScanner::isScanningChanged, this, &MainView::refreshStatus);
        connect(m_scanner, &RepositoryScanner::dependencyScanProgressChanged, this, &MainView::refreshStatus);
        connect(m_scanner, &RepositoryScanner::readProgressChanged, this, &MainView::refreshStatus);
        connect(m_scanner, &RepositoryScanner::issueScanProgressChanged, this,
                &MainView::refreshCardProgress);
        connect(m_scanner, &RepositoryScanner::repositoryProgressChanged, this,
                &MainView::refreshCardProgress);
        // A configuration change can alter the opacity, runner monitoring, card options and issue
        // visibility, so all four are refreshed.
        connect(m_scanner, &RepositoryScanner::configurationChanged, this, [this] {
            refreshChrome();
            refreshRunnerPanel();
            refreshCardInputs();
            // Switching issues on or off changes what the issues domain lists.
            evaluate(ColumnScroll::Keep);
        });
    }
    if (m_caffeinateController) {
        // Shows the toggle's state and failure text now and on every later state change.
        const auto showAwake = [this] {
            m_toolbar->setAwakeActive(m_caffeinateController->isActive(),
                                      m_caffeinateController->failureText());
        };
        connect(m_caffeinateController, &CaffeinateController::stateChanged, this, showAwake);
        showAwake();
    }

    // Seeded from the configuration so the first refreshRunnerPanel compares against the
    // configured setting.
    m_showRunnerMonitoring = configuration.showRunnerMonitoring;
    refreshRunnerPanel();
    // Fills the list and status once, so the view already has content on its first show.
    evaluate();
}

// Deleting the chrome takes the content tree, and the list with it, while this view's members
// still exist. m_list is cleared because its widget is gone.
MainView::~MainView()
{
    // The cards' expansion callbacks reach back into this view; let them go first.
    delete m_rootChrome;
    m_rootChrome = nullptr;
    m_list = nullptr;
}

// Replaces the factory for every view. Views already built use it on their next
// refreshRunnerPanel.
void MainView::setRunnerPanelFactory(RunnerPanelFactory factory)
{
    runnerPanelFactory() = std::move(factory);
}

QWidget *MainView::buildEmptyState()
{
    // Stretches above and below keep the icon, title, hint and button centred vertically.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("emptyState"));
    auto *column = new QVBoxLayout(page);
    column->setSpacing(16);
    column->addStretch(1);

    auto *icon = new QLabel(page);
    icon->setObjectName(QStringLiteral("emptyStateIcon"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(SymbolIcons::icon(QStringLiteral("arrow.triangle.branch"), StatusColors::tertiaryLabel())
                        .pixmap(48, 48));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    // Built with the zero-count texts. refreshStatus replaces them using the configured count.
    m_emptyTitle = makeText(emptyStateTitle(0), CardFont::system(17, QFont::Normal),
                            StatusColors::secondaryLabel(), page);
    m_emptyTitle->setObjectName(QStringLiteral("emptyStateTitle"));
    column->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    m_emptyHint = makeText(emptyStateHint(0), CardFont::system(10, QFont::Normal),
                           StatusColors::tertiaryLabel(), page);
    m_emptyHint->setObjectName(QStringLiteral("emptyStateHint"));
    column->addWidget(m_emptyHint, 0, Qt::AlignHCenter);
    auto *button = new QPushButton(QStringLiteral("Open Settings"), page);
    button->setObjectName(QStringLiteral("openSettings"));
    // Opens the settings window directly rather than through openSettings.
    connect(button, &QPushButton::clicked, this, [] { AppRuntime::showSettingsWindow(); });
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

// Example: 0 gives the none-configured text, 1 the single-repository text, and 3 gives "None of
// the 3 configured repositories can be read". Negative counts are treated as zero.
QString MainView::emptyStateTitle(qsizetype configuredCount)
{
    if (configuredCount <= 0)
        return QStringLiteral("No repositories configured");
    if (configuredCount == 1)
        return QStringLiteral("The configured repository cannot be read");
    return QStringLiteral("None of the %1 configured repositories can be read").arg(configuredCount);
}

// The same three cases as emptyStateTitle, worded as what the user should check.
QString MainView::emptyStateHint(qsizetype configuredCount)
{
    if (configuredCount <= 0)
        return QStringLiteral("Open Settings to add repositories");
    if (configuredCount == 1)
        return QStringLiteral("Check its path in Settings \u203a Repositories");
    return QStringLiteral("Check their paths in Settings \u203a Repositories");
}

// Choices

void MainView::setDomainMode(DomainMode domainMode)
{
    // The toolbar is told even when the mode is unchanged, so its choice stays in step with calls
    // that do not come from it.
    m_toolbar->setDomainMode(domainMode);
    if (domainMode == m_domainMode)
        return;
    m_domainMode = domainMode;
    m_statusBar->setDomainMode(domainMode);
    // Card options depend on the domain, so the existing cards are updated before the list is
    // filtered again.
    refreshCardInputs();
    // evaluate returns true when it already reset the columns. Otherwise a changed domain still
    // resets them here, so the columns are reset exactly once.
    if (!evaluate() && m_viewMode == ViewMode::Columns)
        resetSplitView();
}

void MainView::setFilterMode(FilterMode filterMode)
{
    // Same pattern as setDomainMode: a changed filter leaves the columns reset exactly once.
    m_toolbar->setFilterMode(filterMode);
    if (filterMode == m_filterMode)
        return;
    m_filterMode = filterMode;
    if (!evaluate() && m_viewMode == ViewMode::Columns)
        resetSplitView();
}

void MainView::setSortMode(SortMode sortMode)
{
    m_toolbar->setSortMode(sortMode);
    if (sortMode == m_sortMode)
        return;
    // A new sort only re-evaluates; no extra column reset is made here.
    m_sortMode = sortMode;
    evaluate();
}

SortMode MainView::effectiveSortMode() const
{
    // The sort actually used comes from both the domain and the chosen sort.
    return MainViewModes::effectiveSortMode(m_domainMode, m_sortMode);
}

void MainView::setViewMode(ViewMode viewMode)
{
    // Unlike the other setters, the toolbar is told only on a change. The list switches layout
    // without filtering again.
    if (viewMode == m_viewMode)
        return;
    m_viewMode = viewMode;
    m_toolbar->setViewMode(viewMode);
    m_list->setViewMode(viewMode);
}

// m_searchText follows each edit at once, while filtering waits for the timer and reads
// m_pendingSearchText.
void MainView::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    m_toolbar->setSearchText(text);
    m_pendingSearchText = text;
    // Restarting the single-shot timer drops the earlier pending run, so typing three letters
    // quickly applies the search once.
    m_searchDebounce->start();
}

std::chrono::milliseconds MainView::searchDebounce() const
{
    return m_searchDebounce->intervalAsDuration();
}

void MainView::setSearchDebounce(std::chrono::milliseconds delay)
{
    m_searchDebounce->setInterval(delay);
}

// Applies the pending text only if it differs from the last applied text, moving the highlights
// and filtering again. In Columns mode the columns are reset even when the text returned to the
// applied value, unless evaluate already reset them.
void MainView::applyDebouncedSearch()
{
    const bool changed = m_pendingSearchText != m_debouncedSearchText;
    m_debouncedSearchText = m_pendingSearchText;
    bool columnsReset = false;
    if (changed) {
        SearchHighlight::setSearchQuery(m_content, m_debouncedSearchText);
        columnsReset = evaluate();
        Q_EMIT debouncedSearchTextChanged(m_debouncedSearchText);
    }
    if (!columnsReset && m_viewMode == ViewMode::Columns)
        resetSplitView();
}

// A change rebuilds or switches the runner panel to the new focus mode.
void MainView::setShowRunnerFocus(bool focus)
{
    if (focus == m_showRunnerFocus)
        return;
    m_showRunnerFocus = focus;
    refreshRunnerPanel();
}

// Derived values

QList<GitRepository> MainView::filteredRepos() const
{
    // Without a scanner there is nothing to list.
    if (!m_scanner)
        return {};
    // Issues switched off were never fetched: the issues domain has nothing to list.
    if (issuesSwitchedOffInDomain())
        return {};
    // Filtering uses the debounced text rather than the live one, so the list trails typing by the
    // debounce interval.
    return RepositoryFiltering::filterAndSortRepos(m_scanner->repositories(), m_domainMode, m_filterMode,
                                                   m_debouncedSearchText, effectiveSortMode());
}

bool MainView::showGitDetails() const
{
    return m_domainMode == DomainMode::Git || m_domainMode == DomainMode::Combined;
}

bool MainView::showIssuesOnly() const
{
    return m_domainMode == DomainMode::Issues;
}

bool MainView::issuesSwitchedOffInDomain() const
{
    // True only in the issues domain with issues switched off. A null scanner counts as switched
    // on.
    return m_domainMode == DomainMode::Issues && m_scanner && !m_scanner->configuration().showIssues;
}

bool MainView::showDependencyDetails() const
{
    return m_domainMode == DomainMode::Dependencies || m_domainMode == DomainMode::Combined;
}

// Rebuilt from the current configuration on each call. Only List cards may collapse.
RepositoryCardOptions MainView::cardOptions(ViewMode mode) const
{
    const AppConfiguration configuration = m_scanner ? m_scanner->configuration() : AppConfiguration();
    RepositoryCardOptions options;
    options.showRemotes = configuration.showRemoteBranches;
    options.showTags = configuration.showTags;
    options.showGitDetails = showGitDetails();
    options.showIssuesOnly = showIssuesOnly();
    options.showDependencyDetails = showDependencyDetails();
    options.showIssues = configuration.showIssues;
    options.canCollapse = mode == ViewMode::List;
    return options;
}

RepositorySection *MainView::card(const QString &path) const
{
    return qobject_cast<RepositorySection *>(m_list->card(path));
}

bool MainView::isEmptyStateShown() const
{
    // isVisibleTo(this) is false while runner focus hides the repositories area.
    return m_repositoriesArea->isVisibleTo(this) && m_repositoriesArea->currentWidget() == m_emptyState;
}

// Actions

void MainView::requestScan()
{
    if (!m_scanner)
        return;
    // Asks for a manual full refresh. Results come back through the scanner signals wired in the
    // constructor.
    m_scanner->requestRefresh(RepositoryRefreshRequest::manualFull());
}

void MainView::toggleAwake()
{
    if (m_caffeinateController)
        m_caffeinateController->toggle(CaffeinateAssertions::standard());
}

void MainView::openSettings()
{
    AppRuntime::showSettingsWindow();
}

void MainView::equalizeColumns()
{
    resetSplitView();
}

void MainView::resetSplitView()
{
    // A fresh token lets listeners see each reset as new, even when the same action repeats.
    m_splitViewResetToken = QUuid::createUuid();
    m_list->scrollColumnsToLeadingEdge();
    Q_EMIT splitViewResetTokenChanged(m_splitViewResetToken);
}

// Cards

bool MainView::cardExpanded(const GitRepository &repository) const
{
    // An explicit user toggle wins. Otherwise a card starts expanded only when its repository
    // needs attention in the current domain.
    const auto it = m_expandState.constFind(repository.path());
    if (it != m_expandState.cend())
        return *it;
    return RepositoryFiltering::repoNeedsAttention(repository, m_domainMode);
}

QWidget *MainView::createCard(const GitRepository &repository, ViewMode mode,
                              const RepositoryCardActions &actions, QWidget *parent)
{
    // Column cards are always expanded, while List cards follow cardExpanded.
    const bool list = mode == ViewMode::List;
    auto *section = new RepositorySection(
        repository, list ? cardExpanded(repository) : true, cardOptions(mode), actions,
        RepositorySectionExpansionStore(),
        list ? RepositorySectionLayout::list() : RepositorySectionLayout::columns(), parent,
        // The list builds a card's details when the card comes near the visible part; a column
        // is built only then already.
        list ? RepositorySection::DetailsBuild::Deferred : RepositorySection::DetailsBuild::Immediate);
    if (m_scanner)
        section->setProgress(RepositoryCardProgress::forRepository(*m_scanner, repository.path()));
    if (list) {
        const QString path = repository.path();
        // Only List cards record toggles, keyed by path, so the choice survives cards being
        // rebuilt or filtered out and back in.
        connect(section, &RepositorySection::expandedToggled, this,
                [this, path](bool expanded) { m_expandState.insert(path, expanded); });
    }
    return section;
}

void MainView::refreshCardInputs()
{
    // Pushes the current options to every card and, in List mode, its expansion, for example after
    // a domain or configuration change.
    const RepositoryCardOptions options = cardOptions(m_viewMode);
    const bool list = m_viewMode == ViewMode::List;
    for (QWidget *widget : m_list->cards()) {
        auto *section = qobject_cast<RepositorySection *>(widget);
        if (!section)
            continue;
        section->setOptions(options); // a card with the same options does nothing
        if (list)
            section->setExpanded(cardExpanded(section->repository()));
    }
}

void MainView::refreshCardProgress()
{
    if (!m_scanner)
        return;
    // Each card's progress is recomputed from the scanner using the card's path.
    for (QWidget *widget : m_list->cards()) {
        if (auto *section = qobject_cast<RepositorySection *>(widget))
            section->setProgress(RepositoryCardProgress::forRepository(*m_scanner, section->path()));
    }
}

// Evaluation

bool MainView::evaluate(ColumnScroll columnScroll)
{
    // Returns true only when the visible paths changed and the columns were reset here. Paths
    // compare as an ordered list, so a new order alone counts as a change.
    const QList<GitRepository> repos = filteredRepos();
    QStringList paths;
    paths.reserve(repos.size());
    for (const GitRepository &repo : repos)
        paths.append(repo.path());

    // The list always receives the repositories, even with unchanged paths, so new contents of the
    // same repositories still reach the cards.
    m_list->setRepositories(repos);
    refreshStatus();

    if (paths != m_visibleRepoPaths) {
        m_visibleRepoPaths = paths;
        // Only the view on screen orders the issue scans; a hidden one (the tray-mode main
        // window, a closed popover) would overwrite the list the user is looking at.
        if (m_scanner && isVisible())
            m_scanner->setPrioritizedIssueRepoPaths(m_visibleRepoPaths);
        // ColumnScroll::Keep, used for scan results, leaves the columns where they are.
        const bool reset = m_viewMode == ViewMode::Columns && columnScroll == ColumnScroll::Reset;
        if (reset)
            resetSplitView();
        // Emitted only when the visible paths differ from the last ones.
        Q_EMIT visibleRepoPathsChanged(m_visibleRepoPaths);
        return reset;
    }
    return false;
}

void MainView::refreshStatus()
{
    // Gathers scan, read, dependency and issue-fetch progress into one Status for the list,
    // chooses the no-results message, and refreshes the empty page's texts.
    RepositoryList::Status status;
    bool empty = true;
    if (m_scanner) {
        status.isScanning = m_scanner->isScanning();
        // Awaiting first results means a scan is running and nothing has been found yet.
        status.awaitsFirstResults = status.isScanning && m_scanner->repositories().isEmpty();
        status.showsDependencyProgress = showDependencyDetails() && m_scanner->dependencyScanInProgress();
        status.dependencyCompletedCount = m_scanner->dependencyScanCompletedCount();
        status.dependencyTotalCount = m_scanner->dependencyScanTotalCount();
        const RepositoryReadProgress &reading = m_scanner->readProgress();
        status.showsReadProgress = !reading.isComplete();
        status.readCount = reading.readCount();
        status.readTotalCount = reading.configuredCount();
        // The empty page needs both no repositories and no scan running. A filter or search that
        // matches nothing keeps the list, which shows its message.
        empty = m_scanner->repositories().isEmpty() && !m_scanner->isScanning();
    }
    const qsizetype repositoryCount = m_scanner ? m_scanner->repositories().size() : 0;
    // A search that finds only repositories the Needs filter hides says so.
    qsizetype hiddenMatchCount = 0;
    // Example: Needs filter, search "api", empty list. If the same search with FilterMode::All
    // finds 2, hiddenMatchCount is 2 for the message.
    if (m_scanner && m_filterMode == FilterMode::Dirty && !m_debouncedSearchText.isEmpty()
        && m_list->repositories().isEmpty()) {
        hiddenMatchCount = RepositoryFiltering::filterAndSortRepos(m_scanner->repositories(), m_domainMode,
                                                                   FilterMode::All, m_debouncedSearchText,
                                                                   effectiveSortMode())
                               .size();
    }
    // A state not known needs no attention, but the empty list must not pass it off as in order.
    qsizetype couldNotBeChecked = 0;
    qsizetype notYetChecked = 0;
    int issueFetchTotal = 0;
    int issueFetchPending = 0;
    if (m_scanner) {
        // One pass counts unknown states for the current domain and issue fetches. The total
        // counts repositories that are not placeholders and have the origin the fetch needs;
        // pending counts those not fetched yet.
        for (const GitRepository &repo : m_scanner->repositories()) {
            switch (RepositoryFiltering::unknownState(repo, m_domainMode)) {
            case RepositoryFiltering::UnknownState::Known:
                break;
            case RepositoryFiltering::UnknownState::CouldNotBeChecked:
                ++couldNotBeChecked;
                break;
            case RepositoryFiltering::UnknownState::NotYetChecked:
                ++notYetChecked;
                break;
            }
            if (!repo.isPlaceholder() && !repo.gitHubOriginMissing())
                ++issueFetchTotal;
            if (repo.issuesNotYetFetched())
                ++issueFetchPending;
        }
    }
    // Example: 10 countable and 3 pending shows 7 of 10 fetched. With none pending, no issue
    // progress is shown.
    if (m_domainMode == DomainMode::Issues && !issuesSwitchedOffInDomain() && issueFetchPending > 0) {
        status.showsIssueFetchProgress = true;
        status.issueFetchTotalCount = issueFetchTotal;
        status.issueFetchedCount = issueFetchTotal - issueFetchPending;
    }
    // Configured repositories not yet read. Zero or less means reading is done.
    const qsizetype notYetRead = status.readTotalCount - status.readCount;
    const bool issuesOff = m_scanner && !m_scanner->configuration().showIssues;
    status.noResultsMessage = RepositoryList::noResultsMessage(
        m_domainMode, m_filterMode, m_debouncedSearchText, repositoryCount, hiddenMatchCount,
        couldNotBeChecked, notYetChecked, notYetRead, issuesOff);
    status.noResultsIsSwitchedOff = repositoryCount > 0 && issuesSwitchedOffInDomain();
    // "Good" means some repositories exist and nothing is searched for, unknown, unread or
    // switched off.
    status.noResultsIsGood = repositoryCount > 0 && m_debouncedSearchText.isEmpty() && couldNotBeChecked == 0
        && notYetChecked == 0 && notYetRead <= 0 && !status.noResultsIsSwitchedOff;
    m_list->setStatus(status);
    // Configured paths that gave nothing are not the same as none configured.
    const qsizetype configuredCount = m_scanner ? m_scanner->configuration().repoPaths.size() : 0;
    m_emptyTitle->setText(emptyStateTitle(configuredCount));
    m_emptyHint->setText(emptyStateHint(configuredCount));
    // The cast gives both branches of the conditional the same type.
    m_repositoriesArea->setCurrentWidget(empty ? m_emptyState : static_cast<QWidget *>(m_list));
}

void MainView::refreshRunnerPanel()
{
    // Runner focus is dropped when monitoring goes from on to off. An existing panel with an
    // invokable setFocusMode(bool) switches mode in place; otherwise the panel is rebuilt through
    // the shared factory.
    const bool monitoring = m_scanner && m_scanner->configuration().showRunnerMonitoring;
    if (!monitoring && m_showRunnerMonitoring)
        m_showRunnerFocus = false;
    m_showRunnerMonitoring = monitoring;

    const RunnerPanelFactory &factory = runnerPanelFactory();
    const bool shown = monitoring && factory;
    // A panel that can switch its mode keeps its own state (sort, filters) across the switch.
    if (shown && m_runnerPanel && m_runnerPanelFocus != m_showRunnerFocus
        && m_runnerPanel->metaObject()->indexOfMethod("setFocusMode(bool)") >= 0) {
        QMetaObject::invokeMethod(m_runnerPanel, "setFocusMode", Q_ARG(bool, m_showRunnerFocus));
        m_runnerPanelFocus = m_showRunnerFocus;
    }
    // A panel that is no longer shown, or that could not switch mode, is deleted so the next step
    // rebuilds it with the right mode.
    if (!shown || m_runnerPanelFocus != m_showRunnerFocus) {
        delete m_runnerPanel;
        m_runnerPanel = nullptr;
    }
    if (shown && !m_runnerPanel) {
        m_runnerPanelFocus = m_showRunnerFocus;
        // The guarded pointer keeps the callbacks from reaching a deleted view. The queued call
        // means a panel that setShowRunnerFocus may delete is not deleted inside its own callback.
        QPointer<MainView> self(this);
        m_runnerPanel = factory(
            m_runnerMonitor, m_showRunnerFocus,
            [self] {
                if (self)
                    QMetaObject::invokeMethod(
                        self, [self] { self->setShowRunnerFocus(true); }, Qt::QueuedConnection);
            },
            [self] {
                if (self)
                    QMetaObject::invokeMethod(
                        self, [self] { self->setShowRunnerFocus(false); }, Qt::QueuedConnection);
            },
            m_runnerSlot);
        // The factory may return null, and the slot then stays hidden.
        if (m_runnerPanel)
            m_runnerSlot->layout()->addWidget(m_runnerPanel);
    }
    m_runnerSlot->setVisible(m_runnerPanel != nullptr);
    const bool focus = m_runnerPanel && m_showRunnerFocus;
    auto *stack = static_cast<QVBoxLayout *>(m_content->layout());
    // The runner slot stretches only in focus mode with a panel present. The repositories area is
    // hidden whenever runner focus is on.
    stack->setStretchFactor(m_runnerSlot, focus ? 1 : 0);
    m_repositoriesArea->setVisible(!m_showRunnerFocus);
}

void MainView::refreshChrome()
{
    if (!m_scanner)
        return;
    const AppConfiguration &configuration = m_scanner->configuration();
    // Same opacity choice as in the constructor, reapplied after configuration changes.
    m_rootChrome->setBackdropOpacity(m_usesPopoverAppearance ? configuration.popoverBackdropOpacity
                                                             : configuration.appBackdropOpacity);
}

// Showing

void MainView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each show reasserts this view's issue-scan order, because evaluate skips that step while the
    // view is hidden.
    if (m_scanner)
        m_scanner->setPrioritizedIssueRepoPaths(m_visibleRepoPaths);
    // Placing the toolbar needs the host window, which this view only has once shown.
    if (!m_embedToolbarInContent)
        placeToolbarInHostWindow();
    // The window opens with the caret in the search field, ready to filter, rather than with
    // the first button marked as if Tab had reached it.
    if (!m_initialFocusGiven && m_toolbar && !window()->focusWidget()) {
        // Done once per view, and only when nothing in the window holds focus yet.
        m_initialFocusGiven = true;
        m_toolbar->searchField()->lineEdit()->setFocus(Qt::OtherFocusReason);
    }
}

bool MainView::focusNextPrevChild(bool next)
{
    // Builds a fresh Tab order from every stop on each press. The order is stops above the list,
    // then each card's stops in list order, then stops inside the list but outside cards, then
    // those below. When focus lies outside this view or is not in the order, Qt's own chain
    // decides.
    QWidget *current = window()->focusWidget();
    if (!current || !isAncestorOf(current))
        return QWidget::focusNextPrevChild(next);

    // The cards' stops, card by card in the listed order, stand where the list stands among the
    // rest; stops inside the list but outside a card follow the cards.
    const QList<QWidget *> cards = m_list ? m_list->cards() : QList<QWidget *>();
    QHash<const QWidget *, qsizetype> indexOfCard;
    for (qsizetype i = 0; i < cards.size(); ++i)
        indexOfCard.insert(cards.at(i), i);
    QList<QList<QWidget *>> perCard(cards.size());
    QList<QWidget *> listStops;
    QList<QWidget *> above;
    QList<QWidget *> below;
    const int listTop = m_list ? m_list->mapTo(this, QPoint(0, 0)).y() : 0;
    for (QWidget *widget : findChildren<QWidget *>()) {
        // The current widget is kept even if it no longer qualifies, so there is a position to
        // step from.
        if (widget != current && !TabStops::isStop(widget))
            continue;
        if (m_list && m_list->isAncestorOf(widget)) {
            qsizetype index = -1;
            // The nearest ancestor that is a card owns the widget.
            for (const QWidget *parent = widget->parentWidget(); parent && index < 0;
                 parent = parent->parentWidget())
                index = indexOfCard.value(parent, -1);
            (index >= 0 ? perCard[index] : listStops).append(widget);
        } else {
            (widget->mapTo(this, QPoint(0, 0)).y() < listTop ? above : below).append(widget);
        }
    }
    TabStops::sortInReadingOrder(above, this);
    TabStops::sortInReadingOrder(below, this);
    QList<QWidget *> order = above;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        // Card stops sort in the card's own coordinates, so each card reads on its own.
        TabStops::sortInReadingOrder(perCard[i], cards.at(i));
        order.append(perCard.at(i));
    }
    TabStops::sortInReadingOrder(listStops, this);
    order.append(listStops);
    order.append(below);

    const qsizetype index = order.indexOf(current);
    if (index < 0 || order.size() < 2)
        return QWidget::focusNextPrevChild(next);
    const qsizetype count = order.size();
    // Wraps around. With 5 stops and focus at index 4, next goes to (4+1)%5 = 0, and previous from
    // 0 goes to (0+5-1)%5 = 4. Widgets that stopped qualifying are skipped.
    for (qsizetype step = 1; step < count; ++step) {
        QWidget *candidate = order.at((index + (next ? step : count - step)) % count);
        if (candidate != current && TabStops::isStop(candidate)) {
            TabStops::focus(candidate, next);
            return true;
        }
    }
    // Only the current widget is left as a stop, so Qt's default chain decides.
    return QWidget::focusNextPrevChild(next);
}

void MainView::placeToolbarInHostWindow()
{
    // Runs once per view. Outside a QMainWindow the toolbar stays hidden, and a later show tries
    // again.
    if (m_toolbarPlaced)
        return;
    auto *window = qobject_cast<QMainWindow *>(this->window());
    if (!window)
        return;
    auto *bar = new QToolBar(window);
    bar->setObjectName(QStringLiteral("mainViewToolbar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    // The fixed, non-floating bar holds MainViewToolbar, which is shown only once it is placed
    // there.
    bar->addWidget(m_toolbar);
    m_toolbar->show();
    window->addToolBar(Qt::TopToolBarArea, bar);
    m_toolbarPlaced = true;
}
