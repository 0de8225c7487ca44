#pragma once

#include "services/dependencies/DependencyMarkers.h"

#include <QString>
#include <QStringList>

// A cheap text of everything on disk that can change a repository's dependency check: the
// projects, the modification times of their manifests and lock files, and the Python
// environments' configuration and package directories. Only listings and attributes are read.
namespace DependencyScanner {

// The format token every fingerprint starts with; stored fingerprints without it are stale.
inline constexpr char16_t fingerprintVersion[] = u"v17";

// "v17", then the Node block, then the Python block with its environment tokens, joined by "|".
// An ecosystem without projects adds nothing.
QString buildFingerprint(const QString &repoPath, const DependencyMarkers &markers);

// The project list token, then one token per project and tracked name: its own modification
// time in milliseconds, or "missing".
QStringList fingerprintTokens(const QString &repoPath, const QStringList &projectPaths,
                              const QStringList &trackedFiles, const QString &ecosystemPrefix);

// The site-packages directories of each project's .venv and venv.
QStringList pythonEnvironmentFingerprintTokens(const QString &repoPath, const QStringList &projectPaths);

// "python:<key>:<time>" for an existing directory (links followed), else "python:<key>:missing".
QString pythonDirectoryToken(const QString &absolutePath, const QString &tokenKey);

} // namespace DependencyScanner
