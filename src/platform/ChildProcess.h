#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <sys/types.h>

// One child process on vfork and exec, driven entirely from the calling thread.
//
// The child gets exactly the given arguments and environment (nothing is inherited), standard
// input from /dev/null, standard output and standard error on two pipes, default signal
// dispositions with an empty signal mask, and a process group of its own so that signals reach
// whatever it starts as well. The kernel sends it SIGTERM when the thread that started it ends,
// so a killed application leaves no child running; start and wait on the same thread. What the
// child started in its group is ended by ChildProcessGuard then. Both
// pipes are drained from the launch on, inside every wait, so a chatty child never blocks on a
// full pipe. Exit is seen through a pidfd polled together with the pipes (a short waitid poll
// where pidfds are unavailable); every wait ends at a deadline on the steady clock.
//
// The exited child is reaped only when the object is destroyed: until then its process id, and
// so its process group id, cannot be reused, which keeps signalling the group safe. Destroying
// an object whose child still runs kills the group and reaps the child (in the background if it
// does not die at once), so no zombie is left behind. Every group is registered with
// ChildProcessGroups while its child lives, and no child starts once that has shut down.
//
// What is kept of each stream is capped (the head is kept, the rest is read and counted), so a
// child that writes without end costs neither memory nor a blocked pipe.
class ChildProcess
{
public:
    using Clock = std::chrono::steady_clock;

    ChildProcess() = default;
    ~ChildProcess();

    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Big enough for git's listings of a large repository.
    static constexpr qsizetype DefaultStandardOutputLimit = 16 * 1024 * 1024;
    // Error text is read by people and written to the log.
    static constexpr qsizetype DefaultStandardErrorLimit = 1024 * 1024;

    // How many bytes of each stream are kept; call before start().
    void setCaptureLimits(qsizetype standardOutputLimit, qsizetype standardErrorLimit);

    // Launches `program` with `arguments` (argv[0] is `program` as given) and `environment`
    // ("NAME=value" entries). A program without a slash is looked up only in the directories of
    // `searchPath`, never relative to the working directory. An empty `workingDirectory` keeps
    // the caller's. Returns false, with errorString() set, when the child cannot be started.
    bool start(const QString &program, const QStringList &arguments, const QStringList &environment,
               const QStringList &searchPath = {}, const QString &workingDirectory = {});
    // The same with arguments as bytes, handed to the program unchanged: for file names that are
    // not valid UTF-8, which a QString cannot carry.
    bool startWithRawArguments(const QString &program, const QList<QByteArray> &arguments,
                               const QStringList &environment, const QStringList &searchPath = {},
                               const QString &workingDirectory = {});

    // The description of the error that made start() fail (strerror text).
    QString errorString() const { return m_error; }

    // Drains both pipes until the child has exited or `deadline` passes; true once it has exited.
    bool waitForExit(Clock::time_point deadline);

    // Drains both pipes until the child has exited and both pipes reached end of file, or
    // `deadline` passes; true when both happened. A descendant that keeps a pipe open makes this
    // wait until the deadline.
    bool waitForFinished(Clock::time_point deadline);

    // SIGTERM to the process group; once the group has not finished within `grace` (the child
    // still runs, or someone in the group still holds a pipe), SIGKILL to the group.
    // Returns whether SIGKILL was sent.
    bool terminate(Clock::duration grace);

    // Sends `signal` to the child's process group. Does nothing before start() or when the launch
    // failed.
    void signalGroup(int signal);

    bool isRunning() const { return m_pid > 0 && !m_exited; }
    bool hasExited() const { return m_exited; }

    // Whether the application was ending its children (ChildProcessGroups::shutDown) when this
    // one was refused a start or was seen to exit: then what went wrong was the application's own
    // doing, not the child's.
    bool wasCancelled() const { return m_cancelled; }

    // The exit status of a child that exited, or the number of the signal that ended it.
    // Meaningful only once hasExited().
    int terminationStatus() const { return m_status; }
    bool exitedBySignal() const { return m_bySignal; }

    // What was kept of each pipe so far: everything read, up to its capture limit.
    const QByteArray &standardOutput() const { return m_stdout; }
    const QByteArray &standardError() const { return m_stderr; }
    // The bytes read past each capture limit and dropped.
    qint64 standardOutputCut() const { return m_stdoutCut; }
    qint64 standardErrorCut() const { return m_stderrCut; }

    // Off: exit is found by polling waitid, as on kernels without pidfd_open. For tests.
    static void setPidfdEnabledForTesting(bool enabled);

private:
    bool pump(Clock::time_point deadline, bool untilOutputEnd);
    bool isDone(bool untilOutputEnd) const;
    void checkExited();
    void readFrom(int &fd, QByteArray &buffer, qsizetype limit, qint64 &cut);
    void forgetGroup();
    void closeDescriptors();

    pid_t m_pid = -1;
    int m_pidfd = -1;
    int m_stdoutFd = -1;
    int m_stderrFd = -1;
    bool m_exited = false;
    bool m_bySignal = false;
    int m_status = -1;
    bool m_registered = false;
    bool m_cancelled = false;
    QByteArray m_stdout;
    QByteArray m_stderr;
    qsizetype m_stdoutLimit = DefaultStandardOutputLimit;
    qsizetype m_stderrLimit = DefaultStandardErrorLimit;
    qint64 m_stdoutCut = 0;
    qint64 m_stderrCut = 0;
    QString m_error;
};
