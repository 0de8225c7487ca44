#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace DependencyScanner {

// The project directory's package.json; none when it is missing, unreadable or not a JSON object.
std::optional<QJsonObject> readNodePackageManifest(const QString &projectPath);

// Why the project directory's package.json cannot serve as a manifest ("Could not parse
// package.json: … (line 3, column 5)"); none when it reads as a JSON object.
std::optional<QString> nodePackageManifestProblem(const QString &projectPath);

} // namespace DependencyScanner
