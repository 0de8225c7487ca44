#pragma once

#include <QHash>
#include <QRect>

#include <functional>
#include <memory>

class MenuBarPopover;

// Closes a shown popover when the user presses Escape (the key goes no further), presses a
// mouse button outside it (in this application or, on X11, in any other; the press still
// reaches its window, except a left press on the anchor, which would reopen it), another
// window of the application takes the focus, or the application is deactivated. Nothing grabs
// the pointer. One session per showing, installed by MenuBarPopoverController::toggle and ended
// when the popover closes; while no popover is shown nothing is watched.
class MenuBarPopoverCloseMonitor
{
public:
    // The anchor's current rectangle in screen coordinates (the tray icon's); empty when unknown.
    using ButtonGeometry = std::function<QRect()>;

    static MenuBarPopoverCloseMonitor &shared();

    ~MenuBarPopoverCloseMonitor();

    // Replaces any session of this popover with a fresh one.
    void install(MenuBarPopover *popover, ButtonGeometry buttonGeometry);

    bool hasSession(const MenuBarPopover *popover) const;
    int sessionCount() const { return int(m_sessions.size()); }

    class Session;

private:
    MenuBarPopoverCloseMonitor() = default;
    void remove(const MenuBarPopover *popover, Session *session);

    QHash<const MenuBarPopover *, Session *> m_sessions;
};
