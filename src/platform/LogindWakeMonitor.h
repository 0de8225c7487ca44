#pragma once

#include "platform/SystemWakeMonitor.h"

#include <QDBusConnection>

// Resume as systemd-logind announces it: PrepareForSleep(false) of org.freedesktop.login1 on
// the system bus. Without that bus (containers, no systemd) no resume is ever reported.
class LogindWakeMonitor : public SystemWakeMonitor
{
    Q_OBJECT

public:
    explicit LogindWakeMonitor(QObject *parent = nullptr);
    // For tests: listen on another bus.
    LogindWakeMonitor(const QDBusConnection &bus, QObject *parent = nullptr);

    bool isListening() const { return m_listening; }

private Q_SLOTS:
    void prepareForSleep(bool starting);

private:
    bool m_listening = false;
};
