#pragma once

#include <QUrl>

// Where the bridge token may be sent: an https URL with a host, or plain http to a loopback
// host (127.0.0.0/8, ::1 or "localhost"). The client checks every stream URL before it
// connects; the settings pane checks what the user types.
namespace BridgeUrlPolicy {

bool isAllowed(const QUrl &url);

// The URL for log lines: without user name, password, query and fragment.
QString displayString(const QUrl &url);

} // namespace BridgeUrlPolicy
