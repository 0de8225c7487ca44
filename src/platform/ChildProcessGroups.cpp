#include "platform/ChildProcessGroups.h"

#include "platform/ChildProcessGuard.h"

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <set>

namespace ChildProcessGroups {

namespace {

struct Registry
{
    std::mutex mutex;
    std::condition_variable emptied;
    std::set<pid_t> leaders;
    int added = 0;
    bool shutDown = false;
};

// Never destroyed: children may still be reaped by detached threads while the process exits.
Registry &registry()
{
    static Registry *instance = new Registry;
    return *instance;
}

// Callers hold the mutex, so no leader is reaped (and its id reused) while it is signalled.
void signalAll(const Registry &r, int signal)
{
    for (const pid_t leader : r.leaders)
        ::kill(-leader, signal);
}

} // namespace

bool add(pid_t leader)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    if (r.shutDown)
        return false;
    r.leaders.insert(leader);
    ++r.added;
    // What the child starts ends with it even when the application is killed.
    ChildProcessGuard::watch(leader);
    return true;
}

void remove(pid_t leader)
{
    Registry &r = registry();
    {
        std::lock_guard lock(r.mutex);
        if (r.leaders.erase(leader) == 0)
            return;
        ChildProcessGuard::unwatch(leader);
        if (!r.leaders.empty())
            return;
    }
    r.emptied.notify_all();
}

bool isShutDown()
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    return r.shutDown;
}

void shutDown(std::chrono::steady_clock::duration grace)
{
    Registry &r = registry();
    std::unique_lock lock(r.mutex);
    r.shutDown = true;
    signalAll(r, SIGTERM);
    if (r.emptied.wait_for(lock, grace, [&r] { return r.leaders.empty(); }))
        return;
    signalAll(r, SIGKILL);
}

int addedCountForTesting()
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    return r.added;
}

int countForTesting()
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    return static_cast<int>(r.leaders.size());
}

void reopenForTesting()
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    r.shutDown = false;
}

} // namespace ChildProcessGroups
