/*
 * Builds and prepares Python virtual environments by running python3 and cp as child processes.
 * Installed packages are written by hand as .dist-info folders in site-packages. Each step reports
 * success as a bool so a test can stop at the first failure.
 */
#include "common/PythonVenvFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

namespace PythonVenvFixture {

namespace {

bool runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A time-out of 180 seconds, a crash or a nonzero exit all count as failure, logged with the
    // tool's standard error.
    if (!process.waitForFinished(180000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(QLatin1Char(' '))),
                 process.readAllStandardError().constData());
        return false;
    }
    return true;
}

bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    // A short write counts as failure too.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

} // namespace

bool create(const QString &venvPath, bool withPip)
{
    // For example, create("/t/v", false) runs "python3 -m venv --without-pip /t/v".
    QStringList arguments { QStringLiteral("-m"), QStringLiteral("venv") };
    if (!withPip)
        arguments << QStringLiteral("--without-pip");
    return runTool(QStringLiteral("python3"), arguments << venvPath);
}

bool copy(const QString &templatePath, const QString &venvPath)
{
    // The parent is made first. As with cp, venvPath should not exist yet, or the copy lands
    // inside it.
    return QDir().mkpath(QFileInfo(venvPath).path())
        && runTool(QStringLiteral("cp"), { QStringLiteral("-a"), templatePath, venvPath });
}

QString python(const QString &venvPath)
{
    return QDir(venvPath).filePath(QStringLiteral("bin/python3"));
}

QString sitePackages(const QString &venvPath)
{
    const QDir lib(QDir(venvPath).filePath(QStringLiteral("lib")));
    // Takes the first "python3*" folder under lib; empty when there is none.
    const QStringList versions = lib.entryList({ QStringLiteral("python3*") }, QDir::Dirs);
    return versions.isEmpty() ? QString() : lib.filePath(versions.first() + QStringLiteral("/site-packages"));
}

bool addDistribution(const QString &venvPath, const QString &name, const QString &version,
                     const QStringList &requiresDist)
{
    // "my-pkg" at "1.0" gives the folder "my_pkg-1.0.dist-info".
    const QString folder = QDir(sitePackages(venvPath))
                               .filePath(QString(name).replace(QLatin1Char('-'), QLatin1Char('_'))
                                         + QLatin1Char('-') + version + QStringLiteral(".dist-info"));
    if (!QDir().mkpath(folder))
        return false;
    QByteArray metadata
        = "Metadata-Version: 2.1\nName: " + name.toUtf8() + "\nVersion: " + version.toUtf8() + "\n";
    for (const QString &requirement : requiresDist)
        metadata += "Requires-Dist: " + requirement.toUtf8() + "\n";
    const QDir dir(folder);
    // RECORD is left empty. The chain stops at the first file that fails.
    return writeText(dir.filePath(QStringLiteral("METADATA")), metadata)
        && writeText(dir.filePath(QStringLiteral("INSTALLER")), "pip\n")
        && writeText(dir.filePath(QStringLiteral("RECORD")), QByteArray());
}

bool writePipConfig(const QString &venvPath, const QString &indexURL)
{
    // pip reads a pip.conf at the environment's root when it runs from that environment.
    return writeText(
        QDir(venvPath).filePath(QStringLiteral("pip.conf")),
        "[global]\nindex-url = " + indexURL.toUtf8()
            + "\nretries = 0\ntimeout = 3\ndisable-pip-version-check = true\nno-cache-dir = true\n");
}

} // namespace PythonVenvFixture
