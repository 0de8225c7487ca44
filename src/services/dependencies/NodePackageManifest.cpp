/*
 * Reads a project's package.json and checks which declared dependencies exist on disk.
 * readManifest is the single reader: it returns either the parsed object or a problem text, and
 * each of the two public readers exposes one half of that. notInstalledNodeDependencies walks from
 * the project directory up to the repository, as Node's upward node_modules lookup does, and stats
 * each candidate package.json.
 */
#include "services/dependencies/NodePackageManifest.h"

#include "platform/ProjectFileReader.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <algorithm>
#include <sys/stat.h>

namespace DependencyScanner {

namespace {

// Only one half is filled: a manifest with an empty problem, or no manifest with a problem text.
struct ManifestReading
{
    std::optional<QJsonObject> manifest;
    QString problem;
};

ManifestReading readManifest(const QString &projectPath)
{
    const ProjectFileReader::Result file
        = ProjectFileReader::read(QDir(projectPath).filePath(QStringLiteral("package.json")));
    if (file.status == ProjectFileReader::Result::Status::Missing)
        return { std::nullopt, QStringLiteral("Could not read package.json: No such file or directory") };
    if (file.status == ProjectFileReader::Result::Status::Unusable)
        return { std::nullopt, QStringLiteral("package.json ") + file.reason };
    const QByteArray &bytes = file.bytes;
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

// The project directory and its parents up to the repository, nearest first.
QStringList resolutionDirectories(const QString &repoPath, const QString &projectPath)
{
    const QString repo = QDir::cleanPath(repoPath);
    QString directory = QDir::cleanPath(projectPath);
    QStringList directories { directory };
    // The "/" suffix keeps /r2 from passing as inside /r. A project outside the repository yields
    // only itself. For repo /r and project /r/a/b the result is /r/a/b, /r/a, /r.
    while (directory != repo && directory.startsWith(repo + QLatin1Char('/'))) {
        directory = directory.left(directory.lastIndexOf(QLatin1Char('/')));
        directories.append(directory);
    }
    return directories;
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

QStringList optionalNodeDependencies(const QJsonObject &manifest)
{
    return manifest.value(QLatin1String("optionalDependencies")).toObject().keys();
}

QStringList notInstalledNodeDependencies(const QString &repoPath, const QString &projectPath,
                                         const QJsonObject &manifest)
{
    QStringList declared;
    for (const QLatin1String section : { QLatin1String("dependencies"), QLatin1String("devDependencies") })
        declared += manifest.value(section).toObject().keys();
    // A name listed under both dependencies and devDependencies is checked once.
    declared.removeDuplicates();
    // npm lets an optional entry override a plain one of the same name.
    const QStringList optional = optionalNodeDependencies(manifest);
    declared.removeIf([&optional](const QString &name) { return optional.contains(name); });

    const QStringList directories = resolutionDirectories(repoPath, projectPath);
    QStringList missing;
    for (const QString &name : std::as_const(declared)) {
        const bool installed
            = std::any_of(directories.cbegin(), directories.cend(), [&name](const QString &directory) {
                  // stat follows symbolic links, so a linked package directory counts when its
                  // target holds package.json, and a dangling link counts as missing.
                  struct stat info;
                  // A scoped name such as "@scope/pkg" simply adds one path level.
                  const QString manifestPath
                      = directory + QStringLiteral("/node_modules/") + name + QStringLiteral("/package.json");
                  return ::stat(QFile::encodeName(manifestPath).constData(), &info) == 0;
              });
        if (!installed)
            missing.append(name);
    }
    // Sorted case-sensitively so the result matches the report-derived names it is merged with.
    missing.sort(Qt::CaseSensitive);
    return missing;
}

} // namespace DependencyScanner
