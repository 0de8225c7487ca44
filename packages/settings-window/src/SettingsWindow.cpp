#include "SettingsWindow.h"

#include "SettingsWindowDelegate.h"
#include "WindowGeometry.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

SettingsWindow::SettingsWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

// m_frameAutosave writes a pending frame as it is destroyed, while this window still exists.
SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::setContentView(QWidget *content)
{
    if (content == m_content)
        return;
    delete m_content;
    m_content = content;
    if (m_content) {
        m_contentMinimum = m_content->minimumSize();
        layout()->addWidget(m_content);
    }
}

void SettingsWindow::fitInsideScreen()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QRect client = geometry();
    const QRect framed = frameGeometry();
    if (m_content) {
        const QSize room(available.width() - (framed.width() - client.width()),
                         available.height() - (framed.height() - client.height()));
        m_content->setMinimumSize(m_contentMinimum.boundedTo(room.expandedTo(QSize(1, 1))));
        // The window takes the new minimum now, before it is resized.
        layout()->activate();
    }
    WindowGeometry::fitInsideScreen(this);
    m_fitsOnceFramed = !isVisible() || frameGeometry() == geometry();
}

void SettingsWindow::fitOnceFramed()
{
    if (!m_fitsOnceFramed || !isVisible() || frameGeometry() == geometry())
        return;
    m_fitsOnceFramed = false;
    fitInsideScreen();
    m_fitsOnceFramed = false;
}

bool SettingsWindow::setFrameAutosaveName(const QString &name)
{
    m_frameAutosave.setName(name);
    return m_frameAutosave.restore();
}

void SettingsWindow::saveFrame()
{
    m_frameAutosave.save();
}

QString SettingsWindow::frameSettingsKey(const QString &name)
{
    return WindowFrameAutosave::settingsKey(name);
}

void SettingsWindow::closeEvent(QCloseEvent *event)
{
    saveFrame();
    event->accept();
    if (m_delegate)
        m_delegate->windowWillClose(this);
}

// The frame write that moves and resizes start is m_frameAutosave's (it watches this window).
void SettingsWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    fitOnceFramed();
}

void SettingsWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitOnceFramed();
}

// Some window systems know the frame as soon as the window is shown, others report it later
// with a move.
void SettingsWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitOnceFramed();
}
