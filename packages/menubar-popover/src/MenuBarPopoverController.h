#pragma once

#include "MenuBarPopoverCloseMonitor.h"

#include <Qt>

#include <functional>

class MenuBarPopover;

namespace MenuBarPopoverController {

// What a click on the tray icon does: closes the popover when it is shown (returns false);
// otherwise runs `onWillShow` (which builds the content and sets the size), shows the popover
// at the anchor, installs its close monitor and returns true.
bool toggle(MenuBarPopover *popover, const MenuBarPopoverCloseMonitor::ButtonGeometry &buttonGeometry,
            Qt::Edge preferredEdge = Qt::BottomEdge, const std::function<void()> &onWillShow = {});

} // namespace MenuBarPopoverController
