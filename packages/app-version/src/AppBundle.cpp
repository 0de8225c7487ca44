/*
 * Holds the info map and executable path it is given. main() builds these for the running program
 * from build-time macros and the process's own path.
 */
#include "AppBundle.h"

#include <QCoreApplication>
#include <QFileInfo>

AppBundle::AppBundle(const QVariantMap &info, const QString &executablePath)
    : m_info(info)
    , m_executablePath(executablePath)
{ }

AppBundle AppBundle::main()
{
    QVariantMap info;
    const QString version = QStringLiteral(QUORVANE_VERSION);
    // Keys are added only when their macro is non-empty, so infoValue gives a null QVariant for an
    // absent version or build number.
    if (!version.isEmpty())
        info.insert(QStringLiteral("CFBundleShortVersionString"), version);
    const QString build = QStringLiteral(QUORVANE_BUILD_NUMBER);
    if (!build.isEmpty())
        info.insert(QStringLiteral("CFBundleVersion"), build);

    QString executable;
    if (QCoreApplication::instance())
        executable = QCoreApplication::applicationFilePath();
    // Used when there is no QCoreApplication or it gives no path. The result stays empty where
    // that link does not exist.
    if (executable.isEmpty())
        executable = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return AppBundle(info, executable);
}
