#pragma once

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

// Starting a program with vfork, as posix_spawn does: a fork would copy the page tables of the
// whole application. Shared by the child launcher and the child-process guard.
//
// The vforked child runs on the parent's memory while the parent waits, and the parent's other
// threads may hold any lock, so between vfork and exec only system calls are allowed.
namespace VforkExec {

// Reports `error` to the parent through `statusFd` and ends the vforked child.
[[noreturn]] inline void fail(int statusFd, int error)
{
    while (::write(statusFd, &error, sizeof error) < 0 && errno == EINTR) { }
    ::_exit(127);
}

// Every signal back to its default disposition and none blocked, so that no handler of the
// application runs in the new program.
inline void resetSignals()
{
    struct sigaction defaults;
    std::memset(&defaults, 0, sizeof defaults);
    defaults.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &defaults, nullptr);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    ::sigprocmask(SIG_SETMASK, &noSignals, nullptr);
}

// vforks with every signal blocked and runs `become(statusFd)` in the child, which must exec
// or end through fail(). Returns 0 with `pid` set once the program runs, or the errno that
// stopped it (the failed child is reaped).
template<typename Become> int start(Become &&become, pid_t *pid)
{
    // Reports the child's errno; closes by itself at a successful exec.
    int status[2] = { -1, -1 };
    if (::pipe2(status, O_CLOEXEC) != 0)
        return errno;
    // No handler of ours may run in the child before it restores the defaults.
    sigset_t allSignals;
    sigset_t previous;
    sigfillset(&allSignals);
    ::pthread_sigmask(SIG_SETMASK, &allSignals, &previous);
    const pid_t child = ::vfork();
    if (child == 0)
        become(status[1]);
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(status[1]);
    if (child < 0) {
        ::close(status[0]);
        return forkError;
    }
    int error = 0;
    ssize_t got;
    while ((got = ::read(status[0], &error, sizeof error)) < 0 && errno == EINTR) { }
    ::close(status[0]);
    if (got == ssize_t(sizeof error)) {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) { }
        return error;
    }
    *pid = child;
    return 0;
}

} // namespace VforkExec
