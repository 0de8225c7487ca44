#pragma once

#include <QString>

#include <sys/types.h>

// Helpers for tests that start real child processes through the fx_child fixture.
namespace ProcessProbe {

// The path of the fx_child fixture program.
QString childFixture();
// The path of the fx_spawner fixture program, which starts a child through ChildProcess.
QString spawnerFixture();

// Whether `pid` has ended (gone, or a zombie that some other parent has yet to reap), waiting up to
// `waitSeconds` for it.
bool hasEnded(pid_t pid, double waitSeconds = 5.0);

// The process id a fixture wrote to `path`, or -1.
pid_t readPidFile(const QString &path);

} // namespace ProcessProbe
