#include "platform/KeyringSecretStore.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

// Runs the job to its end and leaves it for the caller to inspect.
void runToEnd(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job.start();
    // A job that fails at once (no keyring backend) finishes inside start(). While the keyring
    // answers, clicks and keys wait: one could delete the caller (switching the settings pane) or
    // run it again. A close asked by the window manager is not held back.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Whether a keyring QtKeychain speaks to is on the session bus, running or startable. Asked
// only after a failed job: QtKeychain reports a missing service as an unknown error. The bus
// named in the environment is dialled afresh each time, as the keyring job does.
bool keyringServiceReachable()
{
    static const QStringList services { QStringLiteral("org.freedesktop.secrets"),
                                        QStringLiteral("org.kde.kwalletd6"),
                                        QStringLiteral("org.kde.kwalletd5") };
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    const QString probeName = QStringLiteral("quorvane-keyring-probe");
    QDBusConnection bus = address.isEmpty() ? QDBusConnection::sessionBus()
                                            : QDBusConnection::connectToBus(address, probeName);
    bool reachable = false;
    if (bus.isConnected() && bus.interface()) {
        QDBusConnectionInterface *daemon = bus.interface();
        const QDBusReply<QStringList> activatable = daemon->call(QStringLiteral("ListActivatableNames"));
        for (const QString &service : services) {
            if (daemon->isServiceRegistered(service).value()
                || (activatable.isValid() && activatable.value().contains(service)))
                reachable = true;
        }
    }
    if (!address.isEmpty())
        QDBusConnection::disconnectFromBus(probeName);
    return reachable;
}

} // namespace

std::optional<QByteArray> KeyringSecretStore::read(const QString &service, const QString &account)
{
    QKeychain::ReadPasswordJob job(service);
    job.setKey(account);
    runToEnd(job);
    if (job.error() != QKeychain::NoError)
        return std::nullopt;
    return job.binaryData();
}

bool KeyringSecretStore::write(const QString &service, const QString &account, const QByteArray &value,
                               QString *error)
{
    QKeychain::WritePasswordJob job(service);
    job.setKey(account);
    job.setBinaryData(value);
    runToEnd(job);
    if (job.error() == QKeychain::NoError)
        return true;
    if (error) {
        if (job.error() == QKeychain::NoBackendAvailable || !keyringServiceReachable())
            *error = QCoreApplication::translate("KeyringSecretStore",
                                                 "no keyring (Secret Service) is available");
        else
            *error = job.errorString();
    }
    return false;
}

void KeyringSecretStore::remove(const QString &service, const QString &account)
{
    QKeychain::DeletePasswordJob job(service);
    job.setKey(account);
    runToEnd(job);
}
