#pragma once

#include "AppBundle.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The version numbers of the application and when its executable was built.
class AppVersionInfo
{
public:
    AppVersionInfo() = default;
    AppVersionInfo(const QString &shortVersion, const QString &buildVersion,
                   const std::optional<QDateTime> &buildDate);

    // Reads the bundle's info values ("0" for each that is missing or not text) and the
    // modification time of its executable (absent when it cannot be read).
    static AppVersionInfo current(const AppBundle &bundle);

    QString shortVersion() const { return m_shortVersion; }
    QString buildVersion() const { return m_buildVersion; }
    std::optional<QDateTime> buildDate() const { return m_buildDate; }

    // The display label in the system time zone.
    QString displayLabel() const;

    friend bool operator==(const AppVersionInfo &a, const AppVersionInfo &b);
    friend bool operator!=(const AppVersionInfo &a, const AppVersionInfo &b) { return !(a == b); }

private:
    QString m_shortVersion;
    QString m_buildVersion;
    std::optional<QDateTime> m_buildDate;
};
