/*
 * Watches one window through an event filter. Moves and resizes of the visible window restart a
 * single-shot timer, and its timeout calls save, so a drag yields one write once it settles.
 * Quitting, hiding (when enabled) and destruction flush a write that is still due. save and
 * restore both use settingsKey(name).
 */
#include "WindowFrameAutosave.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>
#include <QWidget>

WindowFrameAutosave::WindowFrameAutosave(QWidget *window, const QString &name, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_name(name)
{
    m_saveTimer.setSingleShot(true);
    // Each write rewrites the whole settings file: once a drag settles, not at every step.
    m_saveTimer.setInterval(500);
    connect(&m_saveTimer, &QTimer::timeout, this, &WindowFrameAutosave::save);
    // Quitting with a move still pending keeps it too.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        // A pending timer means a move not yet written. With savesOnHideAndQuit set, a shown
        // window is written even if it never moved.
        if (m_saveTimer.isActive() || (m_savesOnHideAndQuit && m_window && m_window->isVisible()))
            save();
    });
    if (m_window)
        m_window->installEventFilter(this);
}

WindowFrameAutosave::~WindowFrameAutosave()
{
    // A write still waiting on the timer is done now rather than lost.
    if (m_saveTimer.isActive())
        save();
    if (m_window)
        m_window->removeEventFilter(this);
}

bool WindowFrameAutosave::restore()
{
    if (!m_window || m_name.isEmpty())
        return false;
    const QByteArray frame = QSettings().value(settingsKey(m_name)).toByteArray();
    return !frame.isEmpty() && m_window->restoreGeometry(frame);
}

void WindowFrameAutosave::save()
{
    m_saveTimer.stop();
    if (m_window && !m_name.isEmpty())
        QSettings().setValue(settingsKey(m_name), m_window->saveGeometry());
}

QString WindowFrameAutosave::settingsKey(const QString &name)
{
    return QStringLiteral("WindowFrames/") + name;
}

bool WindowFrameAutosave::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.data()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (m_window->isVisible())
                m_saveTimer.start();
            break;
        case QEvent::Hide:
            if (m_savesOnHideAndQuit)
                save();
            break;
        default:
            break;
        }
    }
    // Never filters the event out, so the window still gets every move, resize and hide.
    return QObject::eventFilter(watched, event);
}
