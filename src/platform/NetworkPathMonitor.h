#pragma once

#include <QObject>
#include <QStringList>

// Reports the usable network path: whether the computer can reach a network, and through which
// interfaces.
class NetworkPathMonitor : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Begins reporting; the current path is reported soon after, from the event loop.
    virtual void start() = 0;
    // No reports after this returns.
    virtual void stop() = 0;

Q_SIGNALS:
    // `satisfied` is false when no network is usable; `interfaceNames` lists the usable
    // interfaces in the order the system reports them.
    void pathUpdated(bool satisfied, const QStringList &interfaceNames);
};
