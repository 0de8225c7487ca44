#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What one run of a command-line tool gave. The output fields are named standardOutput and
// standardError because stdout and stderr are macros of <cstdio>.
struct CommandResult
{
    // Exit status; the signal's number when a signal ended the child; -1 when it could not start.
    int terminationStatus = -1;
    // Decoded as UTF-8 (invalid bytes as replacement characters), line feeds and carriage returns
    // stripped from both ends; blanks kept. Only the first 16 MiB are kept, followed by a line
    // "[… N bytes cut]" when more came.
    QString standardOutput;
    // Decoded as UTF-8, all white space stripped from both ends. Capped like standardOutput,
    // at 1 MiB.
    QString standardError;
    // The child was still running when the time limit passed (it was then ended).
    bool timedOut = false;
    // "Failed to launch command: " + the reason, only when the child could not start.
    std::optional<QString> launchError;
};

// Where tools other than git are looked up, in order; also the PATH they run with.
QStringList toolSearchPath();

// The first candidate that is an executable file, else `fallback` (a bare name that runCommand
// looks up in its own PATH).
QString resolveExecutable(const QStringList &candidates, const QString &fallback);

// Runs any tool other than git in `cwd` with `args` and a fixed environment: HOME,
// PATH=/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin:~/.local/bin, LC_ALL=C,
// CI=true, COREPACK_ENABLE_NETWORK=0; nothing else is inherited. An `executable` without a slash
// is looked up in that PATH only, never in `cwd` or the application's working directory.
//
// After `timeout` seconds (at once when it is 0 or less) a still running child and everything it
// started get SIGTERM, then SIGKILL 0.05 s later if not gone; the output read until then is
// returned. Blocks the calling thread (at most timeout + 2.05 s); never call it on the main
// thread. Nothing is logged.
CommandResult runCommand(const QString &executable, const QStringList &args, const QString &cwd,
                         double timeout);

// Called on the running thread once the child has started, just before its time limit starts
// counting, so a test can hold the limit back until the child is set up. Set it only while no
// run is in progress; an empty function removes it.
void setLimitStartHookForTesting(std::function<void()> hook);
