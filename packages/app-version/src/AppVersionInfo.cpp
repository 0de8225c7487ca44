/*
 * Builds an AppVersionInfo from a bundle: the two info values are read as text, with "0" as the
 * fallback, and the executable's modification time serves as the build date. Formatting goes to
 * AppVersionDisplay::label in the system time zone. Equality compares all three fields.
 */
#include "AppVersionInfo.h"

#include "AppVersionDisplay.h"

#include <QFileInfo>
#include <QTimeZone>

namespace {

QString textValue(const AppBundle &bundle, const QString &key)
{
    const QVariant value = bundle.infoValue(key);
    // Only a value that is already a QString counts: a number such as 27 gives "0", not "27", as
    // the tests expect.
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return QStringLiteral("0");
}

std::optional<QDateTime> executableBuildDate(const AppBundle &bundle)
{
    if (bundle.executablePath().isEmpty())
        return std::nullopt;
    const QFileInfo info(bundle.executablePath());
    if (!info.exists())
        return std::nullopt;
    // This is the file's modification time, not a stamp written at build time, so copying or
    // touching the executable changes it.
    const QDateTime modified = info.fileTime(QFileDevice::FileModificationTime);
    if (!modified.isValid())
        return std::nullopt;
    return modified;
}

} // namespace

AppVersionInfo::AppVersionInfo(const QString &shortVersion, const QString &buildVersion,
                               const std::optional<QDateTime> &buildDate)
    : m_shortVersion(shortVersion)
    , m_buildVersion(buildVersion)
    , m_buildDate(buildDate)
{ }

AppVersionInfo AppVersionInfo::current(const AppBundle &bundle)
{
    return AppVersionInfo(textValue(bundle, QStringLiteral("CFBundleShortVersionString")),
                          textValue(bundle, QStringLiteral("CFBundleVersion")), executableBuildDate(bundle));
}

QString AppVersionInfo::displayLabel() const
{
    return AppVersionDisplay::label(*this, QTimeZone::systemTimeZone());
}

bool operator==(const AppVersionInfo &a, const AppVersionInfo &b)
{
    // QDateTime equality compares instants, so the same moment stored in two zones is equal, and
    // an absent date equals only another absent date.
    return a.m_shortVersion == b.m_shortVersion && a.m_buildVersion == b.m_buildVersion
        && a.m_buildDate == b.m_buildDate;
}
