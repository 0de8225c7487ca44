/*
 * Counts the section's runners that are online right now, or busy right now, by asking each runner
 * in turn; an empty section gives 0 for both.
 */
#include "views/runners/RunnerHostSection.h"

#include <algorithm>

int RunnerHostSection::onlineCount() const
{
    return int(std::count_if(runners.cbegin(), runners.cend(),
                             [](const GitHubRunnerStatus &runner) { return runner.isOnlineNow(); }));
}

int RunnerHostSection::busyCount() const
{
    return int(std::count_if(runners.cbegin(), runners.cend(),
                             [](const GitHubRunnerStatus &runner) { return runner.isBusyNow(); }));
}
