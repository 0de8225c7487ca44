#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace DependencyScanner {

// The project directory's package.json; none when it is missing, unreadable or not a JSON object.
std::optional<QJsonObject> readNodePackageManifest(const QString &projectPath);

} // namespace DependencyScanner
