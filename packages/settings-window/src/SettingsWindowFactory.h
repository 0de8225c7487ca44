#pragma once

#include "WindowStyleMask.h"

#include <QSize>
#include <QString>
#include <Qt>

class QScreen;
class QWidget;
class SettingsWindow;
class SettingsWindowDelegate;

// Builds and presents the settings window. Main thread only.
namespace SettingsWindowFactory {

// A new window whose client area has `size`, titled `title`, decorated per `styleMask`,
// centred on `screen` (the primary screen when null), holding `contentView` (may be null) and
// reporting to `delegate` (may be null). The window is not deleted when closed; the caller owns
// it. With a non-empty `autosaveName` the frame kept under that name wins over the centred
// position, and the frame is kept there from now on. Either way the window lies inside the
// screen's available geometry, smaller than `size` (and than the content's minimum) if it must.
SettingsWindow *makeWindow(const QSize &size, const QString &title, WindowStyleMask styleMask,
                           QWidget *contentView, const QString &autosaveName,
                           SettingsWindowDelegate *delegate, QScreen *screen = nullptr);

// Shows the window (restoring it when minimised), raises it and activates it, so it comes
// forward even while the application is in the background.
void present(QWidget *window);

// The Qt window flags for a style mask: a title bar with the system menu for Titled (frameless
// without), a close button for Closable, a minimise button for Miniaturizable and a maximise
// button for Resizable.
Qt::WindowFlags windowFlags(WindowStyleMask styleMask);

} // namespace SettingsWindowFactory
