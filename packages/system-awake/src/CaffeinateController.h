#pragma once

#include "CaffeinateAssertion.h"
#include "CaffeinateLaunching.h"
#include "CaffeinateState.h"

#include <QObject>
#include <QUuid>

#include <memory>
#include <optional>

// Keeps the computer awake by holding the keep-awake tool as a child process while on. Lives and
// is used on the main thread; the end of the child is handed to it there.
class CaffeinateController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active READ isActive NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ isFailed NOTIFY stateChanged)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY stateChanged)

public:
    // The application's controller: systemd-inhibit, bound to this process so that keep-awake
    // never outlives the application, even after a crash.
    explicit CaffeinateController(QObject *parent = nullptr);
    CaffeinateController(std::shared_ptr<CaffeinateLaunching> launcher, std::optional<qint32> boundProcessID,
                         QObject *parent = nullptr);
    // Ends a tool still held.
    ~CaffeinateController() override;

    CaffeinateState state() const { return m_state; }

    // False as soon as the held tool has ended, even before the state has caught up.
    bool isActive() const;
    bool isFailed() const { return m_state.isFailed(); }
    QString failureMessage() const { return m_state.message(); }
    // What the user is told of a failure, with the tool's reason; empty unless failed.
    QString failureText() const
    {
        return isFailed() ? QStringLiteral("Could not keep the computer awake: ") + failureMessage()
                          : QString();
    }
    std::optional<qint32> boundProcessID() const { return m_boundProcessID; }

    // Launches the tool; a tool already running with the same assertions is kept.
    void start(const QList<CaffeinateAssertion> &assertions = CaffeinateAssertions::standard());
    // Ends the held tool, if any; always ends inactive.
    void stop();
    void toggle(const QList<CaffeinateAssertion> &assertions = CaffeinateAssertions::standard());

Q_SIGNALS:
    // Emitted on every assignment of the state, also when the value stays the same.
    void stateChanged();

private:
    struct Link;

    void setState(const CaffeinateState &state);
    void processDidTerminate(const QUuid &processID);

    CaffeinateState m_state;
    std::shared_ptr<CaffeinateLaunching> m_launcher;
    std::optional<qint32> m_boundProcessID;
    std::shared_ptr<CaffeinateProcess> m_process;
    std::shared_ptr<Link> m_link;
};
