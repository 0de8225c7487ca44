/*
 * Gives the main view's four mode enums their lists, texts, symbol names and sort rules, as plain
 * functions with no state. The all*Modes lists fix the order in which the toolbar builds its
 * segments. The rawValue switches give each mode its text, which label() passes on unchanged. The
 * view-switch helpers describe the layout a toggle click leads to. availableSortModes() and
 * effectiveSortMode() decide which stored sort order is applied in a domain.
 */
#include "views/main/MainViewModes.h"

namespace MainViewModes {

QList<DomainMode> allDomainModes()
{
    // The toolbar turns each entry into a segment in this order and stores int(mode) as its value,
    // so this order is the order on screen.
    return { DomainMode::Git, DomainMode::Issues, DomainMode::Dependencies, DomainMode::Combined };
}

QList<FilterMode> allFilterModes()
{
    return { FilterMode::All, FilterMode::Dirty };
}

QList<SortMode> allSortModes()
{
    return { SortMode::Name,          SortMode::CleanFirst, SortMode::DirtyFirst,
             SortMode::IssuePriority, SortMode::MostIssues, SortMode::RecentlyUpdated };
}

QString rawValue(DomainMode mode)
{
    // Each switch names every enumerator, so control only passes the switch for a value outside
    // the enum, which Q_UNREACHABLE marks as impossible.
    switch (mode) {
    case DomainMode::Git:
        return QStringLiteral("Git");
    case DomainMode::Issues:
        return QStringLiteral("Issues");
    case DomainMode::Dependencies:
        return QStringLiteral("Deps");
    case DomainMode::Combined:
        return QStringLiteral("Combined");
    }
    Q_UNREACHABLE();
    return {};
}

QString rawValue(FilterMode mode)
{
    switch (mode) {
    case FilterMode::All:
        return QStringLiteral("All");
    case FilterMode::Dirty:
        return QStringLiteral("Needs");
    }
    Q_UNREACHABLE();
    return {};
}

QString rawValue(SortMode mode)
{
    switch (mode) {
    case SortMode::Name:
        return QStringLiteral("Name");
    case SortMode::CleanFirst:
        return QStringLiteral("Clean First");
    case SortMode::DirtyFirst:
        return QStringLiteral("Dirty First");
    case SortMode::IssuePriority:
        return QStringLiteral("Issue Priority");
    case SortMode::MostIssues:
        return QStringLiteral("Most Issues");
    case SortMode::RecentlyUpdated:
        return QStringLiteral("Recently Updated");
    }
    Q_UNREACHABLE();
    return {};
}

QString rawValue(ViewMode mode)
{
    switch (mode) {
    case ViewMode::List:
        return QStringLiteral("list");
    case ViewMode::Columns:
        return QStringLiteral("columns");
    }
    Q_UNREACHABLE();
    return {};
}

QString label(DomainMode mode)
{
    return rawValue(mode);
}

QString label(FilterMode mode)
{
    return rawValue(mode);
}

QString label(SortMode mode)
{
    return rawValue(mode);
}

QString symbolName(SortMode mode)
{
    switch (mode) {
    case SortMode::Name:
        return QStringLiteral("textformat.abc");
    case SortMode::CleanFirst:
        return QStringLiteral("checkmark.circle");
    case SortMode::DirtyFirst:
        return QStringLiteral("exclamationmark.triangle");
    case SortMode::IssuePriority:
        return QStringLiteral("exclamationmark.bubble");
    case SortMode::MostIssues:
        return QStringLiteral("number.circle");
    case SortMode::RecentlyUpdated:
        return QStringLiteral("clock");
    }
    Q_UNREACHABLE();
    return {};
}

QString viewSwitchTitle(ViewMode current)
{
    // Takes the layout shown now and answers for the other one; any value but List counts as
    // Columns.
    return current == ViewMode::List ? QStringLiteral("Columns") : QStringLiteral("Masonry");
}

QString viewSwitchSymbolName(ViewMode current)
{
    return current == ViewMode::List ? QStringLiteral("rectangle.split.3x1") : QStringLiteral("list.bullet");
}

QString viewSwitchHelp(ViewMode current)
{
    return current == ViewMode::List ? QStringLiteral("Switch to column view")
                                     : QStringLiteral("Switch to list view");
}

ViewMode toggled(ViewMode current)
{
    return current == ViewMode::List ? ViewMode::Columns : ViewMode::List;
}

QList<SortMode> availableSortModes(DomainMode domain)
{
    if (domain == DomainMode::Issues)
        return { SortMode::IssuePriority, SortMode::MostIssues, SortMode::RecentlyUpdated, SortMode::Name };
    return { SortMode::Name, SortMode::CleanFirst, SortMode::DirtyFirst };
}

SortMode effectiveSortMode(DomainMode domain, SortMode stored)
{
    // Worked case: domain Git with stored IssuePriority is not in {Name, CleanFirst, DirtyFirst},
    // so DirtyFirst is applied. Choosing Issues again finds IssuePriority offered and applies it.
    // Stored DirtyFirst in Issues gives IssuePriority.
    if (availableSortModes(domain).contains(stored))
        return stored;
    return domain == DomainMode::Issues ? SortMode::IssuePriority : SortMode::DirtyFirst;
}

} // namespace MainViewModes
