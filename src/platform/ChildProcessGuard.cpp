#include "platform/ChildProcessGuard.h"

#include "platform/VforkExec.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <sys/mman.h>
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
constexpr char Marker[] = "--quorvane-child-process-guard-v2";
constexpr char GuardName[] = "quorvane-guard";
// A guard that keeps dying is not started again and again.
constexpr int MaxStarts = 3;
constexpr long PollNanoseconds = 20 * 1000 * 1000;

// The guard's descriptors: the socket whose end of file is the application's end, and the table.
constexpr int SocketFd = STDIN_FILENO;
constexpr int TableFd = 3;

// One slot of the table of groups that the application shares with the guard: the leader of a
// running group, or 0 for a free slot.
using Slot = std::int32_t;
// Slots of a new table (one page); it doubles when full.
constexpr size_t InitialSlots = 1024;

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

// The leaders in the table: the groups the application left running.
std::set<pid_t> readTable(int fd)
{
    std::set<pid_t> groups;
    Slot slots[1024];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, slots, sizeof slots, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        const size_t count = static_cast<size_t>(got) / sizeof(Slot);
        for (size_t i = 0; i < count; ++i) {
            if (slots[i] > 0)
                groups.insert(slots[i]);
        }
        offset += static_cast<off_t>(count * sizeof(Slot));
    }
    return groups;
}

// Sleeps until the application's end of the socket closes, then ends what the table names. The
// application writes nothing to the socket, so the guard is never woken while it runs.
[[noreturn]] void serve(long graceMs)
{
    char buffer[64];
    for (;;) {
        const ssize_t got = ::read(SocketFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
    }
    endGroups(readTable(TableFd), graceMs);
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
    closeDescriptorsFrom(TableFd + 1);
    serve(graceMs);
}

// ---------------------------------------------------------------------------------------------
// The application's side.

// Between vfork and exec: system calls only. Makes `socketFd` standard input, `tableFd`
// descriptor 3, the others /dev/null, and executes this program again as a guard; an errno that
// stops it goes to `statusFd`.
[[noreturn]] void becomeGuard(int socketFd, int tableFd, int statusFd, char *const *argv, char *const *envp)
{
    // A session of its own from the start: a signal to the application's group (a terminal's
    // Ctrl+C, a kill of the group) must not reach the guard, not even while it is being loaded.
    if (::setsid() < 0)
        VforkExec::fail(statusFd, errno);
    VforkExec::resetSignals();

    // Both out of the way first, so that neither lands on the other's place. The copies above
    // descriptor 3 are closed by the guard.
    const int socketCopy = ::fcntl(socketFd, F_DUPFD, TableFd + 1);
    const int tableCopy = ::fcntl(tableFd, F_DUPFD, TableFd + 1);
    if (socketCopy < 0 || tableCopy < 0)
        VforkExec::fail(statusFd, errno);
    if (::dup2(socketCopy, SocketFd) < 0 || ::dup2(tableCopy, TableFd) < 0)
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

// Starts a guard that reads `tableFd` once the application has ended; returns the application's
// end of its socket, or -1.
int startGuard(int tableFd)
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
        [&](int statusFd) { becomeGuard(sockets[1], tableFd, statusFd, argv, envp.data()); }, &child);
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

// Whether the guard behind `fd` still runs: it never writes, so its socket reads end of file only
// once it has died.
bool guardListens(int fd)
{
    char byte;
    ssize_t got;
    while ((got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT)) < 0 && errno == EINTR) { }
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

// The groups are told to the guard through memory they share instead of messages: a message per
// child would wake the guard twice for every git run, which the launches of a scan pay for.
struct State
{
    std::mutex mutex;
    int fd = -1;
    int starts = 0;
    int tableFd = -1;
    Slot *table = nullptr;
    size_t capacity = 0;
    std::map<pid_t, size_t> slotOf;
    std::vector<size_t> freeSlots;
};

// Never destroyed: children may be reaped while the process exits.
State &state()
{
    static State *instance = new State;
    return *instance;
}

// Makes room for `capacity` slots; the new ones are free. False when the table cannot grow.
bool resizeTable(State &s, size_t capacity)
{
    const size_t bytes = capacity * sizeof(Slot);
    if (s.tableFd < 0) {
        s.tableFd = ::memfd_create(GuardName, MFD_CLOEXEC);
        if (s.tableFd < 0)
            return false;
    }
    if (::ftruncate(s.tableFd, static_cast<off_t>(bytes)) != 0)
        return false;
    void *mapped = s.table == nullptr
        ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, s.tableFd, 0)
        : ::mremap(s.table, s.capacity * sizeof(Slot), bytes, MREMAP_MAYMOVE);
    if (mapped == MAP_FAILED)
        return false;
    s.table = static_cast<Slot *>(mapped);
    for (size_t slot = capacity; slot > s.capacity; --slot)
        s.freeSlots.push_back(slot - 1);
    s.capacity = capacity;
    return true;
}

// Starts a guard unless one listens or too many have died. A new guard reads the same table, so
// it knows of every group already watched.
void ensureGuard(State &s)
{
    if (s.fd >= 0 && guardListens(s.fd))
        return;
    closeFd(s.fd);
    if (s.starts >= MaxStarts || s.tableFd < 0)
        return;
    ++s.starts;
    s.fd = startGuard(s.tableFd);
}

void store(Slot &slot, pid_t value)
{
    // Read by the guard only once the application has ended; a slot is never seen half written.
    std::atomic_ref<Slot>(slot).store(static_cast<Slot>(value), std::memory_order_relaxed);
}

} // namespace

namespace ChildProcessGuard {

void watch(pid_t leader)
{
    if (leader <= 0)
        return;
    State &s = state();
    std::lock_guard lock(s.mutex);
    if (s.slotOf.count(leader) != 0)
        return;
    if (s.freeSlots.empty() && !resizeTable(s, s.capacity == 0 ? InitialSlots : s.capacity * 2))
        return;
    const size_t slot = s.freeSlots.back();
    s.freeSlots.pop_back();
    store(s.table[slot], leader);
    s.slotOf.emplace(leader, slot);
    ensureGuard(s);
}

void unwatch(pid_t leader)
{
    if (leader <= 0)
        return;
    State &s = state();
    std::lock_guard lock(s.mutex);
    const auto found = s.slotOf.find(leader);
    if (found == s.slotOf.end())
        return;
    store(s.table[found->second], 0);
    s.freeSlots.push_back(found->second);
    s.slotOf.erase(found);
}

} // namespace ChildProcessGuard
