#pragma once

#include "models/GitRepository.h"
#include "views/card/RepositoryCardActions.h"
#include "views/main/MainViewModes.h"
#include "views/main/MasonryPlacement.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class MasonryLayout;
class QLabel;
class QScrollArea;
class QTimer;
class RepositoryScanner;

// The repositories area of the main view: one card per repository, in the given order,
// either packed by MasonryLayout in a vertical scroll area (list mode) or as one vertically
// scrolling column per repository side by side in a horizontal scroll area (column mode).
//
// Cards are kept per repository path. A new list reorders the existing cards, creates cards
// only for new paths, drops the cards of vanished paths, and hands a card its new snapshot
// only when the snapshot changed; a card keeps its own state for as long as its path stays
// listed. Switching the mode creates all cards anew. Column mode builds a column only when it
// comes near the visible part of the row, and keeps it from then on. List mode creates every
// card, and has the factory materialise a card only when it comes near the visible part of the
// list (first layout, scrolling, resizing), a few per event-loop turn, keeping the topmost
// visible card in place while cards above it change height.
class RepositoryList : public QWidget
{
    Q_OBJECT

public:
    using ViewMode = MainViewModes::ViewMode;

    // How cards are made; the list owns what `create` returns.
    struct CardFactory
    {
        // Builds the card for `repository` in the given mode as a child of `parent`. `actions`
        // are the scanner's five operations for the repository (RepositoryCardActions::
        // forRepository), all present.
        std::function<QWidget *(const GitRepository &repository, ViewMode mode,
                                const RepositoryCardActions &actions, QWidget *parent)>
            create;
        // Gives an existing card a changed snapshot of its repository (same path).
        std::function<void(QWidget *card, const GitRepository &repository)> update;
        // Optional, list mode: builds what a card made by `create` left for later (its details),
        // once the card comes near the visible part of the list. Cards far from it are never
        // asked, so `create` can leave their costly parts out. Returns whether it built anything;
        // a card near the visible part is asked again on later passes and then builds nothing.
        std::function<bool(QWidget *card)> materialize;
    };

    // List mode: how far beyond the visible part, in viewport heights, cards are materialised,
    // and how many at most on one turn of the event loop.
    static constexpr double materializeReach = 1.0;
    static constexpr int materializeBatch = 6;

    // What the area shows besides the cards.
    struct Status
    {
        // A full scan runs: list mode shows the activity pill.
        bool isScanning = false;
        // A scan runs and has published no repository yet: the empty list says it is
        // scanning instead of showing the no-results message.
        bool awaitsFirstResults = false;
        // Some configured repositories have not been read yet: the progress line takes the place
        // of the no-results message (and of the scanning one), and the pill shows the counts.
        bool showsReadProgress = false;
        int readCount = 0;
        int readTotalCount = 0;
        // Dependency details are shown and a dependency scan runs: the pill adds its counts,
        // and the progress line takes the place of the no-results message.
        bool showsDependencyProgress = false;
        int dependencyCompletedCount = 0;
        int dependencyTotalCount = 0;
        // The issues domain while some repositories wait for their first issue fetch: the
        // progress line takes the place of the no-results message.
        bool showsIssueFetchProgress = false;
        int issueFetchedCount = 0;
        int issueFetchTotalCount = 0;
        // Shown when the list is empty (noResultsMessage() of the domain).
        QString noResultsMessage;
        // The green check beside that message: not when a search found nothing or there is
        // nothing to list.
        bool noResultsIsGood = true;
        // The domain's data is switched off: a neutral mark beside the message, never the check.
        bool noResultsIsSwitchedOff = false;

        bool operator==(const Status &) const = default;
    };

    // The column layout gives every column at least this width.
    static constexpr int minimumColumnWidth = 480;

    RepositoryList(RepositoryScanner *scanner, CardFactory factory,
                   ViewMode viewMode = MainViewModes::initialViewMode, QWidget *parent = nullptr);
    ~RepositoryList() override;

    // The list layout's packing: at most 2 columns of at least 760, 8 apart.
    static MasonryPlacement::Configuration masonryConfiguration();
    // "No repos found", "No repos with open issues or PRs found", ...
    static QString noResultsMessage(MainViewModes::DomainMode domainMode);
    // What the list says when it is empty, given what hid the `repositoryCount` repositories: a
    // search whose `hiddenMatchCount` matches the Needs filter hides ("The Needs filter hides the
    // repository matching 'xyz'" and how to show it), a search that matched none ("No repository
    // matches 'xyz'"), the Needs filter over a domain where every one is in order ("All 5
    // repositories are in order"), or, with none at all, "No repos found" and where to add some.
    // Otherwise the domain's text above. None claims order while the state of some repositories
    // is unknown or some configured repository has not been read yet: the domain's text then says
    // how many could not be checked, how many are still being checked and how many are not read.
    // With issues switched off the issues domain says so and where to switch them on
    // (issuesSwitchedOffMessage()), and the combined domain's text adds that they are off.
    static QString noResultsMessage(MainViewModes::DomainMode domainMode,
                                    MainViewModes::FilterMode filterMode, const QString &searchText,
                                    qsizetype repositoryCount, qsizetype hiddenMatchCount = 0,
                                    qsizetype couldNotBeCheckedCount = 0, qsizetype notYetCheckedCount = 0,
                                    qsizetype notYetReadCount = 0, bool issuesSwitchedOff = false);
    // "Issues are switched off" and the settings switch that turns them on.
    static QString issuesSwitchedOffMessage();
    // "Reading repositories… (23/300)"; a total below 1 counts as 1.
    static QString readProgressText(int readCount, int totalCount);
    // "Reading 23/300"; a total below 1 counts as 1.
    static QString readPillText(int readCount, int totalCount);
    // "Fetching issues and pull requests… (3/12)"; a total below 1 counts as 1.
    static QString issueFetchProgressText(int fetchedCount, int totalCount);
    // "Scanning repositories…".
    static QString scanningMessage();
    // "Checking dependencies… (3/12)"; a total below 1 counts as 1.
    static QString dependencyProgressText(int completedCount, int totalCount);
    // "Deps 3/12"; a total below 1 counts as 1.
    static QString dependencyPillText(int completedCount, int totalCount);
    // Column mode: the width W shared equally by `count` columns, but at least 480 each.
    static double columnWidthFor(double availableWidth, qsizetype count);
    // Column mode: the row is at least as wide as the area and 480 per column.
    static double rowWidthFor(double availableWidth, qsizetype count);

    // The repositories to show, in order (one card per distinct path; later repeats of a path
    // are ignored).
    void setRepositories(const QList<GitRepository> &ordered);
    const QList<GitRepository> &repositories() const { return m_repositories; }

    ViewMode viewMode() const { return m_viewMode; }
    void setViewMode(ViewMode viewMode);

    const Status &status() const { return m_status; }
    void setStatus(const Status &status);

    // The card of a listed path; null when the path is not listed or its column has not been
    // built yet.
    QWidget *card(const QString &path) const;
    // The built cards in display order.
    QList<QWidget *> cards() const;
    // Hands every built card its current snapshot again, for inputs that live outside the
    // snapshot (domain, progress flags, settings).
    void refreshCards();

    // Column mode: scrolls the row back so the first column sits at the leading edge, on the
    // next turn of the event loop. Nothing happens without repositories or in list mode.
    void scrollColumnsToLeadingEdge();

    // The scroll area of the current mode: vertical in list mode, horizontal in column mode.
    QScrollArea *scrollArea() const;
    // Column mode: the vertical scroll area that holds a path's card, when built.
    QScrollArea *column(const QString &path) const;
    // List mode: the layout that packs the cards.
    MasonryLayout *masonry() const { return m_masonry; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Entry
    {
        GitRepository repository;
        QPointer<QWidget> card;
        QPointer<QScrollArea> column;
    };

    void buildArea();
    void destroyArea();
    void buildListArea();
    void buildColumnArea();
    QWidget *createCard(Entry &entry, QWidget *parent);
    void syncListCards();
    void scheduleMaterialize();
    void materializeNearViewport();
    void settleListLayout();
    void layoutColumns();
    void buildColumn(Entry &entry);
    void updateMessages();
    void updateActivityPill();
    void placeActivityPill();

    QPointer<RepositoryScanner> m_scanner;
    CardFactory m_factory;
    ViewMode m_viewMode;
    Status m_status;

    QList<GitRepository> m_repositories;
    QHash<QString, Entry> m_entries;
    QHash<QString, qsizetype> m_indexOfPath;

    // The area of the current mode, rebuilt on every mode switch.
    QWidget *m_area = nullptr;
    // List mode.
    QScrollArea *m_listScroll = nullptr;
    QWidget *m_masonryHost = nullptr;
    MasonryLayout *m_masonry = nullptr;
    QTimer *m_materializeTimer = nullptr;
    QWidget *m_listMessage = nullptr;
    QWidget *m_listSpinner = nullptr;
    QLabel *m_listMessageLabel = nullptr;
    // Column mode.
    QScrollArea *m_columnScroll = nullptr;
    QWidget *m_columnStrip = nullptr;
    QWidget *m_columnMessage = nullptr;
    QWidget *m_columnSpinner = nullptr;
    QLabel *m_columnCheckmark = nullptr;
    QLabel *m_columnOffMark = nullptr;
    QLabel *m_columnMessageLabel = nullptr;
    bool m_inColumnLayout = false;
    bool m_columnLayoutPending = false;
    // The pill over the list mode's scroll area.
    QWidget *m_activityPill = nullptr;
    QLabel *m_activityLabel = nullptr;
};
