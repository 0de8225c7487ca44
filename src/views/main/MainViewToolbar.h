#pragma once

#include "views/main/MainViewModes.h"

#include <QWidget>

class QScrollArea;
class SortMenu;
class ToolbarPillButton;
class ToolbarSearchField;
class ToolbarSegmentedControl;

// The main view's controls, left to right: the view switch and Equalize; the Sort menu and Scan;
// Awake and Settings; the "Filter" caption with the filter and domain pickers; and the search
// field. They stand in one row where the available width holds it; otherwise the filter group
// and the search field (narrowed to what is left, down to a minimum) move to a second row, so
// that every control stays in reach on a laptop screen. It shows what the main view tells it and
// reports what the user does; it keeps no choice of its own. Main thread only.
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
    // The search field's width in one row, and the least it narrows to on the second row.
    static constexpr int searchFieldWidth = 270;
    static constexpr int minimumSearchFieldWidth = 160;

    explicit MainViewToolbar(QWidget *parent = nullptr);

    // The state shown. The Sort menu lists the domain's orders and puts its checkmark on the
    // order in effect for the stored `sortMode`.
    void setViewMode(ViewMode viewMode);
    void setDomainMode(DomainMode domainMode);
    void setFilterMode(FilterMode filterMode);
    void setSortMode(SortMode sortMode);
    // `failure`: the sentence that says keep-awake failed and why (tool text), for the tooltip.
    void setAwakeActive(bool active, const QString &failure = QString());
    void setSearchText(const QString &text);

    // The width the controls may take; unlimited (one row) by default. The toolbar then takes the
    // size of its arrangement, which may still be wider when even two rows do not fit.
    void setAvailableWidth(int width);
    int availableWidth() const { return m_availableWidth; }
    // The width of the whole row in one line.
    int singleRowWidth() const;
    // 1, or 2 when the available width cannot hold the single row and the filter group and the
    // search field stand on a second row.
    int rowCount() const;

    // The toolbar inside an in-content header bar: a horizontal scroll area, the controls padded
    // 12 left and right and 8 top and bottom (46 high for one row, taller for two), on the bar
    // material (QuorvaneAppearance::barMaterial). It hands the toolbar its width, and shows a
    // horizontal scroll bar only when even two rows are wider than the bar; a vertical wheel over
    // it then scrolls the row sideways. Takes ownership of `toolbar`.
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

protected:
    bool event(QEvent *event) override;

private:
    void rebuildSortMenu();
    void arrange();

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
    // The four groups and the dividers before the last three.
    QList<QWidget *> m_groups;
    QList<QWidget *> m_dividers;
    int m_availableWidth;
};
