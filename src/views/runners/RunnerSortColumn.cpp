/*
 * Maps each RunnerSortColumn to its stable key, its header title, its fixed width and its
 * alignment, each through a switch over the enum. all() gives the left-to-right order, which both
 * the sort headers and the row cells follow. Width 0 marks the runner column, which takes the
 * space the others leave.
 */
#include "views/runners/RunnerSortColumn.h"

namespace RunnerSortColumns {

// Both the header buttons and the row cells are laid out in this order. RunnerStatusPanelRows
// finds a column's header by its index here, so the order must match the order in which they are
// built.
QList<RunnerSortColumn> all()
{
    return { RunnerSortColumn::Runner, RunnerSortColumn::Location, RunnerSortColumn::Role,
             RunnerSortColumn::Labels, RunnerSortColumn::Activity, RunnerSortColumn::State,
             RunnerSortColumn::Cpu,    RunnerSortColumn::Ram };
}

QString rawValue(RunnerSortColumn column)
{
    // The key becomes part of object names such as "sortHeader-cpu".
    switch (column) {
    case RunnerSortColumn::Runner:
        return QStringLiteral("runner");
    case RunnerSortColumn::Location:
        return QStringLiteral("location");
    case RunnerSortColumn::Role:
        return QStringLiteral("role");
    case RunnerSortColumn::Labels:
        return QStringLiteral("labels");
    case RunnerSortColumn::Activity:
        return QStringLiteral("activity");
    case RunnerSortColumn::State:
        return QStringLiteral("state");
    case RunnerSortColumn::Cpu:
        return QStringLiteral("cpu");
    case RunnerSortColumn::Ram:
        return QStringLiteral("ram");
    }
    // Reached only for a value outside the enumerators, which gets an empty key.
    return QString();
}

QString title(RunnerSortColumn column)
{
    switch (column) {
    case RunnerSortColumn::Runner:
        return QStringLiteral("Runner");
    case RunnerSortColumn::Location:
        return QStringLiteral("Location");
    case RunnerSortColumn::Role:
        return QStringLiteral("Role");
    case RunnerSortColumn::Labels:
        return QStringLiteral("Labels");
    case RunnerSortColumn::Activity:
        return QStringLiteral("Activity");
    case RunnerSortColumn::State:
        return QStringLiteral("State");
    case RunnerSortColumn::Cpu:
        return QStringLiteral("CPU");
    case RunnerSortColumn::Ram:
        return QStringLiteral("RAM");
    }
    return QString();
}

int width(RunnerSortColumn column)
{
    switch (column) {
    case RunnerSortColumn::Runner:
        // 0 means no fixed width: frameColumn gives this column a minimum width and lets it expand
        // instead.
        return 0;
    case RunnerSortColumn::Location:
        return 120;
    case RunnerSortColumn::Role:
        return 90;
    case RunnerSortColumn::Labels:
        return 280;
    case RunnerSortColumn::Activity:
        return 300;
    case RunnerSortColumn::State:
        return 118;
    case RunnerSortColumn::Cpu:
        return 64;
    case RunnerSortColumn::Ram:
        return 80;
    }
    return 0;
}

Qt::Alignment alignment(RunnerSortColumn column)
{
    // Only CPU and RAM are right-aligned; every column is centred vertically.
    const bool trailing = column == RunnerSortColumn::Cpu || column == RunnerSortColumn::Ram;
    return (trailing ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

} // namespace RunnerSortColumns
