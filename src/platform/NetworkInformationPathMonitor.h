#pragma once

#include "platform/NetworkPathMonitor.h"

#include <QMetaObject>

// The path from QNetworkInformation (NetworkManager on Linux) for reachability changes, with
// the interface names of the interfaces that are up, running and not loopback. Without a
// backend only the first report is made.
class NetworkInformationPathMonitor : public NetworkPathMonitor
{
    Q_OBJECT

public:
    using NetworkPathMonitor::NetworkPathMonitor;
    ~NetworkInformationPathMonitor() override;

    void start() override;
    void stop() override;

    static QStringList usableInterfaceNames();

private:
    void report();

    QList<QMetaObject::Connection> m_connections;
    bool m_started = false;
};
