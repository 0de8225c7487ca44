#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// What the version display reads about the application: its info values (the standard keys
// "CFBundleShortVersionString" and "CFBundleVersion") and the path of its executable.
class AppBundle
{
public:
    AppBundle() = default;
    AppBundle(const QVariantMap &info, const QString &executablePath);

    // This application: the project version and build number it was built with, and the running
    // executable.
    static AppBundle main();

    QVariant infoValue(const QString &key) const { return m_info.value(key); }
    QVariantMap info() const { return m_info; }
    // Empty when there is no executable.
    QString executablePath() const { return m_executablePath; }

private:
    QVariantMap m_info;
    QString m_executablePath;
};
