#pragma once

#include <chrono>
#include <sys/types.h>

// Ends what the application's children started when the application dies without a chance to
// do it itself (SIGKILL, a crash).
//
// A child gets SIGTERM from the kernel when the application dies, but its own children do not:
// a hook's `sleep`, the workers of a package manager. So one guard process per run, started at
// the first child, ends them. The application keeps the leaders of its running groups in a table
// in memory it shares with the guard (a memfd), written as each child starts and cleared before
// the child is reaped; nothing is sent, so the guard sleeps while children come and go and costs
// their launches nothing. It notices the application's end as end of file on a socket whose
// other end only the application holds; it then reads the table, sends SIGTERM to every group
// named there, SIGKILL after a grace time to those still there, and exits. A guard that died is
// replaced at the next child and reads the same table.
//
// The guard is this same program, executed again through /proc/self/exe with a marker argument
// that a constructor in this file acts on before main() and before any static object of the
// program is built. So every program that starts children (the application, the tests, the
// benchmarks) has its guard without a helper binary to find, and even after the installed file
// was replaced. The executed copy forks the real guard and exits at once, so the guard is never
// the application's child. Without a guard (it could not start) children still run; only the
// protection of their descendants is missing.
//
// Callers serialise their calls (ChildProcessGroups calls under its lock).
namespace ChildProcessGuard {

// How long the guard waits after SIGTERM before it sends SIGKILL: enough for git to remove its
// lock files.
inline constexpr std::chrono::milliseconds Grace { 2000 };

// Tells the guard that the group led by `leader` runs; starts the guard on first use, or anew
// when it died.
void watch(pid_t leader);

// Tells the guard that the group led by `leader` is no longer the application's to end; call
// before reaping the leader, whose id may then name someone else's group.
void unwatch(pid_t leader);

} // namespace ChildProcessGuard
