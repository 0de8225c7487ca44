#include "platform/ChildProcessGuard.h"

#include "platform/VforkExec.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// argv[1] of the executed copy. Long and odd, so that no real command line starts a guard.
constexpr char Marker[] = "--quorvane-child-process-guard-v1";
constexpr char GuardName[] = "quorvane-guard";
// A guard that keeps dying is not started again and again.
constexpr int MaxStarts = 3;
constexpr long PollNanoseconds = 20 * 1000 * 1000;

// What the guard is told: a group's leader, positive while the group runs and negated once it is
// no longer the application's.
using Record = std::int32_t;

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// ---------------------------------------------------------------------------------------------
// The guard itself, in the executed copy.

long long nowNanoseconds()
{
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// SIGTERM to every group, SIGKILL after `graceMs` to those with a member left.
void endGroups(std::set<pid_t> groups, long graceMs)
{
    for (const pid_t group : groups)
        ::kill(-group, SIGTERM);
    const long long deadline = nowNanoseconds() + static_cast<long long>(graceMs) * 1000000LL;
    for (;;) {
        for (auto it = groups.begin(); it != groups.end();) {
            if (::kill(-*it, 0) != 0 && errno == ESRCH)
                it = groups.erase(it);
            else
                ++it;
        }
        if (groups.empty() || nowNanoseconds() >= deadline)
            break;
        timespec pause { 0, PollNanoseconds };
        ::nanosleep(&pause, nullptr);
    }
    for (const pid_t group : groups)
        ::kill(-group, SIGKILL);
}

// Reads records from standard input until the application's end closes, then ends what is left.
[[noreturn]] void serve(long graceMs)
{
    std::set<pid_t> groups;
    char buffer[4096];
    size_t held = 0;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer + held, sizeof buffer - held);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        held += static_cast<size_t>(got);
        size_t used = 0;
        for (; held - used >= sizeof(Record); used += sizeof(Record)) {
            Record record;
            std::memcpy(&record, buffer + used, sizeof record);
            if (record > 0)
                groups.insert(record);
            else if (record < 0)
                groups.erase(-record);
        }
        std::memmove(buffer, buffer + used, held - used);
        held -= used;
    }
    endGroups(std::move(groups), graceMs);
    ::_exit(0);
}

void closeDescriptorsFrom(int first)
{
    if (::syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, 0U) == 0)
        return;
    const long limit = ::sysconf(_SC_OPEN_MAX);
    for (long fd = first; fd < (limit > 0 ? limit : 1024); ++fd)
        ::close(static_cast<int>(fd));
}

// Runs before main() and before the program's own static objects: a copy started as a guard
// never becomes the program it was built as.
__attribute__((constructor(101))) void runGuardIfAsked(int argc, char **argv, char **)
{
    if (argc != 3 || argv == nullptr || std::strcmp(argv[1], Marker) != 0)
        return;
    const long graceMs = std::clamp(std::strtol(argv[2], nullptr, 10), 0L, 60000L);
    // The executed copy leaves at once: the guard is then init's child (or a subreaper's), never
    // one the application has to reap or that shows among its children.
    const pid_t guard = ::fork();
    if (guard != 0)
        ::_exit(guard < 0 ? 1 : 0);
    // Keeps no directory (nor its file system) busy; where it stays matters to nothing it does.
    if (::chdir("/") != 0) { }
    ::prctl(PR_SET_NAME, GuardName);
    // Only the end of the application's socket ends the guard (SIGKILL aside).
    for (const int signal : { SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU })
        std::signal(signal, SIG_IGN);
    // Whatever the application leaked past exec (descriptors without close-on-exec) is not held.
    closeDescriptorsFrom(STDERR_FILENO + 1);
    serve(graceMs);
}

// ---------------------------------------------------------------------------------------------
// The application's side.

// Between vfork and exec: system calls only. Makes `socketFd` standard input, the others
// /dev/null, and executes this program again as a guard; an errno that stops it goes to
// `statusFd`.
[[noreturn]] void becomeGuard(int socketFd, int statusFd, char *const *argv, char *const *envp)
{
    // A session of its own from the start: a signal to the application's group (a terminal's
    // Ctrl+C, a kill of the group) must not reach the guard, not even while it is being loaded.
    if (::setsid() < 0)
        VforkExec::fail(statusFd, errno);
    VforkExec::resetSignals();

    if (socketFd == STDIN_FILENO) {
        if (::fcntl(socketFd, F_SETFD, 0) != 0)
            VforkExec::fail(statusFd, errno);
    } else if (::dup2(socketFd, STDIN_FILENO) < 0)
        VforkExec::fail(statusFd, errno);
    const int devNull = ::open("/dev/null", O_RDWR);
    if (devNull < 0)
        VforkExec::fail(statusFd, errno);
    if (::dup2(devNull, STDOUT_FILENO) < 0 || ::dup2(devNull, STDERR_FILENO) < 0)
        VforkExec::fail(statusFd, errno);
    if (devNull > STDERR_FILENO)
        ::close(devNull);
    ::execve("/proc/self/exe", argv, envp);
    VforkExec::fail(statusFd, errno);
}

// Starts a guard; returns the application's end of its socket, or -1.
int startGuard()
{
    int sockets[2] = { -1, -1 };
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return -1;

    std::string name(GuardName);
    std::string marker(Marker);
    std::string grace = std::to_string(ChildProcessGuard::Grace.count());
    char *argv[] = { name.data(), marker.data(), grace.data(), nullptr };
    // A copy, so that no other thread changes the environment under the child.
    std::vector<std::string> envStorage;
    for (char **entry = environ; entry && *entry; ++entry)
        envStorage.emplace_back(*entry);
    std::vector<char *> envp;
    for (std::string &entry : envStorage)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t child = -1;
    const int error = VforkExec::start(
        [&](int statusFd) { becomeGuard(sockets[1], statusFd, argv, envp.data()); }, &child);
    closeFd(sockets[1]);
    if (error != 0) {
        closeFd(sockets[0]);
        return -1;
    }
    // The executed copy exits as soon as it has forked the guard; it is reaped without holding
    // the launch of the child that asked for the guard.
    const auto reap = [child] {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) { }
    };
    try {
        std::thread(reap).detach();
    } catch (const std::system_error &) {
        reap();
    }
    return sockets[0];
}

bool send(int fd, Record record)
{
    ssize_t sent;
    // MSG_NOSIGNAL: a guard that died must not take the application with it through SIGPIPE.
    while ((sent = ::send(fd, &record, sizeof record, MSG_NOSIGNAL)) < 0 && errno == EINTR) { }
    return sent == ssize_t(sizeof record);
}

struct State
{
    std::mutex mutex;
    int fd = -1;
    int starts = 0;
    std::set<pid_t> watched;
};

// Never destroyed: children may be reaped while the process exits.
State &state()
{
    static State *instance = new State;
    return *instance;
}

// Starts a guard, unless one listens or too many have died, and tells it every watched group.
void ensureGuard(State &s)
{
    if (s.fd >= 0 || s.starts >= MaxStarts)
        return;
    ++s.starts;
    s.fd = startGuard();
    if (s.fd < 0)
        return;
    for (const pid_t leader : s.watched) {
        if (!send(s.fd, static_cast<Record>(leader))) {
            closeFd(s.fd);
            return;
        }
    }
}

} // namespace

namespace ChildProcessGuard {

void watch(pid_t leader)
{
    if (leader <= 0)
        return;
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.watched.insert(leader);
    if (s.fd >= 0 && send(s.fd, static_cast<Record>(leader)))
        return;
    // None yet, or it died: a new one learns of every group, this one included.
    closeFd(s.fd);
    ensureGuard(s);
}

void unwatch(pid_t leader)
{
    if (leader <= 0)
        return;
    State &s = state();
    std::lock_guard lock(s.mutex);
    if (s.watched.erase(leader) == 0)
        return;
    if (s.fd >= 0 && !send(s.fd, -static_cast<Record>(leader)))
        closeFd(s.fd);
}

} // namespace ChildProcessGuard
