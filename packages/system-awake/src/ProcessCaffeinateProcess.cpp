#include "ProcessCaffeinateProcess.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

// State the waiter thread shares with the process object; it outlives the object while the
// child runs.
struct ProcessCaffeinateProcess::Shared
{
    std::mutex mutex;
    std::atomic<bool> exited { false };
    bool handlerCalled = false;
    TerminationHandler handler;
    QString failureMessage;
};

namespace {

// Enough for any message of the tool; the rest is read and dropped so that it never blocks.
constexpr qsizetype kMaxErrorBytes = 4096;
constexpr qsizetype kMaxMessageLength = 300;

// Reads what `fd` (non-blocking) holds now into `buffer`. False once the pipe has ended.
bool readAvailable(int fd, QByteArray &buffer)
{
    char chunk[1024];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count > 0) {
            buffer.append(chunk,
                          std::min<qsizetype>(count, std::max<qsizetype>(kMaxErrorBytes - buffer.size(), 0)));
            continue;
        }
        if (count == 0)
            return false;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Blocks until the child has ended, without reaping it, reading its error output meanwhile. The
// tool's own child (the command it holds the inhibitor for) keeps the pipe open after the tool
// itself is gone, so the end of the child, not the end of the pipe, ends the wait.
void waitReading(pid_t pid, int errorFd, QByteArray &errorOutput)
{
#ifdef SYS_pidfd_open
    const int pidFd = int(::syscall(SYS_pidfd_open, pid, 0));
#else
    const int pidFd = -1;
#endif
    bool reading = true;
    for (;;) {
        pollfd fds[2];
        nfds_t count = 0;
        if (reading)
            fds[count++] = { errorFd, POLLIN, 0 };
        if (pidFd >= 0)
            fds[count++] = { pidFd, POLLIN, 0 };
        if (count == 0)
            break;
        // Without a pidfd (old kernels) the end is looked for a few times a second.
        const int ready = ::poll(fds, count, pidFd >= 0 ? -1 : 200);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (reading && fds[0].revents != 0)
            reading = readAvailable(errorFd, errorOutput);
        if (pidFd >= 0) {
            if (fds[count - 1].revents != 0)
                break;
        } else {
            siginfo_t info {};
            if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
                break;
        }
    }
    if (pidFd >= 0)
        ::close(pidFd);
    siginfo_t info;
    while (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) == -1 && errno == EINTR) { }
    // All the tool wrote before it ended is in the pipe by now.
    if (reading)
        readAvailable(errorFd, errorOutput);
}

// What a tool that exited with a failure status said, on one line; empty for a clean exit or a
// signal (stopped by us or from outside).
QString failureText(const QString &executable, int status, const QByteArray &errorOutput)
{
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 0)
        return {};
    QStringList lines;
    for (const QString &line : QString::fromLocal8Bit(errorOutput).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    QString message = lines.join(QStringLiteral("; "));
    if (message.isEmpty()) {
        message = QStringLiteral("%1 exited with status %2")
                      .arg(QFileInfo(executable).fileName())
                      .arg(WEXITSTATUS(status));
    }
    if (message.size() > kMaxMessageLength)
        message = message.left(kMaxMessageLength - 1) + QChar(0x2026);
    return message;
}

} // namespace

std::shared_ptr<ProcessCaffeinateProcess> ProcessCaffeinateProcess::launch(const QString &executable,
                                                                           const QStringList &arguments,
                                                                           QString *errorMessage)
{
    QList<QByteArray> encoded;
    encoded.reserve(arguments.size() + 1);
    encoded.append(executable.toLocal8Bit());
    for (const QString &argument : arguments)
        encoded.append(argument.toLocal8Bit());
    std::vector<char *> argv;
    argv.reserve(encoded.size() + 1);
    for (QByteArray &bytes : encoded)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);

    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        if (errorMessage)
            *errorMessage = executable + QStringLiteral(": ") + qt_error_string(errno);
        return nullptr;
    }
    fcntl(errorPipe[0], F_SETFL, fcntl(errorPipe[0], F_GETFL) | O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
    // Our own descriptors (lock files, sockets) must not live on in the tool.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    sigset_t defaultSignals;
    sigemptyset(&defaultSignals);
    for (int signal : { SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD })
        sigaddset(&defaultSignals, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaultSignals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int error
        = posix_spawn(&pid, encoded.first().constData(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(errorPipe[1]);

    if (error != 0) {
        ::close(errorPipe[0]);
        if (errorMessage)
            *errorMessage = executable + QStringLiteral(": ") + qt_error_string(error);
        return nullptr;
    }

    auto shared = std::make_shared<Shared>();
    std::thread([pid, shared, executable, errorFd = errorPipe[0]] {
        // Wait without reaping first: while the zombie exists its pid cannot be reused, so
        // terminate() never signals a stranger. Reap under the lock terminate() takes.
        QByteArray errorOutput;
        waitReading(pid, errorFd, errorOutput);
        ::close(errorFd);
        TerminationHandler handler;
        {
            std::lock_guard lock(shared->mutex);
            int status = 0;
            while (waitpid(pid, &status, 0) == -1 && errno == EINTR) { }
            shared->failureMessage = failureText(executable, status, errorOutput);
            shared->exited = true;
            if (shared->handler) {
                handler = std::move(shared->handler);
                shared->handler = nullptr;
                shared->handlerCalled = true;
            }
        }
        if (handler)
            handler();
    }).detach();

    return std::shared_ptr<ProcessCaffeinateProcess>(new ProcessCaffeinateProcess(pid, std::move(shared)));
}

ProcessCaffeinateProcess::ProcessCaffeinateProcess(pid_t pid, std::shared_ptr<Shared> shared)
    : m_id(QUuid::createUuid())
    , m_pid(pid)
    , m_shared(std::move(shared))
{ }

ProcessCaffeinateProcess::~ProcessCaffeinateProcess()
{
    // Whoever dropped this process no longer wants to hear of its end.
    std::lock_guard lock(m_shared->mutex);
    m_shared->handler = nullptr;
}

bool ProcessCaffeinateProcess::isRunning() const
{
    return !m_shared->exited;
}

void ProcessCaffeinateProcess::setTerminationHandler(TerminationHandler handler)
{
    {
        std::lock_guard lock(m_shared->mutex);
        if (!handler || !m_shared->exited || m_shared->handlerCalled) {
            m_shared->handler = std::move(handler);
            return;
        }
        m_shared->handlerCalled = true;
    }
    if (handler)
        handler();
}

void ProcessCaffeinateProcess::terminate()
{
    std::lock_guard lock(m_shared->mutex);
    if (!m_shared->exited)
        ::kill(m_pid, SIGTERM);
}

QString ProcessCaffeinateProcess::failureMessage() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->failureMessage;
}
