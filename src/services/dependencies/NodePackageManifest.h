#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace DependencyScanner {

// The project directory's package.json; none when it is missing, unreadable or not a JSON object.
std::optional<QJsonObject> readNodePackageManifest(const QString &projectPath);

// Why the project directory's package.json cannot serve as a manifest ("Could not parse
// package.json: … (line 3, column 5)"); none when it reads as a JSON object.
std::optional<QString> nodePackageManifestProblem(const QString &projectPath);

// The names the manifest lists under optionalDependencies: npm takes their failed install (a
// package for another platform) for a success, so their absence never needs a sync.
QStringList optionalNodeDependencies(const QJsonObject &manifest);

// The names the manifest lists under dependencies and devDependencies that no node_modules from
// the project directory up to the repository holds (a "node_modules/<name>/package.json", links
// followed), as Node resolves them. Optional dependencies are left out: npm treats their failed
// install as success. Sorted, each name once; read from disk only.
QStringList notInstalledNodeDependencies(const QString &repoPath, const QString &projectPath,
                                         const QJsonObject &manifest);

} // namespace DependencyScanner
