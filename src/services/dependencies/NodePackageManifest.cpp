#include "services/dependencies/NodePackageManifest.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace DependencyScanner {

std::optional<QJsonObject> readNodePackageManifest(const QString &projectPath)
{
    QFile file(QDir(projectPath).filePath(QStringLiteral("package.json")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace DependencyScanner
