/*
 * Loads a QNetworkInformation backend on start, reports on each reachability or medium change, and
 * makes one first report through a queued single shot. m_started guards start() against a second
 * call and the queued report against a stop() that came before it.
 */
#include "platform/NetworkInformationPathMonitor.h"

#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QTimer>

NetworkInformationPathMonitor::~NetworkInformationPathMonitor()
{
    stop();
}

void NetworkInformationPathMonitor::start()
{
    if (m_started)
        return;
    m_started = true;
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        QNetworkInformation *information = QNetworkInformation::instance();
        m_connections.append(connect(information, &QNetworkInformation::reachabilityChanged, this,
                                     &NetworkInformationPathMonitor::report));
        m_connections.append(connect(information, &QNetworkInformation::transportMediumChanged, this,
                                     &NetworkInformationPathMonitor::report));
    }
    // The flag is read when the timer fires, so a stop() before then drops this report.
    QTimer::singleShot(0, this, [this] {
        if (m_started)
            report();
    });
}

void NetworkInformationPathMonitor::stop()
{
    m_started = false;
    // Only this object's own connections are cut; the shared QNetworkInformation instance stays
    // loaded.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
}

QStringList NetworkInformationPathMonitor::usableInterfaceNames()
{
    QStringList names;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack))
            names.append(interface.name());
    }
    return names;
}

void NetworkInformationPathMonitor::report()
{
    const QStringList names = usableInterfaceNames();
    QNetworkInformation *information = QNetworkInformation::instance();
    // With no backend instance, reachability counts as Unknown.
    const QNetworkInformation::Reachability reachability
        = information ? information->reachability() : QNetworkInformation::Reachability::Unknown;
    bool satisfied = false;
    switch (reachability) {
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        satisfied = true;
        break;
    case QNetworkInformation::Reachability::Unknown:
        // Unknown reachability falls back to the interface list: any up, running, non-loopback
        // interface counts as usable.
        satisfied = !names.isEmpty();
        break;
    case QNetworkInformation::Reachability::Disconnected:
        break;
    }
    Q_EMIT pathUpdated(satisfied, names);
}
