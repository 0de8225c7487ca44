#pragma once

#include <QList>
#include <QString>

// The four choices that shape what the main view shows: the domain (which aspect of every
// repository is judged), the filter, the sort order and the card layout. Plain values, never
// stored or parsed; each main view starts from the initial values below.
//
// They are grouped in this namespace rather than nested in the MainView widget so that the
// filtering, sorting and status-bar logic can use them without depending on any widget.
namespace MainViewModes {

// In toolbar segment order.
enum class DomainMode { Git, Issues, Dependencies, Combined };
// In toolbar segment order.
enum class FilterMode { All, Dirty };
// In declaration order; the Sort menu shows only availableSortModes().
enum class SortMode { Name, CleanFirst, DirtyFirst, IssuePriority, MostIssues, RecentlyUpdated };
enum class ViewMode { List, Columns };

inline constexpr DomainMode initialDomainMode = DomainMode::Git;
inline constexpr FilterMode initialFilterMode = FilterMode::Dirty;
inline constexpr SortMode initialSortMode = SortMode::DirtyFirst;
inline constexpr ViewMode initialViewMode = ViewMode::Columns;

QList<DomainMode> allDomainModes();
QList<FilterMode> allFilterModes();
QList<SortMode> allSortModes();

// The raw values. For the domain, filter and sort modes the raw value is also the label the
// toolbar shows ("Git", "Issues", "Deps", "Combined"; "All", "Needs"; "Name", "Clean First", ...).
// The view mode's raw values ("list", "columns") are identifiers only.
QString rawValue(DomainMode mode);
QString rawValue(FilterMode mode);
QString rawValue(SortMode mode);
QString rawValue(ViewMode mode);

// The label the user sees; the same as rawValue().
QString label(DomainMode mode);
QString label(FilterMode mode);
QString label(SortMode mode);

// The symbol shown beside a sort mode in the Sort menu ("textformat.abc", "checkmark.circle", ...).
QString symbolName(SortMode mode);

// The layout toggle names the layout a click switches to, not the current one.
// List: "Columns", "rectangle.split.3x1", "Switch to column view".
// Columns: "Masonry", "list.bullet", "Switch to list view".
QString viewSwitchTitle(ViewMode current);
QString viewSwitchSymbolName(ViewMode current);
QString viewSwitchHelp(ViewMode current);
// The layout the toggle switches to.
ViewMode toggled(ViewMode current);

// The sort modes a domain offers, in menu order: the issue orders and Name for the issues
// domain, Name, Clean First and Dirty First for every other domain.
QList<SortMode> availableSortModes(DomainMode domain);

// The order actually applied: the stored choice when the domain offers it, otherwise Issue
// Priority in the issues domain and Dirty First elsewhere. The stored choice is never changed,
// so it comes back when a domain that offers it is chosen again.
SortMode effectiveSortMode(DomainMode domain, SortMode stored);

} // namespace MainViewModes
