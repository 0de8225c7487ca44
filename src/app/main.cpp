#include "DuplicateLaunchRequest.h"
#include "SingleInstanceConfiguration.h"
#include "SingleInstanceController.h"
#include "SingleInstanceStartup.h"
#include "app/CommandLineAnswer.h"
#include "app/QuorvaneApp.h"
#include "platform/AtomicFileWriter.h"
#include "platform/CheckedSettingsFormat.h"
#include "platform/UnixSignalWatcher.h"
#include "services/core/AppConfiguration.h"
#include "services/core/BackgroundTasks.h"
#include "views/common/QuorvaneStyle.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    // Answered before the application object exists: no display is needed, and no settings
    // file or instance lock is made.
    if (const std::optional<QString> answer = CommandLineAnswer::forArguments(argc, argv)) {
        std::fputs(answer->toLocal8Bit().constData(), stdout);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setOrganizationName(QStringLiteral("quorvane"));
    QApplication::setOrganizationDomain(QStringLiteral("local"));
    QApplication::setDesktopFileName(QStringLiteral("com.local.Quorvane"));
    CheckedSettingsFormat::install();

    // Being asked to end from outside is a Quit: the same path ends the children's process
    // groups, which the default disposition would leave running.
    UnixSignalWatcher quitSignals({ SIGTERM, SIGINT, SIGHUP });
    QObject::connect(&quitSignals, &UnixSignalWatcher::received, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);

    const SingleInstanceConfiguration configuration(
        QStringLiteral("com.local.Quorvane"),
        SingleInstancePolicy::userDefaults(nullptr, QStringLiteral("allowMultipleInstances")),
        SingleInstanceLockLocation::applicationSupport());
    bool lockFailed = false;
    const std::unique_ptr<SingleInstanceController> instance = SingleInstanceStartup::start(
        configuration, DuplicateLaunchRequest({}, {}, QDateTime::currentDateTimeUtc()),
        [&lockFailed](const QString &error) {
            lockFailed = true;
            SingleInstanceStartup::logLockFailure(error);
        });
    // No controller: another instance took the request (exit 0), or the lock failed (exit 1).
    if (!instance)
        return lockFailed ? 1 : 0;

    // Temporary files of atomic writes that an earlier run did not live to finish; a minute's
    // age spares the writes of a second instance that may be under way.
    AtomicFileWriter::removeLeftoverTemporaryFiles(
        QFileInfo(AppConfiguration::configFilePath()).absolutePath(),
        QDateTime::currentDateTimeUtc().addSecs(-60));

    QuorvaneStyle::apply(app);
    int status = 0;
    {
        QuorvaneApp quorvane;
        quorvane.finishLaunching(instance.get());
        status = QApplication::exec();
    }
    // Scans still running hold git children; let them end before the statics they log to.
    BackgroundTasks::waitForAll();
    return status;
}
