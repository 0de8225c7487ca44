#include "ProcessCaffeinateProcess.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <spawn.h>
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
};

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

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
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

    if (error != 0) {
        if (errorMessage)
            *errorMessage = executable + QStringLiteral(": ") + qt_error_string(error);
        return nullptr;
    }

    auto shared = std::make_shared<Shared>();
    std::thread([pid, shared] {
        // Wait without reaping first: while the zombie exists its pid cannot be reused, so
        // terminate() never signals a stranger. Reap under the lock terminate() takes.
        siginfo_t info;
        while (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) == -1 && errno == EINTR) { }
        TerminationHandler handler;
        {
            std::lock_guard lock(shared->mutex);
            while (waitpid(pid, nullptr, 0) == -1 && errno == EINTR) { }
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
