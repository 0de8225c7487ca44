#include "SingleInstanceController.h"

#include "DuplicateLaunchRequestStore.h"
#include "DuplicateLaunchSignal.h"
#include "InstanceLock.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>

namespace {

// How long a later copy keeps trying to reach a holder that has the lock but is not listening
// yet (the moment between its flock() and its listen()).
constexpr int holderListenPatienceMs = 2000;
constexpr int holderListenRetryMs = 20;

void handOver(const SingleInstanceConfiguration &configuration, const DuplicateLaunchRequest &request,
              bool holderIsRunning)
{
    bool delivered = false;
    // Errors of the hand-over are not ours to report: this copy ends either way.
    DuplicateLaunchRequestStore::post(request, configuration, &delivered);
    if (!holderIsRunning)
        return;
    const QDeadlineTimer deadline(holderListenPatienceMs);
    while (!delivered && !deadline.hasExpired()) {
        QThread::msleep(holderListenRetryMs);
        delivered = DuplicateLaunchSignal::post(configuration.activationSignalName());
    }
}

} // namespace

SingleInstanceController::SingleInstanceController(const SingleInstanceConfiguration &configuration,
                                                   std::unique_ptr<InstanceLock> lock)
    : m_configuration(configuration)
    , m_lock(std::move(lock))
{ }

SingleInstanceController::~SingleInstanceController() = default;

SingleInstanceStartupResult
SingleInstanceController::start(const SingleInstanceConfiguration &configuration,
                                const DuplicateLaunchRequest &duplicateLaunchRequest)
{
    SingleInstanceStartupResult result;
    if (configuration.policy().allowsMultipleInstances()) {
        result.kind = SingleInstanceStartupResult::Kind::Run;
        result.controller.reset(new SingleInstanceController(configuration, nullptr));
        return result;
    }

    std::optional<InstanceLockError> error;
    auto lock = InstanceLock::acquire(configuration.lockUrl(), &error);
    if (lock) {
        result.kind = SingleInstanceStartupResult::Kind::Run;
        result.controller.reset(new SingleInstanceController(configuration, std::move(lock)));
        result.controller->startObservingDuplicateLaunches();
        return result;
    }

    const bool alreadyRunning = error->kind() == InstanceLockError::Kind::AlreadyRunning;
    handOver(configuration, duplicateLaunchRequest, alreadyRunning);
    if (alreadyRunning) {
        result.kind = SingleInstanceStartupResult::Kind::AlreadyRunning;
        return result;
    }
    result.kind = SingleInstanceStartupResult::Kind::Failed;
    result.error = error->description();
    return result;
}

void SingleInstanceController::startObservingDuplicateLaunches()
{
    // The observer already calls back as a later task on this (the main) thread. It holds this
    // object weakly: a signal after destruction does nothing.
    QPointer<SingleInstanceController> self(this);
    m_observation = DuplicateLaunchSignal::observe(m_configuration.activationSignalName(), [self] {
        if (self)
            self->handleActivation();
    });
}

void SingleInstanceController::release()
{
    // The listener goes first: a new holder must find the socket name free.
    m_observation.reset();
    m_lock.reset();
}

void SingleInstanceController::handleActivation()
{
    if (!m_activationHandler) {
        m_pendingActivation = true;
        return;
    }
    const auto handler = m_activationHandler;
    handler(DuplicateLaunchRequestStore::consumePending(m_configuration));
}

void SingleInstanceController::setDuplicateLaunchHandler(DuplicateLaunchHandler handler)
{
    m_activationHandler = std::move(handler);
    deliverPendingActivation();
}

void SingleInstanceController::setActivationHandler(ActivationHandler handler)
{
    if (!handler) {
        setDuplicateLaunchHandler(nullptr);
        return;
    }
    setDuplicateLaunchHandler(
        [handler = std::move(handler)](const QList<DuplicateLaunchRequest> &) { handler(); });
}

void SingleInstanceController::deliverPendingActivation()
{
    if (!m_pendingActivation || !m_activationHandler)
        return;
    m_pendingActivation = false;
    const auto handler = m_activationHandler;
    handler(DuplicateLaunchRequestStore::consumePending(m_configuration));
}
