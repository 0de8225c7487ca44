#pragma once

#include <QDBusConnection>

// Whether the desktop reads the message of a tray notification as markup. Qt shows a
// QSystemTrayIcon message through the desktop's notification service when the icon lives in a
// StatusNotifier host (always, away from X11), and that service takes the body as markup when it
// says so ("body-markup"); on an X11 tray Qt shows the message itself, as plain text. Blocking,
// with short timeouts: meant for the rare notification, not for every frame.
namespace TrayNotificationMarkup {

// `onX11`: the application runs on the X11 platform ("xcb"), where Qt has a tray of its own.
bool bodyIsMarkup(bool onX11, const QDBusConnection &bus = QDBusConnection::sessionBus());

} // namespace TrayNotificationMarkup
