#pragma once

#include "services/dependencies/DependencyMarkers.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// A cheap text of everything on disk that can change a repository's dependency check: the
// projects, the modification times of their manifests and lock files, what is installed in
// node_modules, and the Python environments' configuration and package directories. Only listings and
// attributes are read.
namespace DependencyScanner {

// The format token every fingerprint starts with; stored fingerprints without it are stale.
inline constexpr char16_t fingerprintVersion[] = u"v17";

// "v17", then the Node block with its node_modules tokens, then the Python block with its environment tokens,
// then a token per file the last check read besides the fixed names, joined by "|". An ecosystem without
// projects adds nothing, and so does an empty `filesRead`.
QString buildFingerprint(const QString &repoPath, const DependencyMarkers &markers,
                         const QStringList &filesRead = {});

// "read:<path>:<time>:<size>" for each file (links followed; its path below the repository when it
// lies inside), or "read:<path>:missing"; sorted, each file once. The size catches a rewrite
// within the same millisecond.
QStringList readFileFingerprintTokens(const QString &repoPath, const QStringList &filesRead);

// The project list token, then one token per project and tracked name: its own modification
// time in milliseconds, or "missing".
QStringList fingerprintTokens(const QString &repoPath, const QStringList &projectPaths,
                              const QStringList &trackedFiles, const QString &ecosystemPrefix);

// Whether any of the files was modified at or after `since` (links followed); a missing file was not.
bool modifiedSince(const QStringList &files, const QDateTime &since);

// "node:<project>/node_modules:present" or ":missing" for each project, links followed; when present
// and holding packages, then "node:<project>/node_modules/packages:<count>:<hash>" of the sorted names
// of its top-level packages (its entries and those of its @scope folders, dot entries left out).
QStringList nodeInstallFingerprintTokens(const QString &repoPath, const QStringList &projectPaths);

// The site-packages directories of each project's .venv and venv.
QStringList pythonEnvironmentFingerprintTokens(const QString &repoPath, const QStringList &projectPaths);

// "python:<key>:<time>" for an existing directory (links followed), else "python:<key>:missing".
QString pythonDirectoryToken(const QString &absolutePath, const QString &tokenKey);

} // namespace DependencyScanner
