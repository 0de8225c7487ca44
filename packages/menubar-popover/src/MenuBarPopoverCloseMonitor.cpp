#include "MenuBarPopoverCloseMonitor.h"

#include "MenuBarPopover.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

// Watches the application's events while its popover is shown. Holds the popover weakly; only
// the monitor's table holds the session.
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
            // A press on the tray icon closes the popover here and goes no further, so the icon's
            // own click cannot open it again right away.
            m_popover->setAttribute(Qt::WA_NoMouseReplay, true);
            closePopover();
            if (m_popover)
                m_popover->setAttribute(Qt::WA_NoMouseReplay, false);
            return true;
        }
        // Elsewhere: close; a click on another window of this application still reaches it.
        closePopover();
        return watched == m_popover;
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
    }

    QPointer<MenuBarPopover> m_popover;
    ButtonGeometry m_buttonGeometry;
    std::function<void(Session *)> m_onInvalidate;
    QMetaObject::Connection m_closedConnection;
    QMetaObject::Connection m_destroyedConnection;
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
