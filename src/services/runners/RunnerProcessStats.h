#pragma once

#include "services/runners/RunnerCommands.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// CPU and memory of the local runner services: one `ps -axo pid=,ppid=,%cpu=,rss=` read, summed
// over each service's process and everything beneath it.
class RunnerProcessStats
{
public:
    struct ProcessNode
    {
        qint64 parentPID = 0;
        double cpuPercent = 0;
        // Resident size in KiB, as ps reports it.
        double rssKB = 0;

        friend bool operator==(const ProcessNode &, const ProcessNode &) = default;
    };

    struct Usage
    {
        // Summed per-process percentages; above 100 on several cores.
        double cpuPercent = 0;
        double ramMB = 0;

        friend bool operator==(const Usage &, const Usage &) = default;
    };

    using ProcessTable = QHash<qint64, ProcessNode>;

    // Runs ps once (not at all without root ids). A failing ps adds "ps process scan failed:
    // <detail>" to `errors` and gives nothing.
    static QHash<qint64, Usage> fetch(const QList<qint64> &rootPIDs, const RunnerCommands::Runner &runner,
                                      QStringList &errors);

    // The ps command line after the executable.
    static QStringList psArguments();

    // Lines of "pid ppid %cpu rss"; lines with fewer than four columns or a column that does not
    // read as a number are skipped, and a later line for the same pid wins.
    static ProcessTable parseProcessTable(const QString &output);

    // Sums over each root's subtree; roots missing from the table get no entry. Ends on any table,
    // loops of parent ids included.
    static QHash<qint64, Usage> aggregate(const QList<qint64> &rootPIDs, const ProcessTable &table);
};
