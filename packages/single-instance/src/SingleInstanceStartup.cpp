/*
 * Wraps controller startup into one nullable controller, reports only Failed outcomes through the
 * optional callback, and formats and logs lock failure messages.
 */
#include "SingleInstanceStartup.h"

#include "SingleInstanceController.h"
#include "SingleInstanceLog.h"

namespace SingleInstanceStartup {

std::unique_ptr<SingleInstanceController> start(const SingleInstanceConfiguration &configuration,
                                                const DuplicateLaunchRequest &duplicateLaunchRequest,
                                                const std::function<void(const QString &)> &onFailure)
{
    SingleInstanceStartupResult result
        = SingleInstanceController::start(configuration, duplicateLaunchRequest);
    if (result.kind == SingleInstanceStartupResult::Kind::Failed && onFailure)
        onFailure(result.error);
    // Null for AlreadyRunning and Failed, where the result has no controller.
    return std::move(result.controller);
}

QString lockFailureMessage(const QString &error)
{
    return QStringLiteral("Quorvane failed to acquire the single-instance lock: ") + error;
}

void logLockFailure(const QString &error)
{
    // noquote() keeps the message from being wrapped in quotes and escaped.
    qCWarning(lcSingleInstance).noquote() << lockFailureMessage(error);
}

} // namespace SingleInstanceStartup
