#include "views/settings/SettingsWindowController.h"

#include "SettingsWindow.h"
#include "SettingsWindowFactory.h"
#include "views/settings/SettingsView.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QScreen>

SettingsWindowController::SettingsWindowController(RepositoryScanner *scanner, RunnerMonitor *runnerMonitor,
                                                   QObject *parent)
    : QObject(parent)
    , m_scanner(scanner)
    , m_runnerMonitor(runnerMonitor)
{ }

SettingsWindowController::~SettingsWindowController()
{
    delete m_window.data();
}

SettingsView *SettingsWindowController::settingsView() const
{
    return m_window ? qobject_cast<SettingsView *>(m_window->contentView()) : nullptr;
}

void SettingsWindowController::show()
{
    if (!m_window) {
        auto *view = new SettingsView(m_scanner, m_runnerMonitor);
        // The content, not the window, carries the minimum; the window's layout passes it on.
        view->setMinimumSize(minimumContentSize);
        const WindowStyleMask style = WindowStyle::Titled | WindowStyle::Closable
            | WindowStyle::Miniaturizable | WindowStyle::Resizable;
        m_window = SettingsWindowFactory::makeWindow(contentSize, tr("Settings"), style, view,
                                                     frameAutosaveName(), this, openingScreen());
        for (QAction *action : std::as_const(m_windowActions)) {
            if (action)
                m_window->addAction(action);
        }
    }
    SettingsWindowFactory::present(m_window);
}

void SettingsWindowController::addWindowAction(QAction *action)
{
    m_windowActions.append(action);
    if (m_window)
        m_window->addAction(action);
}

QScreen *SettingsWindowController::openingScreen()
{
    // The screen of the window the user asked from (the main window, the popup), else the one
    // under the pointer.
    if (const QWidget *active = QApplication::activeWindow())
        return active->screen();
    return QGuiApplication::screenAt(QCursor::pos());
}

void SettingsWindowController::windowWillClose(SettingsWindow *window)
{
    if (window != m_window)
        return;
    m_window = nullptr;
    // Still inside the window's close event: delete it once that has returned.
    window->deleteLater();
}
