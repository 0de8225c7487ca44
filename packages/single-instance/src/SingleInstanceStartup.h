#pragma once

#include "DuplicateLaunchRequest.h"
#include "SingleInstanceConfiguration.h"

#include <QString>

#include <functional>
#include <memory>

class SingleInstanceController;

namespace SingleInstanceStartup {

// SingleInstanceController::start() folded into one value: the controller for Run; null
// otherwise, calling `onFailure` with the error's text for Failed only.
std::unique_ptr<SingleInstanceController> start(const SingleInstanceConfiguration &configuration,
                                                const DuplicateLaunchRequest &duplicateLaunchRequest,
                                                const std::function<void(const QString &)> &onFailure);

// "Quorvane failed to acquire the single-instance lock: " followed by `error`.
QString lockFailureMessage(const QString &error);

// Writes lockFailureMessage(error) as one warning of the "single-instance" category; the
// text is passed verbatim, never as a format.
void logLockFailure(const QString &error);

} // namespace SingleInstanceStartup
