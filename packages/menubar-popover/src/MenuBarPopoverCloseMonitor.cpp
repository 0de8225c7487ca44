#include "MenuBarPopoverCloseMonitor.h"

#include "MenuBarPopover.h"
#include "MenuBarPopoverPointerWatcher.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

// Watches the application's events, its focus and the presses on the rest of the display while
// its popover is shown. Holds the popover weakly; only the monitor's table holds the session.
class MenuBarPopoverCloseMonitor::Session : public QObject
{
public:
    Session(MenuBarPopover *popover, ButtonGeometry buttonGeometry,
            std::function<void(Session *)> onInvalidate)
        : m_popover(popover)
        , m_buttonGeometry(std::move(buttonGeometry))
        , m_onInvalidate(std::move(onInvalidate))
    {
        // The end of the showing is handled on a later pass, like any window-system notice.
        m_closedConnection = QObject::connect(popover, &MenuBarPopover::closed, this, &Session::invalidate,
                                              Qt::QueuedConnection);
        m_destroyedConnection = QObject::connect(popover, &QObject::destroyed, this, &Session::invalidate);
        qApp->installEventFilter(this);
        m_filtering = true;
        m_focusConnection
            = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, this, &Session::handleFocusWindow);
        // Presses in other applications' windows: without a window manager they take no focus
        // from the popover, so focus alone would not tell.
        m_pointerWatcher = std::make_unique<MenuBarPopoverPointerWatcher>([this] { handleAnyPress(); });
    }

    ~Session() override { removeWatchers(); }

    // Safe to repeat.
    void invalidate()
    {
        removeWatchers();
        if (auto onInvalidate = std::exchange(m_onInvalidate, nullptr))
            onInvalidate(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            return handleKey(static_cast<QKeyEvent *>(event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return handleMousePress(watched, static_cast<QMouseEvent *>(event));
        case QEvent::ApplicationStateChange:
            if (watched == qApp
                && static_cast<QApplicationStateChangeEvent *>(event)->applicationState()
                    != Qt::ApplicationActive)
                closePopover();
            return false;
        default:
            return false;
        }
    }

private:
    // A menu or list opened from the content is a popup of its own above ours: its keys and
    // clicks are its business.
    bool anotherPopupIsOnTop() const
    {
        QWidget *top = QApplication::activePopupWidget();
        return top && top != m_popover;
    }

    bool handleKey(QKeyEvent *event)
    {
        if (event->key() != Qt::Key_Escape || !m_popover || !m_popover->isVisible() || anotherPopupIsOnTop())
            return false;
        closePopover();
        return true;
    }

    bool handleMousePress(QObject *watched, QMouseEvent *event)
    {
        if (!m_popover || !m_popover->isVisible() || !watched->isWidgetType() || anotherPopupIsOnTop())
            return false;
        if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
            return false;
        const QPoint global = event->globalPosition().toPoint();
        if (m_popover->frameGeometry().contains(global))
            return false;
        const QRect button = m_buttonGeometry ? m_buttonGeometry() : QRect();
        if (!button.isEmpty() && button.contains(global)) {
            // A left press on the tray icon closes the popover here and goes no further, so the
            // icon's own click cannot open it again right away. A right press goes on: it opens
            // the icon's menu.
            closePopover();
            return event->button() == Qt::LeftButton;
        }
        // Elsewhere: close; the press still reaches the window it was meant for.
        closePopover();
        return false;
    }

    // A press anywhere on the display; presses in this application's windows have been handled
    // by the event filter already, and the tray icon's are left to it.
    void handleAnyPress()
    {
        if (!m_popover || !m_popover->isVisible() || anotherPopupIsOnTop())
            return;
        const QPoint global = QCursor::pos();
        if (m_popover->frameGeometry().contains(global))
            return;
        const QRect button = m_buttonGeometry ? m_buttonGeometry() : QRect();
        if (!button.isEmpty() && button.contains(global))
            return;
        closePopover();
    }

    // Another window of this application took the focus (a menu of the content opened above the
    // popover does not count).
    void handleFocusWindow(QWindow *focus)
    {
        if (!focus || !m_popover || !m_popover->isVisible())
            return;
        const QWindow *own = m_popover->windowHandle();
        if (focus == own || own->isAncestorOf(focus) || focus->transientParent() == own)
            return;
        if (focus->type() == Qt::Popup || focus->type() == Qt::ToolTip)
            return;
        closePopover();
    }

    void closePopover()
    {
        if (m_popover)
            m_popover->performClose();
    }

    void removeWatchers()
    {
        if (m_filtering) {
            if (QCoreApplication *app = QCoreApplication::instance())
                app->removeEventFilter(this);
            m_filtering = false;
        }
        QObject::disconnect(m_closedConnection);
        QObject::disconnect(m_destroyedConnection);
        QObject::disconnect(m_focusConnection);
        // At once: a session that replaces this one watches the same presses.
        m_pointerWatcher.reset();
    }

    QPointer<MenuBarPopover> m_popover;
    ButtonGeometry m_buttonGeometry;
    std::function<void(Session *)> m_onInvalidate;
    QMetaObject::Connection m_closedConnection;
    QMetaObject::Connection m_destroyedConnection;
    QMetaObject::Connection m_focusConnection;
    std::unique_ptr<MenuBarPopoverPointerWatcher> m_pointerWatcher;
    bool m_filtering = false;
};

MenuBarPopoverCloseMonitor &MenuBarPopoverCloseMonitor::shared()
{
    static MenuBarPopoverCloseMonitor monitor;
    return monitor;
}

MenuBarPopoverCloseMonitor::~MenuBarPopoverCloseMonitor()
{
    const auto sessions = std::exchange(m_sessions, {});
    qDeleteAll(sessions);
}

void MenuBarPopoverCloseMonitor::install(MenuBarPopover *popover, ButtonGeometry buttonGeometry)
{
    if (Session *previous = m_sessions.value(popover))
        previous->invalidate();
    auto *session = new Session(popover, std::move(buttonGeometry),
                                [this, popover](Session *ended) { remove(popover, ended); });
    m_sessions.insert(popover, session);
}

bool MenuBarPopoverCloseMonitor::hasSession(const MenuBarPopover *popover) const
{
    return m_sessions.contains(popover);
}

void MenuBarPopoverCloseMonitor::remove(const MenuBarPopover *popover, Session *session)
{
    // Only the entry of this very session: a replacement installed meanwhile stays.
    if (m_sessions.value(popover) == session)
        m_sessions.remove(popover);
    session->deleteLater();
}
