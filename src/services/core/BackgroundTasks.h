#pragma once

#include <atomic>
#include <functional>
#include <memory>

// The one pool that runs the app's slow work (git, package managers, gh) off the main thread.
// It is roomy on purpose: a full scan, the dependency and issue loops and per-repository
// refreshes all block on child processes and must not queue behind each other.
namespace BackgroundTasks {

// Shared between a main-thread owner and the work it hands out: the owner clears it when it
// goes away, and results that arrive later are dropped.
using AliveToken = std::shared_ptr<std::atomic<bool>>;

inline AliveToken makeAliveToken()
{
    return std::make_shared<std::atomic<bool>>(true);
}

void run(std::function<void()> task);

// Runs `task` on the main thread later, unless the token has been cleared by then.
void postToMainThread(const AliveToken &alive, std::function<void()> task);

// Blocks until every started task has ended. The app calls it before it exits, and so does
// the test harness, so no task outlives the statics it writes to.
void waitForAll();

} // namespace BackgroundTasks
