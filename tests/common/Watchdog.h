#pragma once

#include <QtTest>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

// Guards a test against code that may block for good (a read of a FIFO, say). A thread stuck in a
// system call cannot be stopped, so work that overruns its limit is left running on its own
// thread and the caller gets nothing: the test fails rather than hangs.
namespace Watchdog {

// Runs `work` on a thread of its own while this thread's event loop keeps serving (a local
// registry or index), for at most `limitMs`. `work` must own what it uses (capture by value).
template<typename Work> auto runWithin(Work work, int limitMs) -> std::optional<decltype(work())>
{
    using Value = decltype(work());
    struct State
    {
        std::atomic_bool done = false;
        std::optional<Value> value;
    };
    const auto state = std::make_shared<State>();
    std::thread worker([state, work = std::move(work)]() mutable {
        state->value = work();
        state->done = true;
    });
    if (!QTest::qWaitFor([&state] { return state->done.load(); }, limitMs)) {
        worker.detach();
        return std::nullopt;
    }
    worker.join();
    return std::move(state->value);
}

} // namespace Watchdog
