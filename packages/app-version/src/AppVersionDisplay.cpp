/*
 * Formats the version label. For example, version 1.2 with build 45 gives "v1.2 (45) • build "
 * followed by the build date in the given time zone, or by "unknown" when there is no date.
 */
#include "AppVersionDisplay.h"

#include <QLocale>

namespace {

QString formattedBuildDate(const std::optional<QDateTime> &date, const QTimeZone &timeZone)
{
    if (!date)
        return QStringLiteral("unknown");
    // The C locale and a fixed pattern keep the date text the same in every user locale, so only
    // the time zone varies it.
    return QLocale::c().toString(date->toTimeZone(timeZone), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

namespace AppVersionDisplay {

QString current(const AppBundle &bundle)
{
    return label(AppVersionInfo::current(bundle), QTimeZone::systemTimeZone());
}

QString label(const AppVersionInfo &info, const QTimeZone &timeZone)
{
    return QStringLiteral("v") + info.shortVersion() + QStringLiteral(" (") + info.buildVersion()
        + QStringLiteral(") \u2022 build ") + formattedBuildDate(info.buildDate(), timeZone);
}

} // namespace AppVersionDisplay
