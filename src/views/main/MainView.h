#pragma once

#include "models/GitRepository.h"
#include "views/card/RepositoryCardOptions.h"
#include "views/main/MainViewModes.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <chrono>
#include <functional>

class CaffeinateController;
class MainViewToolbar;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QTimer;
class RepoRootChrome;
struct RepositoryCardActions;
class RepositoryList;
class RepositoryScanner;
class RepositorySection;
class RunnerMonitor;
class StatusBar;

// The content of the main window and of the tray popover: the toolbar row, the runner panel
// (while runner monitoring is on), the repositories (an empty state, or the list of cards in
// list or column form) and the status bar.
//
// It owns the user's choices (domain, filter, sort order, layout, search text, list-mode
// expansion, runner focus), shows the scanner's repositories filtered and sorted by them, and
// hands the visible paths to the scanner whenever they change so that their issues are scanned
// first. The search text takes effect 200 ms after the last keystroke. Nothing is saved; each
// instance starts from the initial choices. Main thread only.
class MainView : public QWidget
{
    Q_OBJECT

public:
    using DomainMode = MainViewModes::DomainMode;
    using FilterMode = MainViewModes::FilterMode;
    using SortMode = MainViewModes::SortMode;
    using ViewMode = MainViewModes::ViewMode;

    // Builds the runner panel: `focus` picks the focus mode (runner table, no height cap) over
    // the summary strip; the panel calls `onOpenFocus` / `onCloseFocus` from its header. A panel
    // with an invokable setFocusMode(bool) is told of later switches; any other is built anew.
    using RunnerPanelFactory
        = std::function<QWidget *(RunnerMonitor *monitor, bool focus, std::function<void()> onOpenFocus,
                                  std::function<void()> onCloseFocus, QWidget *parent)>;

    static constexpr std::chrono::milliseconds defaultSearchDebounce { 200 };

    // `embedToolbarInContent`: the toolbar row stands at the top of the content; otherwise it
    // is handed to the host window (a QMainWindow gets it as a tool bar when the view is shown).
    // `usesPopoverAppearance`: the popover's backdrop opacity, without configuring the host
    // window; otherwise the main window's. Any of the three objects may be null.
    MainView(RepositoryScanner *scanner, RunnerMonitor *runnerMonitor,
             CaffeinateController *caffeinateController, bool embedToolbarInContent,
             bool usesPopoverAppearance, QWidget *parent = nullptr);
    ~MainView() override;

    bool embedToolbarInContent() const { return m_embedToolbarInContent; }
    bool usesPopoverAppearance() const { return m_usesPopoverAppearance; }

    // The runner panel of every main view built afterwards; none (the default) shows no panel.
    static void setRunnerPanelFactory(RunnerPanelFactory factory);

    // The user's choices. The setters do what the matching toolbar control does.
    DomainMode domainMode() const { return m_domainMode; }
    void setDomainMode(DomainMode domainMode);
    FilterMode filterMode() const { return m_filterMode; }
    void setFilterMode(FilterMode filterMode);
    SortMode sortMode() const { return m_sortMode; }
    void setSortMode(SortMode sortMode);
    SortMode effectiveSortMode() const;
    ViewMode viewMode() const { return m_viewMode; }
    void setViewMode(ViewMode viewMode);
    // The field's text, at every keystroke; the debounced text follows after the delay.
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    QString debouncedSearchText() const { return m_debouncedSearchText; }
    std::chrono::milliseconds searchDebounce() const;
    void setSearchDebounce(std::chrono::milliseconds delay);
    bool showRunnerFocus() const { return m_showRunnerFocus; }
    void setShowRunnerFocus(bool focus);
    // List-mode expansion set by the user, per repository path.
    const QHash<QString, bool> &expandState() const { return m_expandState; }
    // A new value makes the column layout scroll back to its first column.
    QUuid splitViewResetToken() const { return m_splitViewResetToken; }

    // Derived from the choices and the scanner.
    QList<GitRepository> filteredRepos() const;
    // The paths shown after the last evaluation, in order.
    const QStringList &visibleRepoPaths() const { return m_visibleRepoPaths; }
    bool showGitDetails() const;
    bool showIssuesOnly() const;
    // The issues domain while issues are switched off: nothing to list, and it says so.
    bool issuesSwitchedOffInDomain() const;
    bool showDependencyDetails() const;
    // What every card gets in `mode`.
    RepositoryCardOptions cardOptions(ViewMode mode) const;

    // The toolbar actions.
    void requestScan();
    void toggleAwake();
    void openSettings();
    void equalizeColumns();

    // The parts, for the hosts and for tests.
    MainViewToolbar *toolbarControls() const { return m_toolbar; }
    QScrollArea *headerBar() const { return m_headerBar; }
    RepositoryList *repositoryList() const { return m_list; }
    QWidget *emptyState() const { return m_emptyState; }
    StatusBar *statusBar() const { return m_statusBar; }
    QWidget *runnerPanel() const { return m_runnerPanel; }
    RepoRootChrome *rootChrome() const { return m_rootChrome; }
    // The card of a listed path, when built.
    RepositorySection *card(const QString &path) const;
    // Whether the repositories area (empty state or list) is the one shown now.
    bool isEmptyStateShown() const;
    // What the empty state says when no repository could be listed, given how many paths are
    // configured: with none, that none are configured and where to add some; otherwise that none
    // of them can be read and where to check them.
    static QString emptyStateTitle(qsizetype configuredCount);
    static QString emptyStateHint(qsizetype configuredCount);

Q_SIGNALS:
    // The debounced search text took a new value.
    void debouncedSearchTextChanged(const QString &text);
    // The visible paths changed (after they were handed to the scanner).
    void visibleRepoPathsChanged(const QStringList &paths);
    void splitViewResetTokenChanged(const QUuid &token);

protected:
    void showEvent(QShowEvent *event) override;
    // Tab goes through the controls above the cards, the cards in their listed order (each card's
    // controls as they read), then the controls below.
    bool focusNextPrevChild(bool next) override;

private:
    QWidget *buildEmptyState();
    QWidget *createCard(const GitRepository &repository, ViewMode mode, const RepositoryCardActions &actions,
                        QWidget *parent);
    bool cardExpanded(const GitRepository &repository) const;
    enum class ColumnScroll { Reset, Keep };
    // Re-filters and re-sorts; true when a change of the visible paths reset the columns. Only
    // the user's own changes reset them (Reset); new scan results keep the scroll (Keep).
    bool evaluate(ColumnScroll columnScroll = ColumnScroll::Reset);
    void applyDebouncedSearch();
    void refreshCardInputs();
    void refreshCardProgress();
    void refreshStatus();
    void refreshRunnerPanel();
    void refreshChrome();
    void resetSplitView();
    void placeToolbarInHostWindow();

    QPointer<RepositoryScanner> m_scanner;
    QPointer<RunnerMonitor> m_runnerMonitor;
    QPointer<CaffeinateController> m_caffeinateController;
    bool m_embedToolbarInContent;
    bool m_usesPopoverAppearance;

    QString m_searchText;
    QString m_debouncedSearchText;
    QString m_pendingSearchText;
    DomainMode m_domainMode = MainViewModes::initialDomainMode;
    FilterMode m_filterMode = MainViewModes::initialFilterMode;
    SortMode m_sortMode = MainViewModes::initialSortMode;
    QHash<QString, bool> m_expandState;
    ViewMode m_viewMode = MainViewModes::initialViewMode;
    QUuid m_splitViewResetToken = QUuid::createUuid();
    bool m_showRunnerFocus = false;
    bool m_showRunnerMonitoring = false;
    QStringList m_visibleRepoPaths;

    QTimer *m_searchDebounce;
    RepoRootChrome *m_rootChrome = nullptr;
    QWidget *m_content = nullptr;
    MainViewToolbar *m_toolbar = nullptr;
    QScrollArea *m_headerBar = nullptr;
    QWidget *m_runnerSlot = nullptr;
    QWidget *m_runnerPanel = nullptr;
    bool m_runnerPanelFocus = false;
    QStackedWidget *m_repositoriesArea = nullptr;
    QWidget *m_emptyState = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyHint = nullptr;
    RepositoryList *m_list = nullptr;
    StatusBar *m_statusBar = nullptr;
    bool m_toolbarPlaced = false;
    bool m_initialFocusGiven = false;
};
