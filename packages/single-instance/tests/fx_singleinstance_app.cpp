// Stand-in for the application's entry: takes the single-instance lock like the app does and
// reports on stdout what happens, so tests can run real first and later copies.
//
//   --lock-dir <dir>     lock under <dir> instead of the XDG data home
//   --id <identifier>    bundle identifier (default com.local.Quorvane)
//   --settings <ini>     read "allowMultipleInstances" from this file
//   --request-arg <arg>  hand <arg> over in the duplicate-launch request (repeatable)
//   --requests           print the handed-over arguments ("REQUESTS a b") instead of ACTIVATED
//   --defer-handler      set the handler only on "SET" from stdin; print "PENDING" once a
//                        launch waits for it, and "SET DONE" after setting it
//
// First copy: prints "RUNNING <pid>", then "ACTIVATED <n>" per later launch; "QUIT" on stdin
// or end of stdin ends it with 0. Later copy: silent, 0. Other lock failure: logs and ends 1.

#include "SingleInstanceController.h"
#include "SingleInstanceStartup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSettings>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("local"));

    QString lockDir;
    QString identifier = QStringLiteral("com.local.Quorvane");
    QString settingsPath;
    QStringList requestArguments;
    bool printRequests = false;
    bool deferHandler = false;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        const QString next = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (arg == QLatin1String("--lock-dir"))
            lockDir = next, ++i;
        else if (arg == QLatin1String("--id"))
            identifier = next, ++i;
        else if (arg == QLatin1String("--settings"))
            settingsPath = next, ++i;
        else if (arg == QLatin1String("--request-arg"))
            requestArguments.append(next), ++i;
        else if (arg == QLatin1String("--requests"))
            printRequests = true;
        else if (arg == QLatin1String("--defer-handler"))
            deferHandler = true;
    }

    std::unique_ptr<QSettings> settings;
    if (!settingsPath.isEmpty())
        settings = std::make_unique<QSettings>(settingsPath, QSettings::IniFormat);
    const SingleInstanceConfiguration configuration(
        identifier,
        SingleInstancePolicy::userDefaults(settings.get(), QStringLiteral("allowMultipleInstances")),
        lockDir.isEmpty() ? SingleInstanceLockLocation::applicationSupport()
                          : SingleInstanceLockLocation::directory(QUrl::fromLocalFile(lockDir)));
    const DuplicateLaunchRequest request(requestArguments, {}, QDateTime::currentDateTimeUtc());

    SingleInstanceStartupResult result = SingleInstanceController::start(configuration, request);
    switch (result.kind) {
    case SingleInstanceStartupResult::Kind::AlreadyRunning:
        return 0;
    case SingleInstanceStartupResult::Kind::Failed:
        SingleInstanceStartup::logLockFailure(result.error);
        return 1;
    case SingleInstanceStartupResult::Kind::Run:
        break;
    }
    SingleInstanceController *controller = result.controller.get();

    int activations = 0;
    const auto installHandler = [&] {
        if (printRequests) {
            controller->setDuplicateLaunchHandler([](const QList<DuplicateLaunchRequest> &requests) {
                QStringList handed;
                for (const DuplicateLaunchRequest &r : requests)
                    handed += r.arguments();
                say(QStringLiteral("REQUESTS ") + handed.join(QLatin1Char(' ')));
            });
        } else {
            controller->setActivationHandler(
                [&activations] { say(QStringLiteral("ACTIVATED %1").arg(++activations)); });
        }
    };

    QTimer pendingWatch;
    if (deferHandler) {
        pendingWatch.setInterval(10);
        QObject::connect(&pendingWatch, &QTimer::timeout, [&] {
            if (controller->isActivationPending()) {
                pendingWatch.stop();
                say(QStringLiteral("PENDING"));
            }
        });
        pendingWatch.start();
    } else {
        installHandler();
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray buffered;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[256];
        const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (count <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        buffered.append(chunk, count);
        qsizetype newline;
        while ((newline = buffered.indexOf('\n')) >= 0) {
            const QByteArray command = buffered.left(newline).trimmed();
            buffered.remove(0, newline + 1);
            if (command == "SET") {
                installHandler();
                say(QStringLiteral("SET DONE"));
            } else if (command == "QUIT") {
                QCoreApplication::quit();
            }
        }
    });

    say(QStringLiteral("RUNNING %1 %2")
            .arg(QCoreApplication::applicationPid())
            .arg(controller->isEnforcingSingleInstance() ? QStringLiteral("enforcing")
                                                         : QStringLiteral("multiple")));
    return app.exec();
}
