#pragma once

#include "DuplicateLaunchSignalObservation.h"

#include <QString>

#include <functional>
#include <memory>

// The payload-free wake-up from a later launch to the running copy: a connection to a local
// socket named after the signal, in the user's runtime directory.
namespace DuplicateLaunchSignal {

// The socket file for `name`: $XDG_RUNTIME_DIR/<name> (Qt's per-user runtime location).
QString socketPath(const QString &name);

// Sends the signal at once. Returns whether a listener took it; with nobody listening the
// signal is simply lost. Blocks for at most a second.
bool post(const QString &name);

// Listens for `name` on the calling thread, which must run a Qt event loop; `handler` runs on
// that thread, as a later task, once per received signal (it must not destroy the observation
// itself). Needs a QCoreApplication. Only the process that holds the single-instance lock may
// observe: a stale socket file at the path is replaced.
std::unique_ptr<DuplicateLaunchSignalObservation> observe(const QString &name, std::function<void()> handler);

} // namespace DuplicateLaunchSignal
