/*
 * Builds the tray-mode quit menu and keeps it alive through a hidden host object that the
 * file-scope installedHost points to, which is what mainMenu reads. installQuitMenu deletes the
 * previous host, builds a parentless bar with one menu and a quit action, and hands them to a new
 * QuitMenuHost. The host filters every application event and adds the quit action to each
 * top-level window as it is shown, and to those already visible when it is created. The host
 * deletes itself when the application is about to quit.
 */
#include "AccessoryAppCommandMenu.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace {

// Owns the installed menu bar and gives its quit action to each top-level window as it is shown,
// so the shortcut works where no global menu bar carries it.
class QuitMenuHost : public QObject
{
public:
    QuitMenuHost(QMenuBar *menuBar, QAction *quitAction)
        : m_menuBar(menuBar)
        , m_quitAction(quitAction)
    {
        // Filtering on qApp sees the Show event of every widget, so windows created after the
        // install get the action too.
        qApp->installEventFilter(this);
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            if (window->isVisible())
                adopt(window);
        }
        // The destructor deletes the menu bar, which has no parent to do it.
        connect(qApp, &QCoreApplication::aboutToQuit, this, &QObject::deleteLater);
    }

    ~QuitMenuHost() override { delete m_menuBar; }

    QMenuBar *menuBar() const { return m_menuBar; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            adopt(static_cast<QWidget *>(watched));
        return false;
    }

private:
    void adopt(QWidget *widget) const
    {
        // QPointer turns null once the action is deleted. Menus are skipped because a popup menu
        // is itself a window.
        if (!m_quitAction || !widget->isWindow() || qobject_cast<QMenu *>(widget))
            return;
        switch (widget->windowType()) {
        case Qt::Window:
        case Qt::Dialog:
        case Qt::Sheet:
        case Qt::Drawer:
        case Qt::Popup:
        case Qt::Tool:
            // The contains check keeps a window that is shown again from getting the action twice.
            if (!widget->actions().contains(m_quitAction))
                widget->addAction(m_quitAction);
            break;
        default:
            break;
        }
    }

    QPointer<QMenuBar> m_menuBar;
    QPointer<QAction> m_quitAction;
};

QPointer<QuitMenuHost> installedHost;

} // namespace

namespace AccessoryAppCommandMenu {

QString resolvedAppName(const std::optional<QString> &appName)
{
    const QString trimmed = appName ? appName->trimmed() : QString();
    if (!trimmed.isEmpty())
        return trimmed;
    const QString processName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return processName.isEmpty() ? QCoreApplication::applicationName() : processName;
}

QMenuBar *installQuitMenu(const std::optional<QString> &appName)
{
    // Deleting the old host deletes its menu bar and, through ownership, its quit action, so
    // windows lose the old command.
    delete installedHost.data();

    auto *menuBar = new QMenuBar;
    auto *menu = new QMenu(menuBar);
    menuBar->addMenu(menu);
    // An "&" in the name is shown as written, not taken as a mnemonic.
    QString name = resolvedAppName(appName);
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    auto *quit = new QAction(QStringLiteral("Quit ") + name, menu);
    // The platform's quit keys; Ctrl+Q where the platform's key scheme has none.
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (keys.isEmpty())
        keys.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcuts(keys);
    quit->setShortcutContext(Qt::ApplicationShortcut);
    // Queued, so the quit runs from the event loop after the triggering event has returned.
    QObject::connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    menu->addAction(quit);

    installedHost = new QuitMenuHost(menuBar, quit);
    return menuBar;
}

QMenuBar *mainMenu()
{
    return installedHost ? installedHost->menuBar() : nullptr;
}

} // namespace AccessoryAppCommandMenu
