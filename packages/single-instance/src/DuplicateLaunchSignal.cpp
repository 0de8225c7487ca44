#include "DuplicateLaunchSignal.h"

#include "SingleInstanceLog.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace DuplicateLaunchSignal {

namespace {

constexpr int connectTimeoutMs = 1000;

} // namespace

QString socketPath(const QString &name)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(name);
}

bool post(const QString &name)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath(name));
    // A completed connect means the listener's backlog holds it; accepting it is the signal.
    if (!socket.waitForConnected(connectTimeoutMs))
        return false;
    socket.abort();
    return true;
}

std::unique_ptr<DuplicateLaunchSignalObservation> observe(const QString &name, std::function<void()> handler)
{
    const QString path = socketPath(name);
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer *raw = server.get();
    QObject::connect(raw, &QLocalServer::newConnection, raw, [raw, handler = std::move(handler)] {
        while (QLocalSocket *connection = raw->nextPendingConnection()) {
            connection->abort();
            connection->deleteLater();
            // Queued on the server, so a signal accepted just before a cancel is dropped with it.
            QMetaObject::invokeMethod(raw, handler, Qt::QueuedConnection);
        }
    });

    // Only the lock holder gets here, so a socket file already at the path is left over from a
    // copy that ended without closing it.
    QLocalServer::removeServer(path);
    if (!raw->listen(path))
        qCWarning(lcSingleInstance).noquote() << QStringLiteral("Cannot listen for the activation signal on")
                                              << path << QStringLiteral("-") << raw->errorString();
    return std::make_unique<DuplicateLaunchSignalObservation>(name, std::move(server));
}

} // namespace DuplicateLaunchSignal
