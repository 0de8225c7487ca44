/*
 * Builds the dependency fingerprint as text tokens joined by '|', using only file attributes and
 * directory listings. buildFingerprint calls the token makers for the Node and Python projects,
 * then adds a token for each extra file the last check read. Each token maker standardizes and
 * sorts the project paths first, so the same projects yield their tokens in the same order. Times
 * are modification times floored to milliseconds. A path that does not exist gives "missing" in
 * place of a time, so a file that appears or vanishes also changes the text.
 */
#include "services/dependencies/ChangeFingerprint.h"

#include "platform/DirectoryListing.h"
#include "services/dependencies/ProjectPaths.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace DependencyScanner {

namespace {

// Names relative to each Node project directory; the order of this list is the order of their
// tokens.
const QStringList &nodeTrackedFiles()
{
    static const QStringList names {
        QStringLiteral("package.json"),
        QStringLiteral("pnpm-lock.yaml"),
        QStringLiteral("package-lock.json"),
        QStringLiteral("npm-shrinkwrap.json"),
        QStringLiteral("yarn.lock"),
        QStringLiteral("bun.lock"),
        QStringLiteral("bun.lockb"),
        // What the package manager last installed: npm's and pnpm's own records of it.
        QStringLiteral("node_modules/.package-lock.json"),
        QStringLiteral("node_modules/.modules.yaml"),
    };
    return names;
}

const QStringList &pythonTrackedFiles()
{
    static const QStringList names {
        QStringLiteral("pyproject.toml"),
        QStringLiteral("requirements.txt"),
        QStringLiteral("requirements-dev.txt"),
        QStringLiteral("Pipfile"),
        QStringLiteral("Pipfile.lock"),
        QStringLiteral("poetry.lock"),
        QStringLiteral("uv.lock"),
        QStringLiteral(".python-version"),
        QStringLiteral(".venv/pyvenv.cfg"),
        QStringLiteral("venv/pyvenv.cfg"),
    };
    return names;
}

// The modification time in milliseconds, floored.
qint64 modificationMilliseconds(const struct stat &info)
{
    const qint64 nanoseconds = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    qint64 milliseconds = nanoseconds / 1000000;
    // Integer division truncates toward zero, so a time before the epoch needs one step down. For
    // example, -1 500 000 ns divides to -1 with remainder -500 000, giving -2 ms, the floor of
    // -1.5.
    if (nanoseconds % 1000000 < 0)
        --milliseconds;
    return milliseconds;
}

QString timeValue(const struct stat &info)
{
    return QString::number(modificationMilliseconds(info));
}

// The entry's own time in milliseconds, floored; 0 when its attributes cannot be read.
QString ownTimeValue(const QByteArray &path)
{
    struct stat info;
    // lstat reads the entry itself, so for a link this is the link's own time, not its target's.
    if (::lstat(path.constData(), &info) != 0)
        return QStringLiteral("0");
    return timeValue(info);
}

QStringList standardizedSorted(const QStringList &projectPaths)
{
    QStringList paths;
    paths.reserve(projectPaths.size());
    for (const QString &path : projectPaths)
        paths.append(standardizedProjectPath(path));
    // Sorting makes the token order independent of the order in which the projects were found.
    std::sort(paths.begin(), paths.end());
    return paths;
}

QString tokenKey(const QString &relative, const QString &name)
{
    // Keys are relative to the repository: "." with "package.json" gives "package.json", while
    // "web" gives "web/package.json".
    return relative == QLatin1String(".") ? name : relative + QLatin1Char('/') + name;
}

// The top-level package names in a node_modules directory: its entries and those of its @scope
// folders, links included, without the tools' own dot entries. Unsorted.
std::vector<std::string> installedPackageNames(const QByteArray &nodeModules)
{
    std::vector<std::string> names;
    std::vector<DirectoryListing::Entry> entries;
    // An unreadable or absent directory yields no names.
    if (!DirectoryListing::read(nodeModules.constData(), true, entries))
        return names;
    for (const DirectoryListing::Entry &entry : entries) {
        // Dot entries, such as the installers' own record files, are not packages.
        if (entry.name.empty() || entry.name.front() == '.')
            continue;
        if (entry.name.front() != '@') {
            names.push_back(entry.name);
            continue;
        }
        std::vector<DirectoryListing::Entry> scoped;
        // A scope folder holds the packages themselves: "@s" holding "a" gives the name "@s/a". An
        // unreadable scope adds nothing.
        const QByteArray scope = nodeModules + '/' + QByteArray(entry.name.c_str());
        if (!DirectoryListing::read(scope.constData(), true, scoped))
            continue;
        for (const DirectoryListing::Entry &member : scoped) {
            if (!member.name.empty() && member.name.front() != '.')
                names.push_back(entry.name + '/' + member.name);
        }
    }
    return names;
}

} // namespace

QString buildFingerprint(const QString &repoPath, const DependencyMarkers &markers,
                         const QStringList &filesRead)
{
    // The version token comes first, so a fingerprint of another format never equals a new one.
    QStringList tokens { QString::fromUtf16(fingerprintVersion) };
    if (!markers.nodeProjects.isEmpty()) {
        tokens
            += fingerprintTokens(repoPath, markers.nodeProjects, nodeTrackedFiles(), QStringLiteral("node"));
        tokens += nodeInstallFingerprintTokens(repoPath, markers.nodeProjects);
    }
    if (!markers.pythonProjects.isEmpty()) {
        tokens += fingerprintTokens(repoPath, markers.pythonProjects, pythonTrackedFiles(),
                                    QStringLiteral("python"));
        tokens += pythonEnvironmentFingerprintTokens(repoPath, markers.pythonProjects);
    }
    tokens += readFileFingerprintTokens(repoPath, filesRead);
    return tokens.join(QLatin1Char('|'));
}

QStringList readFileFingerprintTokens(const QString &repoPath, const QStringList &filesRead)
{
    QStringList tokens;
    // Two spellings of one file standardize to the same path and give the same token;
    // removeDuplicates keeps the first.
    for (const QString &file : standardizedSorted(filesRead)) {
        const QString head = QStringLiteral("read:") + relativeProjectPath(file, repoPath) + QLatin1Char(':');
        struct stat info;
        // What was read is the link's target, so its attributes count.
        if (::stat(QFile::encodeName(file).constData(), &info) != 0) {
            tokens.append(head + QStringLiteral("missing"));
            continue;
        }
        tokens.append(head + timeValue(info) + QLatin1Char(':') + QString::number(info.st_size));
    }
    tokens.removeDuplicates();
    return tokens;
}

QStringList fingerprintTokens(const QString &repoPath, const QStringList &projectPaths,
                              const QStringList &trackedFiles, const QString &ecosystemPrefix)
{
    const QStringList projects = standardizedSorted(projectPaths);
    QStringList relatives;
    for (const QString &project : projects)
        relatives.append(relativeProjectPath(project, repoPath));

    // One token lists every project's relative path joined by commas; projects at /r and /r/web
    // give "node-projects:.,web".
    QStringList tokens { ecosystemPrefix + QStringLiteral("-projects:") + relatives.join(QLatin1Char(',')) };
    // Tokens run project by project, each in the order of trackedFiles, so with the Node list
    // every project adds nine tokens.
    for (qsizetype i = 0; i < projects.size(); ++i) {
        for (const QString &name : trackedFiles) {
            const QByteArray path = QFile::encodeName(projects.at(i) + QLatin1Char('/') + name);
            const QString head
                = ecosystemPrefix + QLatin1Char(':') + tokenKey(relatives.at(i), name) + QLatin1Char(':');
            struct stat info;
            // Existence follows a final link (a dangling one is missing); the time does not.
            tokens.append(
                head
                + (::stat(path.constData(), &info) == 0 ? ownTimeValue(path) : QStringLiteral("missing")));
        }
    }
    return tokens;
}

bool modifiedSince(const QStringList &files, const QDateTime &since)
{
    const qint64 sinceMilliseconds = since.toMSecsSinceEpoch();
    return std::any_of(files.cbegin(), files.cend(), [sinceMilliseconds](const QString &file) {
        struct stat info;
        // Equal counts as modified, so a file written in the very millisecond of `since` is
        // caught. Any stat failure counts as unmodified.
        return ::stat(QFile::encodeName(file).constData(), &info) == 0
            && modificationMilliseconds(info) >= sinceMilliseconds;
    });
}

QStringList nodeInstallFingerprintTokens(const QString &repoPath, const QStringList &projectPaths)
{
    QStringList tokens;
    for (const QString &project : standardizedSorted(projectPaths)) {
        const QString relative = relativeProjectPath(project, repoPath);
        const QString head
            = QStringLiteral("node:") + tokenKey(relative, QStringLiteral("node_modules")) + QLatin1Char(':');
        struct stat info;
        // Existence only: its time moves with whatever a tool caches there.
        const bool present
            = ::stat(QFile::encodeName(project + QStringLiteral("/node_modules")).constData(), &info) == 0
            && S_ISDIR(info.st_mode);
        // stat follows a link, so a node_modules link to a directory counts as present.
        tokens.append(head + (present ? QStringLiteral("present") : QStringLiteral("missing")));
        if (!present)
            continue;
        // A package folder removed by hand leaves the installers' records as they were.
        std::vector<std::string> names
            = installedPackageNames(QFile::encodeName(project + QStringLiteral("/node_modules")));
        // With no packages, or an unreadable listing, only the present token is added.
        if (names.empty())
            continue;
        // The listing is unsorted; sorting makes the hash depend only on the set of names.
        std::sort(names.begin(), names.end());
        // Each name is followed by a newline before hashing, so "a","bc" and "ab","c" hash
        // differently.
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (const std::string &name : names) {
            hash.addData(QByteArrayView(name.data(), qsizetype(name.size())));
            hash.addData(QByteArrayView("\n", 1));
        }
        tokens.append(QStringLiteral("node:") + tokenKey(relative, QStringLiteral("node_modules/packages"))
                      + QLatin1Char(':') + QString::number(names.size()) + QLatin1Char(':')
                      + QString::fromLatin1(hash.result().toHex()));
    }
    return tokens;
}

QStringList pythonEnvironmentFingerprintTokens(const QString &repoPath, const QStringList &projectPaths)
{
    // Fixed paths with site-packages directly under Lib; each gives a time or "missing".
    static const QString installedDirectories[]
        = { QStringLiteral(".venv/Lib/site-packages"), QStringLiteral("venv/Lib/site-packages") };
    // These folders are listed instead, and every child is taken as a folder that may hold
    // site-packages.
    static const QString libraryDirectories[] = { QStringLiteral(".venv/lib"), QStringLiteral("venv/lib") };

    QStringList tokens;
    for (const QString &project : standardizedSorted(projectPaths)) {
        const QString relative = relativeProjectPath(project, repoPath);
        for (const QString &directory : installedDirectories)
            tokens.append(
                pythonDirectoryToken(project + QLatin1Char('/') + directory, tokenKey(relative, directory)));
        for (const QString &directory : libraryDirectories) {
            const QString libraryPath = project + QLatin1Char('/') + directory;
            const QString libraryKey = tokenKey(relative, directory);
            std::vector<DirectoryListing::Entry> entries;
            // Missing and empty are different tokens, so creating the lib folder and then filling
            // it each change the text.
            if (!DirectoryListing::read(QFile::encodeName(libraryPath).constData(), true, entries)) {
                tokens.append(QStringLiteral("python:") + libraryKey + QStringLiteral(":missing"));
                continue;
            }
            if (entries.empty()) {
                tokens.append(QStringLiteral("python:") + libraryKey + QStringLiteral(":empty"));
                continue;
            }
            std::vector<std::string> names;
            for (const DirectoryListing::Entry &entry : entries)
                names.push_back(entry.name);
            std::sort(names.begin(), names.end());
            for (const std::string &name : names) {
                // A child without a site-packages directory, such as a stray file, still gives a
                // "missing" token under lib/<child>/site-packages.
                const QString sitePackages
                    = QLatin1Char('/') + QFile::decodeName(name.c_str()) + QStringLiteral("/site-packages");
                tokens.append(pythonDirectoryToken(libraryPath + sitePackages, libraryKey + sitePackages));
            }
        }
    }
    return tokens;
}

QString pythonDirectoryToken(const QString &absolutePath, const QString &tokenKey)
{
    const QByteArray path = QFile::encodeName(absolutePath);
    struct stat info;
    // Existence follows links, but the time is read by lstat and is the directory entry's own,
    // which changes when an entry is added or removed directly inside it.
    const bool isDirectory = ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
    return QStringLiteral("python:") + tokenKey + QLatin1Char(':')
        + (isDirectory ? ownTimeValue(path) : QStringLiteral("missing"));
}

} // namespace DependencyScanner
