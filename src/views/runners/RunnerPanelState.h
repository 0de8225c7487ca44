#pragma once

#include "views/runners/RunnerSortColumn.h"

#include <QSet>
#include <QString>

// The runner panel's own choices: how the table is sorted and which runners the filter chips
// let through. It starts sorted by runner name, ascending, with no filter, and is never saved.
struct RunnerPanelState
{
    RunnerSortColumn sortColumn = RunnerSortColumn::Runner;
    bool sortAscending = true;
    // Host group ids; several selected hosts widen the filter.
    QSet<QString> selectedHostIDs;
    bool showBusyOnly = false;
    bool showOfflineOnly = false;
    bool showDeployOnly = false;

    bool filtersActive() const;
    // A click on a column header: the current column flips its direction, another column
    // becomes current and starts ascending.
    void clickHeader(RunnerSortColumn column);
    // A click on a host chip: selects the host, or deselects it.
    void toggleHost(const QString &hostID);
    // Drops every filter; the sort stays.
    void clearFilters();

    friend bool operator==(const RunnerPanelState &, const RunnerPanelState &) = default;
};
