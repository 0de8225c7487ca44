#pragma once

#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

// A listener for one activation signal. It stops listening on cancel() or destruction,
// whichever comes first.
class DuplicateLaunchSignalObservation
{
public:
    DuplicateLaunchSignalObservation(const QString &name, std::unique_ptr<QLocalServer> server);
    ~DuplicateLaunchSignalObservation();

    DuplicateLaunchSignalObservation(const DuplicateLaunchSignalObservation &) = delete;
    DuplicateLaunchSignalObservation &operator=(const DuplicateLaunchSignalObservation &) = delete;

    QString name() const { return m_name; }
    bool isCancelled() const { return m_isCancelled; }
    // False when the socket could not be set up; signals are then never received.
    bool isListening() const;

    void cancel();

private:
    QString m_name;
    std::unique_ptr<QLocalServer> m_server;
    bool m_isCancelled = false;
};
