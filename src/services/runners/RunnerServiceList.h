#pragma once

#include "services/runners/RunnerCommands.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

// The self-hosted runner services of this computer and their main process ids, keyed by service
// label ("actions.runner.<owner>-<repo>.<runner>"). On Linux the services are systemd units,
// read with `systemctl show`; the macOS `launchctl list` reader is kept for its format.
class RunnerServiceList
{
public:
    using LabelToPid = QHash<QString, qint64>;

    // Whether systemd manages this system (/run/systemd/system exists).
    static bool systemdIsRunning();

    // Reads the running runner services. Without systemd the list is empty and no error is added;
    // a failing systemctl adds "systemctl show failed: <detail>" to `errors` and gives an empty
    // list. `systemdRunning` replaces the systemd check (for tests).
    static LabelToPid fetch(const RunnerCommands::Runner &runner, QStringList &errors,
                            const std::function<bool()> &systemdRunning = &systemdIsRunning);

    // The command line of fetch(), after the executable.
    static QStringList systemctlArguments();

    // `systemctl show --property=Id,MainPID` output: blocks of "Key=value" lines separated by
    // blank lines. A block whose Id, without ".service", starts with "actions.runner." and whose
    // MainPID is a positive integer gives label -> pid; MainPID=0 (not running) gives nothing.
    static LabelToPid parseSystemctlShow(const QString &output);

    // `launchctl list` output: "PID Status Label" columns. Lines with fewer than three columns,
    // labels not starting with "actions.runner." and process ids that are not integers ("-" for a
    // job that is not running) are skipped; a later line for the same label wins.
    static LabelToPid parseLaunchctlList(const QString &output);
};
