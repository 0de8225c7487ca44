#include "SettingsWindow.h"

#include "SettingsWindowDelegate.h"
#include "WindowGeometry.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>

SettingsWindow::SettingsWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_frameSaveTimer.setSingleShot(true);
    m_frameSaveTimer.setInterval(500);
    connect(&m_frameSaveTimer, &QTimer::timeout, this, &SettingsWindow::saveFrame);
    // Quitting with a move still pending keeps it too.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_frameSaveTimer.isActive())
            saveFrame();
    });
}

SettingsWindow::~SettingsWindow()
{
    if (m_frameSaveTimer.isActive())
        saveFrame();
}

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
    m_autosaveName = name;
    if (name.isEmpty())
        return false;
    const QByteArray frame = QSettings().value(frameSettingsKey(name)).toByteArray();
    return !frame.isEmpty() && restoreGeometry(frame);
}

void SettingsWindow::saveFrame()
{
    m_frameSaveTimer.stop();
    if (m_autosaveName.isEmpty())
        return;
    QSettings().setValue(frameSettingsKey(m_autosaveName), saveGeometry());
}

QString SettingsWindow::frameSettingsKey(const QString &name)
{
    return QStringLiteral("WindowFrames/") + name;
}

void SettingsWindow::closeEvent(QCloseEvent *event)
{
    saveFrame();
    event->accept();
    if (m_delegate)
        m_delegate->windowWillClose(this);
}

// Frames are kept as they change, like a frame autosave, but written once a drag settles:
// each write rewrites the whole settings file. Moves of a hidden window (before the first show)
// are not frames the user chose.
void SettingsWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (isVisible())
        m_frameSaveTimer.start();
    fitOnceFramed();
}

void SettingsWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (isVisible())
        m_frameSaveTimer.start();
    fitOnceFramed();
}

// Some window systems know the frame as soon as the window is shown, others report it later
// with a move.
void SettingsWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitOnceFramed();
}
