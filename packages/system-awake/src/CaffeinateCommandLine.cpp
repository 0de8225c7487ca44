/*
 * Builds the argument lists for caffeinate and systemd-inhibit from assertion flags and an
 * optional process id. caffeinate takes the id directly as -w. systemd-inhibit instead runs a tail
 * that waits on that process, and it derives its --what value from the flags.
 */
#include "CaffeinateCommandLine.h"

namespace CaffeinateCommandLine {

QString caffeinateExecutable()
{
    return QStringLiteral("/usr/bin/caffeinate");
}

QStringList caffeinateArguments(const QStringList &flags, std::optional<qint32> boundToProcessID)
{
    QStringList arguments;
    // With id 1234 and flags "-i", "-s", the result is "-w", "1234", "-i", "-s"; the -w pair
    // always precedes the flags.
    if (boundToProcessID)
        arguments << QStringLiteral("-w") << QString::number(*boundToProcessID);
    arguments << flags;
    return arguments;
}

QString systemdInhibitExecutable()
{
    return QStringLiteral("/usr/bin/systemd-inhibit");
}

QString systemdInhibitWhat(const QStringList &flags)
{
    // For "-i", "-m", "-s", both idle and sleep are true, giving "idle:sleep"; "-m" alone matches
    // neither and falls through to "idle".
    const bool idle = flags.contains(QStringLiteral("-i")) || flags.contains(QStringLiteral("-d"));
    const bool sleep = flags.contains(QStringLiteral("-s"));
    if (idle && sleep)
        return QStringLiteral("idle:sleep");
    if (sleep)
        return QStringLiteral("sleep");
    return QStringLiteral("idle");
}

QStringList boundWaitCommand(std::optional<qint32> boundToProcessID)
{
    QStringList command { QStringLiteral("/usr/bin/tail") };
    // tail --pid exits once that process ends; without an id, tail -f /dev/null never ends by
    // itself.
    if (boundToProcessID)
        command << QStringLiteral("--pid=") + QString::number(*boundToProcessID);
    command << QStringLiteral("-f") << QStringLiteral("/dev/null");
    return command;
}

QStringList systemdInhibitArguments(const QStringList &flags, std::optional<qint32> boundToProcessID)
{
    QStringList arguments {
        QStringLiteral("--what=") + systemdInhibitWhat(flags),
        QStringLiteral("--mode=block"),
        QStringLiteral("--who=Quorvane"),
        QStringLiteral("--why=Keep Computer Awake is on"),
    };
    // The wait command comes after every option, so systemd-inhibit takes it as the command to
    // run.
    arguments << boundWaitCommand(boundToProcessID);
    return arguments;
}

} // namespace CaffeinateCommandLine
