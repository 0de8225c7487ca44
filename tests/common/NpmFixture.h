#pragma once

#include <QString>

// A real npm project for install tests that needs no registry: "fx" depends on "local-dep"
// through a file: link to its own dep/ folder. The lock file records local-dep 1.0.0 while
// dep/package.json already says 1.1.0, so `npm update` rewrites the lock file. The project's
// .npmrc turns off audit, funding and update checks and points the registry at a closed port,
// so npm never reaches the network.
namespace NpmFixture {

// Writes the project into `directory` (which must exist); fails the calling test on error.
void create(const QString &directory);

// The version of local-dep that the lock file records; empty when unreadable.
QString lockedVersion(const QString &directory);

} // namespace NpmFixture
