/*
 * Holds at most one launched keep-awake process and mirrors it in a CaffeinateState, emitting
 * stateChanged on each assignment. start launches through the injected launcher and registers a
 * termination handler. That handler may run on another thread, so it reaches the controller only
 * through a shared Link whose pointer the destructor clears under the mutex, and it queues
 * processDidTerminate onto the controller's thread. Each launch is tagged with its process id, so
 * the end of a stopped or replaced process is ignored.
 */
#include "CaffeinateController.h"

#include "CaffeinateProcessLauncher.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>

#include <mutex>

// Lets termination handlers, which run on other threads, reach the controller only while it
// exists.
struct CaffeinateController::Link
{
    // Keeps the destructor from clearing controller while a handler is reading it.
    std::mutex mutex;
    CaffeinateController *controller = nullptr;
};

CaffeinateController::CaffeinateController(QObject *parent)
    : CaffeinateController(
        std::make_shared<CaffeinateProcessLauncher>(CaffeinateProcessLauncher::systemdInhibit()),
        qint32(QCoreApplication::applicationPid()), parent)
{ }

CaffeinateController::CaffeinateController(std::shared_ptr<CaffeinateLaunching> launcher,
                                           std::optional<qint32> boundProcessID, QObject *parent)
    : QObject(parent)
    , m_launcher(std::move(launcher))
    , m_boundProcessID(boundProcessID)
    , m_link(std::make_shared<Link>())
{
    m_link->controller = this;
}

CaffeinateController::~CaffeinateController()
{
    {
        std::lock_guard lock(m_link->mutex);
        m_link->controller = nullptr;
    }
    if (m_process)
        m_process->terminate();
}

bool CaffeinateController::isActive() const
{
    if (m_process && !m_process->isRunning())
        return false;
    return m_state.isActive();
}

void CaffeinateController::start(const QList<CaffeinateAssertion> &assertions)
{
    if (m_process && m_process->isRunning()) {
        // Same assertions in the same order keep the running process and its original start time,
        // though stateChanged still fires.
        if (m_state.isActive() && m_state.assertions() == assertions) {
            setState(CaffeinateState::active(m_state.startedAt(), assertions));
            return;
        }
        // A different list, or a state that is not active, ends the old process first, so two are
        // never held at once.
        stop();
    }

    CaffeinateLaunchResult launched
        = m_launcher->start(CaffeinateAssertions::flags(assertions), m_boundProcessID);
    if (!launched.process) {
        m_process.reset();
        const QString message = launched.errorMessage.isEmpty()
            ? QStringLiteral("The keep-awake tool could not be started.")
            : launched.errorMessage;
        setState(CaffeinateState::failed(message));
        return;
    }

    const QUuid processID = launched.process->id();
    // Captures the shared Link rather than this, so the handler stays valid after the controller
    // is destroyed.
    launched.process->setTerminationHandler([link = m_link, processID] {
        std::lock_guard lock(link->mutex);
        if (CaffeinateController *controller = link->controller) {
            QMetaObject::invokeMethod(
                controller, [controller, processID] { controller->processDidTerminate(processID); },
                Qt::QueuedConnection);
        }
    });
    m_process = std::move(launched.process);
    setState(CaffeinateState::active(QDateTime::currentDateTime(), assertions));
}

void CaffeinateController::stop()
{
    if (m_process)
        m_process->terminate();
    m_process.reset();
    setState(CaffeinateState::inactive());
}

void CaffeinateController::toggle(const QList<CaffeinateAssertion> &assertions)
{
    // A process that has ended, but whose queued end is not yet handled, would still read as
    // active in the state; it restarts here instead of stopping.
    if (m_process && !m_process->isRunning())
        start(assertions);
    else if (m_state.isActive())
        stop();
    else
        start(assertions);
}

void CaffeinateController::setState(const CaffeinateState &state)
{
    m_state = state;
    Q_EMIT stateChanged();
}

void CaffeinateController::processDidTerminate(const QUuid &processID)
{
    // A process stopped or replaced meanwhile no longer counts.
    if (!m_process || m_process->id() != processID)
        return;
    // systemd-inhibit starts fine and exits soon after when it cannot take the lock (no system
    // bus, no logind, refused): that is a failure to keep awake, not the user's stop.
    const QString failure = m_process->failureMessage();
    m_process.reset();
    setState(failure.isEmpty() ? CaffeinateState::inactive() : CaffeinateState::failed(failure));
}
