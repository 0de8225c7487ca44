#pragma once

#include <chrono>
#include <sys/types.h>

// The process groups of every child the application runs, so that quitting can end them all
// (git and the hooks it starts) instead of waiting for them or leaving them behind.
//
// A group is registered from its child's launch until just before its leader is reaped, so
// signalling a registered group can never reach a reused process id. ChildProcessGuard is told
// of each, so that the groups also end when the application is killed.
namespace ChildProcessGroups {

// Registers the group led by `leader`. False once shutDown() has run: the caller must end the
// child at once.
bool add(pid_t leader);

// Unregisters the group; call before reaping its leader.
void remove(pid_t leader);

// True once shutDown() has run: no new child may start.
bool isShutDown();

// Refuses every later child, sends SIGTERM to every registered group and, to the groups still
// registered after `grace`, SIGKILL. Returns after the SIGKILL (or once no group is left),
// without waiting for the killed children to be reaped.
void shutDown(std::chrono::steady_clock::duration grace);

// The number of registered groups. For tests.
int countForTesting();

// The number of groups ever registered: the children started so far. For tests and benchmarks.
int addedCountForTesting();

// Accepts children again after shutDown(). For tests.
void reopenForTesting();

} // namespace ChildProcessGroups
