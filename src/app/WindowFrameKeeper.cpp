/*
 * Keeps one window's geometry in QSettings under a key built from its name. An event filter on the
 * window starts a delayed single-shot save on moves and resizes while the window is visible, and
 * saves at once on hide. Quit and the destructor flush a save that is still pending, and restore()
 * reads the same key back.
 */
#include "app/WindowFrameKeeper.h"

#include "SettingsWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

WindowFrameKeeper::WindowFrameKeeper(QWidget *window, const QString &name, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_name(name)
{
    m_saveTimer.setSingleShot(true);
    // Each write rewrites the whole settings file: once a drag settles, not at every step.
    m_saveTimer.setInterval(500);
    connect(&m_saveTimer, &QTimer::timeout, this, &WindowFrameKeeper::save);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        // At quit a visible window is saved even with no move pending, so its last frame is kept.
        if (m_saveTimer.isActive() || (m_window && m_window->isVisible()))
            save();
    });
    if (m_window)
        m_window->installEventFilter(this);
}

WindowFrameKeeper::~WindowFrameKeeper()
{
    if (m_saveTimer.isActive())
        save();
    if (m_window)
        m_window->removeEventFilter(this);
}

bool WindowFrameKeeper::restore()
{
    if (!m_window)
        return false;
    const QByteArray frame = QSettings().value(SettingsWindow::frameSettingsKey(m_name)).toByteArray();
    // A missing key reads as an empty array and counts as no kept frame, as does data that
    // restoreGeometry rejects.
    if (frame.isEmpty() || !m_window->restoreGeometry(frame))
        return false;
    if (QScreen *kept = QGuiApplication::screenAt(m_window->geometry().center()))
        m_window->setScreen(kept);
    return true;
}

void WindowFrameKeeper::save()
{
    // Stopping the timer first means a save forced by hide or quit is not written again when the
    // delay runs out.
    m_saveTimer.stop();
    if (m_window)
        QSettings().setValue(SettingsWindow::frameSettingsKey(m_name), m_window->saveGeometry());
}

bool WindowFrameKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.data()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            // Moves and resizes of a hidden window, such as ones set before it is first shown,
            // start no save.
            if (m_window->isVisible())
                m_saveTimer.start();
            break;
        case QEvent::Hide:
            save();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
