#pragma once

#include "services/core/CommandRunner.h"
#include "services/dependencies/DependencyInstallPlan.h"

namespace DependencyInstaller {

// The time a single install step may take in the app.
inline constexpr double defaultTimeoutPerStep = 900;

// Runs the plan's steps one after another through runCommand, each with `timeoutPerStep`
// seconds, and stops at the first step that times out, cannot start or exits non-zero (later
// steps are not started; nothing is undone). The result carries that step's status, time-out and
// launch error (status 0 when all succeeded); its outputs are transcripts: for every step run
// that printed something, "$ " + its display command + "\n" + the output, entries separated by a
// blank line, standard output and standard error apart. Blocks; never call it on the main thread.
CommandResult run(const DependencyInstallPlan &plan, double timeoutPerStep);

} // namespace DependencyInstaller
