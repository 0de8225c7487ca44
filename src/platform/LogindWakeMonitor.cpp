/*
 * Subscribes to logind's PrepareForSleep signal once, in the constructor, and reports only its
 * false call, the end of a sleep, as resumed().
 */
#include "platform/LogindWakeMonitor.h"

LogindWakeMonitor::LogindWakeMonitor(QObject *parent)
    : LogindWakeMonitor(QDBusConnection::systemBus(), parent)
{ }

LogindWakeMonitor::LogindWakeMonitor(const QDBusConnection &bus, QObject *parent)
    : SystemWakeMonitor(parent)
{
    QDBusConnection connection = bus;
    // On an unconnected bus no subscription is tried, so m_listening stays false.
    if (connection.isConnected())
        m_listening = connection.connect(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
            SLOT(prepareForSleep(bool)));
}

void LogindWakeMonitor::prepareForSleep(bool starting)
{
    if (!starting)
        Q_EMIT resumed();
}
