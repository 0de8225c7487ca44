/*
 * Applies header and chip clicks to the panel's sort and filter choices; each method touches
 * either the sort fields or the filter fields, never both, so clearing filters keeps the sort.
 */
#include "views/runners/RunnerPanelState.h"

bool RunnerPanelState::filtersActive() const
{
    return showBusyOnly || showOfflineOnly || showDeployOnly || !selectedHostIDs.isEmpty();
}

void RunnerPanelState::clickHeader(RunnerSortColumn column)
{
    if (column == sortColumn) {
        sortAscending = !sortAscending;
        return;
    }
    sortColumn = column;
    sortAscending = true;
}

void RunnerPanelState::toggleHost(const QString &hostID)
{
    // QSet::remove() returns false when the id was absent, so a single call removes a selected
    // host or adds an unselected one.
    if (!selectedHostIDs.remove(hostID))
        selectedHostIDs.insert(hostID);
}

void RunnerPanelState::clearFilters()
{
    selectedHostIDs.clear();
    showBusyOnly = false;
    showOfflineOnly = false;
    showDeployOnly = false;
}
