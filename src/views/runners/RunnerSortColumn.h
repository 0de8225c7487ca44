#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// The sortable columns of the runner table, left to right.
enum class RunnerSortColumn { Runner, Location, Role, Labels, Activity, State, Cpu, Ram };

namespace RunnerSortColumns {

// Every column, in table order.
QList<RunnerSortColumn> all();
// "runner", "location", ... "ram".
QString rawValue(RunnerSortColumn column);
// The header title: "Runner", "Location", "Role", "Labels", "Activity", "State", "CPU", "RAM".
QString title(RunnerSortColumn column);
// The fixed width of a column, shared by the header and every row; the runner column has none
// (it takes what the others leave) and gives 0.
int width(RunnerSortColumn column);
// CPU and RAM hug the trailing edge; the others the leading edge.
Qt::Alignment alignment(RunnerSortColumn column);

} // namespace RunnerSortColumns
