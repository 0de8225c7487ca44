#pragma once

#include "models/GitRepository.h"
#include "services/core/AppConfiguration.h"

#include <QList>

#include <memory>

class RepositoryScanner;

// The fixed, fake repositories that automated UI tests run on: no git, no background work,
// and no trace in the user's files.
namespace UITestFixtureData {

// "repo-clean", "repo-dirty" (one change, one stash, a linked worktree) and "alpha-service",
// in that order; built anew at each call.
QList<GitRepository> repositories();

// The settings of fixture mode, with `repoPaths` taken from `repositories` in order.
AppConfiguration configuration(const QList<GitRepository> &repositories);

// A scanner that holds the fixture configuration in memory only (saves write nothing) and
// publishes the fixture repositories in fixture order. Nothing is started: no first refresh,
// no file watching, no timers, no bridge. A later full scan answers every fixture path with
// its fixture snapshot and every issue scan with empty lists, without running git. Main thread.
std::unique_ptr<RepositoryScanner> makeScanner();

} // namespace UITestFixtureData
