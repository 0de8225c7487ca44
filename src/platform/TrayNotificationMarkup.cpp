/*
 * Decides whether notification bodies may carry markup by asking the session's notification server
 * for its capabilities over blocking D-Bus calls, each capped at one second. On X11 the answer is
 * false unless a StatusNotifier host is registered.
 */
#include "platform/TrayNotificationMarkup.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QStringList>

namespace TrayNotificationMarkup {

namespace {

constexpr int kTimeoutMs = 1000;

// The test Qt makes before it puts the tray icon into a StatusNotifier host.
bool hasStatusNotifierHost(const QDBusConnection &bus)
{
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnectionInterface *daemon = bus.interface();
    // A missing watcher service ends the test before the property call can wait out the timeout.
    if (!daemon || !daemon->isServiceRegistered(watcher).value())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(watcher, QStringLiteral("/StatusNotifierWatcher"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusReply<QDBusVariant> reply = bus.call(get, QDBus::Block, kTimeoutMs);
    // A failed or timed-out reply counts as no host.
    return reply.isValid() && reply.value().variant().toBool();
}

} // namespace

bool bodyIsMarkup(bool onX11, const QDBusConnection &bus)
{
    // An unconnected bus means no markup, without any call.
    if (!bus.isConnected())
        return false;
    if (onX11 && !hasStatusNotifierHost(bus))
        return false;
    const QDBusMessage capabilities = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"));
    const QDBusReply<QStringList> reply = bus.call(capabilities, QDBus::Block, kTimeoutMs);
    // Only the "body-markup" capability counts; an error or timeout reply means no markup.
    return reply.isValid() && reply.value().contains(QStringLiteral("body-markup"));
}

} // namespace TrayNotificationMarkup
