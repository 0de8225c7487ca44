#pragma once

#include "DuplicateLaunchRequest.h"
#include "SingleInstanceConfiguration.h"
#include "SingleInstanceStartupResult.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class DuplicateLaunchSignalObservation;
class InstanceLock;

// Keeps one running copy per user. The first copy holds the lock (for as long as this object
// lives) and listens for later launches; a later copy leaves its request, wakes the first one
// and ends. Lives on the main thread; handlers run there.
class SingleInstanceController : public QObject
{
    Q_OBJECT

public:
    using ActivationHandler = std::function<void()>;
    using DuplicateLaunchHandler = std::function<void(const QList<DuplicateLaunchRequest> &)>;

    ~SingleInstanceController() override;

    // Call once at process entry on the main thread, after the Q(Core)Application exists.
    // - the policy allows several copies: Run, without lock or listener; nothing touches disk.
    // - lock taken: Run, listening for the activation signal.
    // - lock held by another copy: `duplicateLaunchRequest` is handed over and the holder woken
    //   (retried for up to 2 s while the holder is not listening yet); AlreadyRunning.
    // - any other lock error: the request is handed over all the same (a running copy still
    //   comes forward); Failed with the error's text.
    static SingleInstanceStartupResult start(const SingleInstanceConfiguration &configuration,
                                             const DuplicateLaunchRequest &duplicateLaunchRequest);

    // Called on the main thread once per later launch. A launch that arrived before any
    // handler was set is delivered once, right inside this call.
    void setActivationHandler(ActivationHandler handler);
    // Like setActivationHandler, with the requests waiting at that moment, oldest first.
    void setDuplicateLaunchHandler(DuplicateLaunchHandler handler);

    // Stops listening for later launches and gives up the lock, so that a launch during a quit
    // that still has work to finish starts a new copy instead of handing over to this one.
    void release();

    const SingleInstanceConfiguration &configuration() const { return m_configuration; }
    // True exactly when this process holds the lock.
    bool isEnforcingSingleInstance() const { return m_lock != nullptr; }
    // A later launch arrived while no handler was set, and waits for one.
    bool isActivationPending() const { return m_pendingActivation; }

private:
    SingleInstanceController(const SingleInstanceConfiguration &configuration,
                             std::unique_ptr<InstanceLock> lock);

    void startObservingDuplicateLaunches();
    void handleActivation();
    void deliverPendingActivation();

    SingleInstanceConfiguration m_configuration;
    std::unique_ptr<InstanceLock> m_lock;
    std::unique_ptr<DuplicateLaunchSignalObservation> m_observation;
    DuplicateLaunchHandler m_activationHandler;
    bool m_pendingActivation = false;
};
