/*
 * Finds the directories of a repository that hold a project manifest, narrows Node projects to a
 * pnpm workspace's package patterns, and builds a cheap fingerprint of the repository's top-level
 * layout. The walk works on encoded byte strings, with a byte-keyed exclude set, and turns results
 * back into QString only at the end. Glob matching splits paths and patterns on '/' and matches
 * one segment at a time, with "**" spanning any number of segments. The workspace filter relies on
 * pnpmWorkspacePackagePatterns reading the packages list out of pnpm-workspace.yaml.
 */
#include "services/dependencies/ProjectDiscovery.h"

#include "platform/DirectoryListing.h"
#include "platform/ProjectFileReader.h"
#include "services/core/WatchExcludes.h"
#include "services/dependencies/DependencyInstaller.h"
#include "services/dependencies/ProjectPaths.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace DependencyScanner {

namespace {

// The set is built once, on the first call, from discoveryExcludes; C++ makes the initialisation
// of a function-local static thread-safe.
bool isExcluded(const std::string &name)
{
    // The walk meets many names; compare bytes instead of converting each one.
    static const std::set<std::string> excluded = [] {
        std::set<std::string> set;
        for (const QString &exclude : discoveryExcludes())
            set.insert(QFile::encodeName(exclude).toStdString());
        return set;
    }();
    return excluded.count(name) > 0;
}

// The entry's own time (a final link is not followed), milliseconds cut toward zero; 0 when
// it cannot be read.
qint64 ownModificationMilliseconds(const QByteArray &path)
{
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return 0;
    // For example, 5 s and 1,999,999 ns give 5,001,999,999 ns, which is cut to 5001 ms.
    const qint64 nanoseconds = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return nanoseconds / 1000000;
}

bool segmentMatches(const QString &segment, const QString &pattern)
{
    // Iterative wildcard match: "*" is any run, every other character is literal.
    qsizetype s = 0, p = 0, star = -1, resume = 0;
    while (s < segment.size()) {
        if (p < pattern.size() && pattern.at(p) == QLatin1Char('*')) {
            star = p++;
            resume = s;
        } else if (p < pattern.size() && pattern.at(p) == segment.at(s)) {
            ++p;
            ++s;
        } else if (star >= 0) {
            p = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars can match an empty rest, so "ab*" matches "ab".
    while (p < pattern.size() && pattern.at(p) == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

bool matchParts(const QStringList &path, qsizetype pathIndex, const QStringList &pattern,
                qsizetype patternIndex)
{
    // The match succeeds only when the pattern and the path run out together.
    if (patternIndex == pattern.size())
        return pathIndex == path.size();
    if (pattern.at(patternIndex) == QLatin1String("**")) {
        if (matchParts(path, pathIndex, pattern, patternIndex + 1))
            return true;
        return pathIndex < path.size() && matchParts(path, pathIndex + 1, pattern, patternIndex);
    }
    if (pathIndex == path.size())
        return false;
    return segmentMatches(path.at(pathIndex), pattern.at(patternIndex))
        && matchParts(path, pathIndex + 1, pattern, patternIndex + 1);
}

// Counts LF, VT, FF, CR, NEL and the Unicode line and paragraph separators as line ends. A CR LF
// pair therefore yields an extra empty line, which the parser skips.
bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Strips any of the given characters from both ends. QString::trimmed strips only whitespace, so
// this is what lets quotes be stripped from list values.
QString trimmedOf(const QString &text, const QString &characters)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && characters.contains(text.at(begin)))
        ++begin;
    while (end > begin && characters.contains(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

const QSet<QString> &nodeManifestNames()
{
    static const QSet<QString> names { QStringLiteral("package.json") };
    return names;
}

const QSet<QString> &pythonManifestNames()
{
    static const QSet<QString> names {
        QStringLiteral("pyproject.toml"),       QStringLiteral("requirements.txt"),
        QStringLiteral("requirements-dev.txt"), QStringLiteral("Pipfile"),
        QStringLiteral("poetry.lock"),          QStringLiteral("uv.lock"),
    };
    return names;
}

const QSet<QString> &discoveryExcludes()
{
    static const QSet<QString> names = [] {
        QSet<QString> set = WatchExcludes::defaultExcludes();
        set.insert(QStringLiteral(".git"));
        return set;
    }();
    return names;
}

QStringList discoverProjects(const QString &repoPath, const QSet<QString> &manifestNames)
{
    // The root is standardised first, so the returned paths share its spelling.
    const QByteArray root = QFile::encodeName(standardizedProjectPath(repoPath));
    std::set<std::string> manifests;
    for (const QString &name : manifestNames)
        manifests.insert(QFile::encodeName(name).toStdString());

    // Byte order of UTF-8 is the order of the code points, which is what callers sort by.
    std::set<std::string> found;
    struct stat info;
    for (const std::string &name : manifests) {
        // stat follows links, so a linked manifest at the root still counts. One hit is enough to
        // record the root.
        if (::stat(QByteArray(root + '/' + name.c_str()).constData(), &info) == 0) {
            found.insert(root.toStdString());
            break;
        }
    }

    // Depth-first without recursion; the root may itself be a link, nothing below it is followed.
    std::vector<std::string> pending { root.toStdString() };
    std::vector<DirectoryListing::Entry> entries;
    // Only the first listing, the root's, is read with the flag set. The flag clears whether or
    // not that read succeeded, and an unreadable directory is simply skipped.
    bool atRoot = true;
    while (!pending.empty()) {
        const std::string directory = std::move(pending.back());
        pending.pop_back();
        entries.clear();
        if (!DirectoryListing::read(directory.c_str(), atRoot, entries)) {
            atRoot = false;
            continue;
        }
        atRoot = false;
        // Avoids a double slash when the root is "/".
        const std::string prefix = directory == "/" ? directory : directory + '/';
        for (const DirectoryListing::Entry &entry : entries) {
            if (entry.isDirectory) {
                // Excluded names are tested on directories only; a file entry is just compared
                // against the manifest names.
                if (!isExcluded(entry.name))
                    pending.push_back(prefix + entry.name);
            } else if (manifests.count(entry.name) > 0) {
                // A directory that holds several manifests is recorded once, since found is a set.
                found.insert(directory);
            }
        }
    }

    QStringList result;
    result.reserve(qsizetype(found.size()));
    for (const std::string &path : found)
        result.append(QFile::decodeName(path.c_str()));
    return result;
}

QStringList pnpmWorkspacePackagePatterns(const QString &repoPath)
{
    const ProjectFileReader::Result file
        = ProjectFileReader::read(standardizedProjectPath(repoPath) + QStringLiteral("/pnpm-workspace.yaml"));
    // A missing, unreadable or otherwise unusable file gives no patterns, which makes the filter
    // keep every project.
    if (file.status != ProjectFileReader::Result::Status::Usable)
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(file.bytes);
    // Invalid UTF-8 also gives no patterns, rather than a list from partly decoded text.
    if (decoder.hasError())
        return {};

    static const QString horizontalSpace = QStringLiteral(" \t");
    static const QString valueEdges = QStringLiteral(" '\"");
    QStringList patterns;
    bool listOpen = false;
    qsizetype start = 0;
    // The loop runs to i == size so that the last line is handled even without a trailing line
    // break.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text.at(i)))
            continue;
        const QString line = trimmedOf(text.mid(start, i - start), horizontalSpace);
        start = i + 1;
        // Only a line that is exactly "packages:" opens the list, so the inline form "packages:
        // [a, b]" yields nothing.
        if (line == QLatin1String("packages:")) {
            listOpen = true;
        } else if (!listOpen) {
            continue;
        } else if (line.startsWith(QLatin1String("- "))) {
            const QString value = trimmedOf(line.mid(2), valueEdges);
            if (!value.isEmpty())
                patterns.append(value);
        } else if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        } else {
            // The first other line, such as the next top-level key, ends the list; no later lines
            // are read.
            break;
        }
    }
    return patterns;
}

QStringList filterNodeProjectsToWorkspacePackages(const QStringList &projectPaths, const QString &repoPath)
{
    // Outside a pnpm workspace, or when there are no patterns, every project is kept.
    if (!DependencyInstaller::isInsidePnpmWorkspace(repoPath))
        return projectPaths;
    const QStringList patterns = pnpmWorkspacePackagePatterns(repoPath);
    if (patterns.isEmpty())
        return projectPaths;

    QStringList result;
    for (const QString &project : projectPaths) {
        const QString relative = relativeProjectPath(project, repoPath);
        // The repository root itself is always kept, whatever the patterns say.
        bool included = relative == QLatin1String(".");
        if (!included) {
            for (const QString &pattern : patterns) {
                const bool negated = pattern.startsWith(QLatin1Char('!'));
                const QString body = negated ? pattern.mid(1) : pattern;
                // A bare "!" has an empty body and is ignored.
                if (!body.isEmpty() && globMatch(relative, body))
                    included = !negated;
            }
        }
        if (included)
            result.append(project);
    }
    return result;
}

bool globMatch(const QString &relativePath, const QString &pattern)
{
    // Both strings are split on '/' only, so the relative path must use forward slashes.
    return globMatch(relativePath.split(QLatin1Char('/')), pattern.split(QLatin1Char('/')));
}

bool globMatch(const QStringList &pathParts, const QStringList &patternParts)
{
    return matchParts(pathParts, 0, patternParts, 0);
}

QString structureFingerprint(const QString &repoPath)
{
    const QByteArray root = QFile::encodeName(standardizedProjectPath(repoPath));
    // The fingerprint starts with the root's own time, which changes when entries are added to or
    // removed from the root. Only the root and its visible subdirectories are covered.
    QString fingerprint = QStringLiteral("root:") + QString::number(ownModificationMilliseconds(root));
    std::vector<DirectoryListing::Entry> entries;
    // An unreadable root still yields a fingerprint from its time alone, which is 0 when even that
    // cannot be read.
    if (!DirectoryListing::read(root.constData(), true, entries))
        return fingerprint;

    std::vector<std::string> names;
    for (const DirectoryListing::Entry &entry : entries) {
        // Hidden and excluded directories are left out, and files are never included.
        if (entry.isDirectory && !entry.name.starts_with('.') && !isExcluded(entry.name))
            names.push_back(entry.name);
    }
    // Sorting makes the string independent of listing order, so an unchanged tree gives the same
    // fingerprint, for example "root:5001|apps:4200|libs:3900".
    std::sort(names.begin(), names.end());
    const QByteArray prefix = root == "/" ? root : root + '/';
    for (const std::string &name : names) {
        fingerprint += QLatin1Char('|') + QFile::decodeName(name.c_str()) + QLatin1Char(':')
            + QString::number(ownModificationMilliseconds(QByteArray(prefix + name.c_str())));
    }
    return fingerprint;
}

} // namespace DependencyScanner
