#include "platform/ChildProcess.h"

#include "platform/ChildProcessGroups.h"
#include "platform/VforkExec.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t ReadChunk = 64 * 1024;
// Without a pidfd the exit is found by asking waitid this often.
constexpr auto FallbackPollInterval = std::chrono::milliseconds(10);

std::atomic<bool> s_pidfdEnabled { true };

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// A program named without a slash is searched for in `searchPath` only.
QByteArray resolveProgram(const QString &program, const QStringList &searchPath)
{
    if (program.contains(QLatin1Char('/')))
        return QFile::encodeName(program);
    if (program.isEmpty())
        return {};
    for (const QString &dir : searchPath) {
        if (dir.isEmpty())
            continue;
        const QByteArray candidate = QFile::encodeName(dir + QLatin1Char('/') + program);
        struct stat info;
        if (::stat(candidate.constData(), &info) == 0 && S_ISREG(info.st_mode)
            && ::access(candidate.constData(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Null-terminated pointer array over `storage`, which must outlive it.
std::vector<char *> pointerArray(std::vector<QByteArray> &storage)
{
    std::vector<char *> pointers;
    pointers.reserve(storage.size() + 1);
    for (QByteArray &item : storage)
        pointers.push_back(item.data());
    pointers.push_back(nullptr);
    return pointers;
}

// What the child does between vfork and exec: system calls only. Never returns; an errno that
// stops the launch goes to `statusFd`.
[[noreturn]] void becomeChild(pid_t parent, const char *path, char *const *argv, char *const *envp,
                              const char *cwd, int stdoutFd, int stderrFd, int statusFd)
{
    // Ends with the application even when it is killed: nothing else would stop a child whose
    // parent died without a chance to signal its group. SIGTERM lets git remove its lock files.
    // The kernel sends it when the thread that forked ends; every caller waits on that thread.
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0)
        VforkExec::fail(statusFd, errno);
    // The parent died before the request was in place.
    if (::getppid() != parent)
        ::_exit(127);
    if (::setpgid(0, 0) != 0)
        VforkExec::fail(statusFd, errno);
    VforkExec::resetSignals();

    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull < 0)
        VforkExec::fail(statusFd, errno);
    if (::dup2(devNull, STDIN_FILENO) < 0 || ::dup2(stdoutFd, STDOUT_FILENO) < 0
        || ::dup2(stderrFd, STDERR_FILENO) < 0)
        VforkExec::fail(statusFd, errno);
    if (devNull > STDERR_FILENO)
        ::close(devNull);
    if (cwd[0] != '\0' && ::chdir(cwd) != 0)
        VforkExec::fail(statusFd, errno);
    ::execve(path, argv, envp);
    VforkExec::fail(statusFd, errno);
}

// Starts the child; returns 0 with `pid` set once the program runs, or the errno that stopped it.
int launch(const QByteArray &path, char *const *argv, char *const *envp, const QByteArray &cwd, int stdoutFd,
           int stderrFd, pid_t *pid)
{
    const pid_t parent = ::getpid();
    return VforkExec::start(
        [&](int statusFd) {
            becomeChild(parent, path.constData(), argv, envp, cwd.constData(), stdoutFd, stderrFd, statusFd);
        },
        pid);
}

} // namespace

ChildProcess::~ChildProcess()
{
    closeDescriptors();
    if (m_pid <= 0)
        return;
    if (!m_exited) {
        ::kill(-m_pid, SIGKILL);
        forgetGroup();
        if (::waitpid(m_pid, nullptr, WNOHANG) == 0) {
            // Not gone yet (a kill takes effect asynchronously): reap it without holding the caller.
            const pid_t pid = m_pid;
            std::thread([pid] {
                while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
            }).detach();
        }
        return;
    }
    forgetGroup();
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) { }
}

void ChildProcess::setCaptureLimits(qsizetype standardOutputLimit, qsizetype standardErrorLimit)
{
    m_stdoutLimit = std::max<qsizetype>(standardOutputLimit, 0);
    m_stderrLimit = std::max<qsizetype>(standardErrorLimit, 0);
}

void ChildProcess::forgetGroup()
{
    // Before the reap: from then on the id may name someone else's group.
    if (m_registered)
        ChildProcessGroups::remove(m_pid);
    m_registered = false;
}

bool ChildProcess::start(const QString &program, const QStringList &arguments, const QStringList &environment,
                         const QStringList &searchPath, const QString &workingDirectory)
{
    QList<QByteArray> encoded;
    encoded.reserve(arguments.size());
    for (const QString &argument : arguments)
        encoded.append(argument.toUtf8());
    return startWithRawArguments(program, encoded, environment, searchPath, workingDirectory);
}

bool ChildProcess::startWithRawArguments(const QString &program, const QList<QByteArray> &arguments,
                                         const QStringList &environment, const QStringList &searchPath,
                                         const QString &workingDirectory)
{
    Q_ASSERT(m_pid < 0);
    if (ChildProcessGroups::isShutDown()) {
        m_error = QString::fromLocal8Bit(std::strerror(ECANCELED));
        m_cancelled = true;
        return false;
    }
    const QByteArray path = resolveProgram(program, searchPath);
    if (path.isEmpty()) {
        m_error = QString::fromLocal8Bit(std::strerror(ENOENT));
        return false;
    }

    std::vector<QByteArray> argvStorage { QFile::encodeName(program) };
    for (const QByteArray &argument : arguments)
        argvStorage.push_back(argument);
    std::vector<QByteArray> envStorage;
    for (const QString &entry : environment)
        envStorage.push_back(entry.toUtf8());
    std::vector<char *> argv = pointerArray(argvStorage);
    std::vector<char *> envp = pointerArray(envStorage);

    pid_t pid = -1;
    // Close-on-exec, so that children spawned meanwhile by other threads do not hold our pipes.
    int outPipe[2] = { -1, -1 };
    int errPipe[2] = { -1, -1 };
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        for (int &fd : outPipe)
            closeFd(fd);
        return false;
    }

    const QByteArray cwd = QFile::encodeName(workingDirectory);
    const int result = launch(path, argv.data(), envp.data(), cwd, outPipe[1], errPipe[1], &pid);

    // Our copies of the write ends go at once, so each read sees end of file when the child (and
    // whatever inherited the pipe from it) has closed it.
    closeFd(outPipe[1]);
    closeFd(errPipe[1]);
    m_stdoutFd = outPipe[0];
    m_stderrFd = errPipe[0];
    if (result != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(result));
        closeDescriptors();
        return false;
    }
    if (!ChildProcessGroups::add(pid)) {
        // The application began to quit while this child was being launched.
        ::kill(-pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
        m_error = QString::fromLocal8Bit(std::strerror(ECANCELED));
        m_cancelled = true;
        closeDescriptors();
        return false;
    }
    m_registered = true;
    m_pid = pid;
    ::fcntl(m_stdoutFd, F_SETFL, O_NONBLOCK);
    ::fcntl(m_stderrFd, F_SETFL, O_NONBLOCK);
    if (s_pidfdEnabled.load(std::memory_order_relaxed))
        m_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    return true;
}

void ChildProcess::setPidfdEnabledForTesting(bool enabled)
{
    s_pidfdEnabled.store(enabled, std::memory_order_relaxed);
}

bool ChildProcess::waitForExit(Clock::time_point deadline)
{
    return pump(deadline, false);
}

bool ChildProcess::waitForFinished(Clock::time_point deadline)
{
    return pump(deadline, true);
}

bool ChildProcess::terminate(Clock::duration grace)
{
    if (m_pid <= 0)
        return false;
    signalGroup(SIGTERM);
    if (waitForFinished(Clock::now() + grace))
        return false;
    signalGroup(SIGKILL);
    return true;
}

void ChildProcess::signalGroup(int signal)
{
    // The child is reaped only in the destructor, so its id still names its group here.
    if (m_pid > 0)
        ::kill(-m_pid, signal);
}

bool ChildProcess::isDone(bool untilOutputEnd) const
{
    if (m_pid <= 0)
        return true;
    return m_exited && (!untilOutputEnd || (m_stdoutFd < 0 && m_stderrFd < 0));
}

bool ChildProcess::pump(Clock::time_point deadline, bool untilOutputEnd)
{
    for (;;) {
        if (isDone(untilOutputEnd))
            return true;
        const auto now = Clock::now();
        auto left = deadline > now ? deadline - now : Clock::duration::zero();

        pollfd fds[3];
        nfds_t count = 0;
        const auto add = [&](int fd) {
            if (fd >= 0)
                fds[count++] = pollfd { fd, POLLIN, 0 };
        };
        add(m_stdoutFd);
        add(m_stderrFd);
        // An exited child keeps its pidfd readable, so it is watched only until the exit is seen.
        const bool watchPidfd = !m_exited && m_pidfd >= 0;
        if (watchPidfd)
            add(m_pidfd);
        else if (!m_exited && left > FallbackPollInterval)
            left = FallbackPollInterval;
        bool exitSignalled = !watchPidfd;

        const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec timeout { static_cast<time_t>(nanos / 1000000000),
                                 static_cast<long>(nanos % 1000000000) };
        const int ready = ::ppoll(fds, count, &timeout, nullptr);
        if (ready < 0 && errno != EINTR)
            return isDone(untilOutputEnd);
        if (ready > 0) {
            for (nfds_t i = 0; i < count; ++i) {
                if (fds[i].revents == 0)
                    continue;
                if (fds[i].fd == m_stdoutFd)
                    readFrom(m_stdoutFd, m_stdout, m_stdoutLimit, m_stdoutCut);
                else if (fds[i].fd == m_stderrFd)
                    readFrom(m_stderrFd, m_stderr, m_stderrLimit, m_stderrCut);
                else
                    exitSignalled = true;
            }
        }
        if (!m_exited && exitSignalled)
            checkExited();
        if (Clock::now() >= deadline)
            return isDone(untilOutputEnd);
    }
}

void ChildProcess::checkExited()
{
    // WNOWAIT leaves the child a zombie until the destructor, so its group id stays reserved.
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        // Reaped behind our back (a foreign SIGCHLD handler): gone, status unknown.
        if (errno == ECHILD) {
            m_exited = true;
            m_status = -1;
            m_cancelled = ChildProcessGroups::isShutDown();
        }
        return;
    }
    if (info.si_pid == 0)
        return;
    m_exited = true;
    // Still registered, so a shutdown under way has signalled this child's group.
    m_cancelled = ChildProcessGroups::isShutDown();
    m_bySignal = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
    m_status = info.si_status;
}

void ChildProcess::readFrom(int &fd, QByteArray &buffer, qsizetype limit, qint64 &cut)
{
    char chunk[ReadChunk];
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got > 0) {
        // Past the limit the pipe is still drained, so the child never blocks on it.
        const qsizetype kept = std::min<qsizetype>(got, std::max<qsizetype>(limit - buffer.size(), 0));
        buffer.append(chunk, kept);
        cut += got - kept;
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR))
        closeFd(fd);
}

void ChildProcess::closeDescriptors()
{
    closeFd(m_stdoutFd);
    closeFd(m_stderrFd);
    closeFd(m_pidfd);
}
