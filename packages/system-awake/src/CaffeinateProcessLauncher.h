#pragma once

#include "CaffeinateLaunching.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Launches an executable as a real child process, with arguments built from the assertion flags
// and the bound process id.
class CaffeinateProcessLauncher final : public CaffeinateLaunching
{
public:
    using CommandLine
        = std::function<QStringList(const QStringList &flags, std::optional<qint32> boundToProcessID)>;

    CaffeinateProcessLauncher(const QString &executable, CommandLine commandLine);

    // The launcher of this system: /usr/bin/systemd-inhibit holding an idle/sleep inhibitor.
    static CaffeinateProcessLauncher systemdInhibit();

    QString executable() const { return m_executable; }

    CaffeinateLaunchResult start(const QStringList &arguments,
                                 std::optional<qint32> boundToProcessID) override;

private:
    QString m_executable;
    CommandLine m_commandLine;
};
