/*
 * Owns the local server for one activation signal and shuts it down at most once, through cancel()
 * or the destructor; isListening() turns false from then on.
 */
#include "DuplicateLaunchSignalObservation.h"

#include <QLocalServer>

DuplicateLaunchSignalObservation::DuplicateLaunchSignalObservation(const QString &name,
                                                                   std::unique_ptr<QLocalServer> server)
    : m_name(name)
    , m_server(std::move(server))
{ }

DuplicateLaunchSignalObservation::~DuplicateLaunchSignalObservation()
{
    cancel();
}

bool DuplicateLaunchSignalObservation::isListening() const
{
    return !m_isCancelled && m_server && m_server->isListening();
}

void DuplicateLaunchSignalObservation::cancel()
{
    if (m_isCancelled)
        return;
    // Set first so the destructor's later cancel() returns early instead of touching the reset
    // server.
    m_isCancelled = true;
    // Closing removes the socket file, so later posts find no listener.
    m_server->close();
    m_server.reset();
}
