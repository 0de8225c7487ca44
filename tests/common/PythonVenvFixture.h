#pragma once

#include <QString>
#include <QStringList>

// Real Python virtual environments for the dependency tests. Making one with pip takes seconds,
// so a test class makes one template in initTestCase and copies it for each case; installed
// packages are hand-written .dist-info folders, so nothing is ever downloaded.
namespace PythonVenvFixture {

// `python3 -m venv` (with pip unless `withPip` is false); false with a warning when it fails.
bool create(const QString &venvPath, bool withPip = true);
// A copy of a made environment (`cp -a`; the interpreter is a symbolic link, so copies work).
bool copy(const QString &templatePath, const QString &venvPath);
QString python(const QString &venvPath);
QString sitePackages(const QString &venvPath);
// A distribution as pip would have installed it: METADATA with the Requires-Dist lines, RECORD
// and INSTALLER.
bool addDistribution(const QString &venvPath, const QString &name, const QString &version,
                     const QStringList &requiresDist = {});
// The environment's own pip.conf: this index, no retries, a short time-out, no self-check.
bool writePipConfig(const QString &venvPath, const QString &indexURL);

} // namespace PythonVenvFixture
