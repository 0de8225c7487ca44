#include "services/dependencies/NodePackageManifest.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace DependencyScanner {

namespace {

struct ManifestReading
{
    std::optional<QJsonObject> manifest;
    QString problem;
};

ManifestReading readManifest(const QString &projectPath)
{
    QFile file(QDir(projectPath).filePath(QStringLiteral("package.json")));
    if (!file.open(QIODevice::ReadOnly))
        return { std::nullopt, QStringLiteral("Could not read package.json: ") + file.errorString() };
    const QByteArray bytes = file.readAll();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        // Lines and columns, as an editor shows them, rather than a byte offset.
        const QByteArray before = bytes.left(qMax(0, error.offset));
        const qsizetype lineStart = before.lastIndexOf('\n') + 1;
        return { std::nullopt,
                 QStringLiteral("Could not parse package.json: %1 (line %2, column %3)")
                     .arg(error.errorString())
                     .arg(before.count('\n') + 1)
                     .arg(QString::fromUtf8(before.mid(lineStart)).size() + 1) };
    }
    if (!document.isObject())
        return { std::nullopt, QStringLiteral("Could not parse package.json: it is not a JSON object") };
    return { document.object(), QString() };
}

} // namespace

std::optional<QJsonObject> readNodePackageManifest(const QString &projectPath)
{
    return readManifest(projectPath).manifest;
}

std::optional<QString> nodePackageManifestProblem(const QString &projectPath)
{
    ManifestReading reading = readManifest(projectPath);
    if (reading.manifest)
        return std::nullopt;
    return std::move(reading.problem);
}

} // namespace DependencyScanner
