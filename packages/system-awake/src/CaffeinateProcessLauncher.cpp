/*
 * Launches a real child process. The stored CommandLine function turns assertion flags and the
 * bound id into arguments, and ProcessCaffeinateProcess::launch starts the executable with them,
 * writing any launch error into the result.
 */
#include "CaffeinateProcessLauncher.h"

#include "CaffeinateCommandLine.h"
#include "ProcessCaffeinateProcess.h"

CaffeinateProcessLauncher::CaffeinateProcessLauncher(const QString &executable, CommandLine commandLine)
    : m_executable(executable)
    , m_commandLine(std::move(commandLine))
{ }

CaffeinateProcessLauncher CaffeinateProcessLauncher::systemdInhibit()
{
    return CaffeinateProcessLauncher(CaffeinateCommandLine::systemdInhibitExecutable(),
                                     &CaffeinateCommandLine::systemdInhibitArguments);
}

CaffeinateLaunchResult CaffeinateProcessLauncher::start(const QStringList &arguments,
                                                        std::optional<qint32> boundToProcessID)
{
    CaffeinateLaunchResult result;
    // An empty CommandLine passes the flags through unchanged as the arguments.
    const QStringList commandLine = m_commandLine ? m_commandLine(arguments, boundToProcessID) : arguments;
    result.process = ProcessCaffeinateProcess::launch(m_executable, commandLine, &result.errorMessage);
    return result;
}
