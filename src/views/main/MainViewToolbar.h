#pragma once

#include "views/main/MainViewModes.h"

#include <QWidget>

class QScrollArea;
class SortMenu;
class ToolbarPillButton;
class ToolbarSearchField;
class ToolbarSegmentedControl;

// The main view's single row of controls, left to right: the view switch and Equalize; the
// Sort menu and Scan; Awake and Settings; the "Filter" caption with the filter and domain
// pickers; and the search field. It shows what the main view tells it and reports what the
// user does; it keeps no choice of its own. Main thread only.
class MainViewToolbar : public QWidget
{
    Q_OBJECT

public:
    using DomainMode = MainViewModes::DomainMode;
    using FilterMode = MainViewModes::FilterMode;
    using SortMode = MainViewModes::SortMode;
    using ViewMode = MainViewModes::ViewMode;

    // The width the main window and the popover open with where the screen allows: the whole
    // row fits inside it.
    static constexpr int defaultWindowWidth = 1480;

    explicit MainViewToolbar(QWidget *parent = nullptr);

    // The state shown. The Sort menu lists the domain's orders and puts its checkmark on the
    // order in effect for the stored `sortMode`.
    void setViewMode(ViewMode viewMode);
    void setDomainMode(DomainMode domainMode);
    void setFilterMode(FilterMode filterMode);
    void setSortMode(SortMode sortMode);
    // `failure`: why keep-awake could not be kept on (tool text), shown in the tooltip.
    void setAwakeActive(bool active, const QString &failure = QString());
    void setSearchText(const QString &text);

    // The row inside an in-content header bar: a horizontal scroll area 46 high without scroll
    // bars, the row padded 12 left and right and 8 top and bottom, on the bar material
    // (QuorvaneAppearance::barMaterial). A vertical wheel over it scrolls the row sideways.
    // Takes ownership of `toolbar`.
    static QScrollArea *makeHeaderBar(MainViewToolbar *toolbar, QWidget *parent = nullptr);

    ToolbarPillButton *viewSwitchButton() const { return m_viewSwitch; }
    ToolbarPillButton *equalizeButton() const { return m_equalize; }
    ToolbarPillButton *sortButton() const { return m_sort; }
    SortMenu *sortMenu() const { return m_sortMenu; }
    ToolbarPillButton *scanButton() const { return m_scan; }
    ToolbarPillButton *awakeButton() const { return m_awake; }
    ToolbarPillButton *settingsButton() const { return m_settings; }
    ToolbarSegmentedControl *filterControl() const { return m_filter; }
    ToolbarSegmentedControl *domainControl() const { return m_domain; }
    ToolbarSearchField *searchField() const { return m_search; }

Q_SIGNALS:
    void viewSwitchClicked();
    void equalizeClicked();
    void sortModeChosen(MainViewModes::SortMode sortMode);
    void scanClicked();
    void awakeClicked();
    void settingsClicked();
    void filterModeChosen(MainViewModes::FilterMode filterMode);
    void domainModeChosen(MainViewModes::DomainMode domainMode);
    void searchTextEdited(const QString &text);

private:
    void rebuildSortMenu();

    DomainMode m_domainMode = MainViewModes::initialDomainMode;
    SortMode m_sortMode = MainViewModes::initialSortMode;

    ToolbarPillButton *m_viewSwitch;
    ToolbarPillButton *m_equalize;
    ToolbarPillButton *m_sort;
    SortMenu *m_sortMenu;
    ToolbarPillButton *m_scan;
    ToolbarPillButton *m_awake;
    ToolbarPillButton *m_settings;
    ToolbarSegmentedControl *m_filter;
    ToolbarSegmentedControl *m_domain;
    ToolbarSearchField *m_search;
};
