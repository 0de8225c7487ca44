#include "DuplicateLaunchRequest.h"
#include "SingleInstanceConfiguration.h"
#include "SingleInstanceController.h"
#include "SingleInstanceStartup.h"
#include "app/QuorvaneApp.h"
#include "services/BackgroundTasks.h"
#include "views/QuorvaneStyle.h"

#include <QApplication>
#include <QDateTime>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setOrganizationName(QStringLiteral("quorvane"));
    QApplication::setOrganizationDomain(QStringLiteral("local"));
    QApplication::setDesktopFileName(QStringLiteral("com.local.Quorvane"));

    const SingleInstanceConfiguration configuration(
        QStringLiteral("com.local.Quorvane"),
        SingleInstancePolicy::userDefaults(nullptr, QStringLiteral("allowMultipleInstances")),
        SingleInstanceLockLocation::applicationSupport());
    SingleInstanceStartupResult startup = SingleInstanceController::start(
        configuration, DuplicateLaunchRequest({}, {}, QDateTime::currentDateTimeUtc()));
    switch (startup.kind) {
    case SingleInstanceStartupResult::Kind::AlreadyRunning:
        return 0;
    case SingleInstanceStartupResult::Kind::Failed:
        SingleInstanceStartup::logLockFailure(startup.error);
        return 1;
    case SingleInstanceStartupResult::Kind::Run:
        break;
    }

    QuorvaneStyle::apply(app);
    int status = 0;
    {
        QuorvaneApp quorvane;
        quorvane.finishLaunching(startup.controller.get());
        status = QApplication::exec();
    }
    // Scans still running hold git children; let them end before the statics they log to.
    BackgroundTasks::waitForAll();
    return status;
}
