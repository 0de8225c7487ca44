/*
 * What a tray click does: closes a shown popover, or prepares, shows and monitors a hidden one. A
 * null popover does nothing and returns false.
 */
#include "MenuBarPopoverController.h"

#include "MenuBarPopover.h"

namespace MenuBarPopoverController {

bool toggle(MenuBarPopover *popover, const MenuBarPopoverCloseMonitor::ButtonGeometry &buttonGeometry,
            Qt::Edge preferredEdge, const std::function<void()> &onWillShow)
{
    if (!popover)
        return false;
    if (popover->isShown()) {
        popover->performClose();
        return false;
    }
    if (onWillShow)
        onWillShow();
    popover->showRelativeTo(buttonGeometry ? buttonGeometry() : QRect(), preferredEdge);
    // Installed after showing; this replaces any earlier session of the same popover.
    MenuBarPopoverCloseMonitor::shared().install(popover, buttonGeometry);
    return true;
}

} // namespace MenuBarPopoverController
