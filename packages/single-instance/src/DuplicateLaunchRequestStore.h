#pragma once

#include "DuplicateLaunchRequest.h"
#include "SingleInstanceConfiguration.h"

#include <QList>
#include <QString>

#include <optional>

// The request files in the "DuplicateLaunchRequests" folder beside the lock file.
namespace DuplicateLaunchRequestStore {

// Writes a non-empty request as "<UUID>.json" atomically, then always posts the activation
// signal, so the file is complete before the signal leaves. Returns the first folder or write
// error (after the signal went out), nothing on success. `signalDelivered`, when given, tells
// whether a listener took the signal.
std::optional<QString> post(const DuplicateLaunchRequest &request,
                            const SingleInstanceConfiguration &configuration,
                            bool *signalDelivered = nullptr);

// Reads and deletes every "*.json" entry of the folder, oldest request first (ties keep the
// listing order). Unreadable or undecodable files are deleted and dropped; a missing or
// unreadable folder gives an empty list and is not created. Never fails.
QList<DuplicateLaunchRequest> consumePending(const SingleInstanceConfiguration &configuration);

} // namespace DuplicateLaunchRequestStore
