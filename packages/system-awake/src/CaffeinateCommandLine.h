#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Command lines of the keep-awake tools. flags are assertion flags ("-d", "-i", "-m", "-s").
namespace CaffeinateCommandLine {

// macOS: /usr/bin/caffeinate [-w PID] FLAGS...
QString caffeinateExecutable();
QStringList caffeinateArguments(const QStringList &flags, std::optional<qint32> boundToProcessID);

// Linux: /usr/bin/systemd-inhibit holds a logind inhibitor for as long as the command it runs
// lives; that command waits for the bound process, so the inhibitor ends with it as "-w" does.
QString systemdInhibitExecutable();
QStringList systemdInhibitArguments(const QStringList &flags, std::optional<qint32> boundToProcessID);

// The --what value: "-i" and "-d" become idle, "-s" sleep; "-m" has no counterpart. When nothing
// maps, idle is held, as caffeinate does without assertion flags.
QString systemdInhibitWhat(const QStringList &flags);

// The command systemd-inhibit runs: tail waiting for the bound process, or forever without one.
QStringList boundWaitCommand(std::optional<qint32> boundToProcessID);

} // namespace CaffeinateCommandLine
