#pragma once

#include "AppBundle.h"
#include "AppVersionInfo.h"

#include <QString>
#include <QTimeZone>

// The version label at the right end of the main window's status bar, for example
// "v1.4.0 (27) • build 2026-03-05 14:07:09".
namespace AppVersionDisplay {

// The label of AppVersionInfo::current(bundle) in the system time zone.
QString current(const AppBundle &bundle);

// Fixed form, whatever the user's locale or clock setting: the build time in timeZone as
// "yyyy-MM-dd HH:mm:ss", or "unknown" without one.
QString label(const AppVersionInfo &info, const QTimeZone &timeZone);

} // namespace AppVersionDisplay
