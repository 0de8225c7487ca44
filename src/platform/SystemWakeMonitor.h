#pragma once

#include <QObject>

// Tells when the computer has woken from sleep.
class SystemWakeMonitor : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    // Emitted on the object's thread after each resume.
    void resumed();
};
