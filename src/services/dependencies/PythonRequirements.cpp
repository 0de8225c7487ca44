/*
 * Reads Python requirement files in two ways. The first follows "-r" and "-c" includes
 * breadth-first, much as "pip install -r" reads them, to list the constraint files and the first
 * file that cannot be read. The second reads minimum versions from three fixed files in the
 * project directory, re-bases outdated updates on those minimums and words the drift note. Every
 * file goes through ProjectFileReader and strict UTF-8 decoding, and text that does not decode
 * counts as empty. logicalRequirementLines and includedRequirementFile feed walkIncludes, and
 * pythonRequirements feeds reconcilePythonUpdates.
 */
#include "services/dependencies/PythonRequirements.h"

#include "models/DependencyVersion.h"
#include "platform/ProjectFileReader.h"
#include "services/dependencies/ProjectPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <utility>

namespace DependencyScanner {

namespace {

// Gives none for a file the reader does not call usable and for bytes that are not valid UTF-8, so
// callers treat both like a missing file.
std::optional<QString> utf8Text(const ProjectFileReader::Result &file)
{
    if (file.status != ProjectFileReader::Result::Status::Usable)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(file.bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> readUtf8File(const QString &path)
{
    return utf8Text(ProjectFileReader::read(path));
}

bool isNewline(QChar c)
{
    // Besides "\n" and "\r", a vertical tab, form feed, NEL and the Unicode line and paragraph
    // separators each end a line.
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x0B) || c == QChar(0x0C)
        || c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029);
}

// Every newline character separates, so "\r\n" gives an extra empty line (which parses to nothing).
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isNewline(text.at(i))) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    // The text after the last newline is always appended, so "a\n" gives "a" and "", and an empty
    // text gives one empty line.
    lines.append(text.mid(start));
    return lines;
}

// pip's logical lines of a requirement file: a line that ends in a backslash goes on in the next
// one, "#" starts a comment at the start of a line or after white space, blank lines go.
QStringList logicalRequirementLines(QString text)
{
    static const QRegularExpression comment(QStringLiteral("(^|\\s+)#.*$"));
    static const QRegularExpression commentLine(QStringLiteral("^\\s*#"));
    // Collapsing CRLF first keeps a backslash continuation joined to the next real line; otherwise
    // the empty line between "\r" and "\n" would end it.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList joined;
    QString pending;
    bool continued = false;
    for (QString line : splitLines(text)) {
        // A comment line ends a continuation even when it ends in a backslash. The space put
        // before it lets the comment pattern, which needs a line start or white space before "#",
        // strip it after joining: pending "foo" plus " # x" gives "foo # x", then "foo".
        const bool isComment = commentLine.match(line).hasMatch();
        if (!line.endsWith(QLatin1Char('\\')) || isComment) {
            if (isComment)
                line.prepend(QLatin1Char(' '));
            joined.append(continued ? pending + line : line);
            pending.clear();
            continued = false;
        } else {
            // Backslashes at both ends are stripped: "numpy \" adds "numpy " to the pending text.
            while (line.endsWith(QLatin1Char('\\')))
                line.chop(1);
            while (line.startsWith(QLatin1Char('\\')))
                line.remove(0, 1);
            pending += line;
            continued = true;
        }
    }
    // A continuation on the last line still yields its gathered text.
    if (continued)
        joined.append(pending);
    QStringList lines;
    for (QString line : std::as_const(joined)) {
        // The comment pattern cuts from a "#" at the line start or after white space, so
        // "pkg#frag" keeps its "#"; lines left blank are dropped.
        line = line.remove(comment).trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

// The file that an option line includes, and whether it only constrains.
std::optional<std::pair<QString, bool>> includedRequirementFile(const QString &line)
{
    static const QRegularExpression blank(QStringLiteral("\\s+"));
    // A line counts only when its first word is an option: "pkg -r x" gives none, and so does a
    // line with no option.
    const QStringList words = line.split(blank, Qt::SkipEmptyParts);
    // The requirement is what comes before the first word that starts with "-".
    const auto first = std::find_if(words.cbegin(), words.cend(),
                                    [](const QString &word) { return word.startsWith(QLatin1Char('-')); });
    if (first != words.cbegin())
        return std::nullopt;
    // Strips one matching pair of single or double quotes around the file name.
    const auto unquoted = [](QString word) {
        if (word.size() >= 2 && (word.front() == QLatin1Char('"') || word.front() == QLatin1Char('\''))
            && word.back() == word.front())
            word = word.mid(1, word.size() - 2);
        return word;
    };
    struct Option
    {
        QLatin1String shortName;
        QLatin1String longName;
        bool constraint;
    };
    static const Option options[] = { { QLatin1String("-r"), QLatin1String("--requirement"), false },
                                      { QLatin1String("-c"), QLatin1String("--constraint"), true } };
    // Words are scanned in order and the first that matches either option wins. Its forms are "-r
    // file", "--requirement=file" and "-rfile": "-rbase.txt" gives "base.txt", while a "-r" with
    // nothing after it gives none.
    for (qsizetype index = 0; index < words.size(); ++index) {
        const QString &word = words.at(index);
        for (const Option &option : options) {
            if (word == option.shortName || word == option.longName) {
                if (index + 1 >= words.size())
                    return std::nullopt;
                return std::pair(unquoted(words.at(index + 1)), option.constraint);
            }
            if (word.startsWith(option.longName + QLatin1Char('=')))
                return std::pair(unquoted(word.mid(option.longName.size() + 1)), option.constraint);
            if (word.startsWith(option.shortName) && !word.startsWith(QLatin1String("--")))
                return std::pair(unquoted(word.mid(option.shortName.size())), option.constraint);
        }
    }
    return std::nullopt;
}

// What following the includes of requirement files finds.
struct IncludeWalk
{
    QStringList constraints;
    // The first file in reading order that is there but cannot be read, and why.
    std::optional<std::pair<QString, QString>> unusable;
};

IncludeWalk walkIncludes(const QStringList &requirementFiles)
{
    // Included names that start with http:, https: or file: (any case) are treated as addresses,
    // not paths.
    static const QRegularExpression address(QStringLiteral("^(http|https|file):"),
                                            QRegularExpression::CaseInsensitiveOption);
    IncludeWalk walk;
    QStringList &constraints = walk.constraints;
    // Keyed by canonical path and role, so one file is read once as requirements and once more as
    // constraints, and include cycles end.
    QSet<std::pair<QString, bool>> seen;
    QList<std::pair<QString, bool>> queue;
    for (const QString &file : requirementFiles)
        queue.append({ QDir::cleanPath(QDir::current().absoluteFilePath(file)), false });
    while (!queue.isEmpty()) {
        const auto [path, constraint] = queue.takeFirst();
        const QString canonical = QFileInfo(path).canonicalFilePath();
        // A missing file has no canonical path and is skipped without any note.
        if (canonical.isEmpty() || seen.contains({ canonical, constraint }))
            continue;
        seen.insert({ canonical, constraint });
        // Constraints are listed by the cleaned absolute path, not the canonical one.
        if (constraint && !constraints.contains(path))
            constraints.append(path);
        const ProjectFileReader::Result file = ProjectFileReader::read(path);
        // Only the first unusable file in reading order is kept.
        if (file.status == ProjectFileReader::Result::Status::Unusable && !walk.unusable)
            walk.unusable = std::pair(path, file.reason);
        // An unusable or undecodable file reads as empty, so none of its includes are followed.
        QString text = utf8Text(file).value_or(QString());
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        for (const QString &line : logicalRequirementLines(text)) {
            const auto included = includedRequirementFile(line);
            // An option with an empty name, such as -r "", is skipped.
            if (!included || included->first.isEmpty())
                continue;
            if (address.match(included->first).hasMatch()) {
                // pip reads an address itself; there is nothing below it to follow here.
                if (included->second && !constraints.contains(included->first))
                    constraints.append(included->first);
                continue;
            }
            // As in pip, a -r inside a constraints file still names requirements.
            queue.append(
                { QDir::cleanPath(QFileInfo(path).dir().filePath(included->first)), included->second });
        }
    }
    return walk;
}

} // namespace

QStringList pythonIncludedConstraintFiles(const QStringList &requirementFiles)
{
    return walkIncludes(requirementFiles).constraints;
}

std::optional<QString> pythonIncludedFileProblem(const QStringList &requirementFiles,
                                                 const QString &projectPath)
{
    const IncludeWalk walk = walkIncludes(requirementFiles);
    if (!walk.unusable)
        return std::nullopt;
    // The problem is worded as the file's path relative to the project, a space, and the reader's
    // reason.
    return QDir(projectPath).relativeFilePath(walk.unusable->first) + QLatin1Char(' ')
        + walk.unusable->second;
}

bool isValidPythonPackageName(const QString &name)
{
    // Anchored whole: "$" alone would also accept a trailing newline.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z0-9]|[A-Za-z0-9][A-Za-z0-9._-]*[A-Za-z0-9]")));
    return pattern.match(name).hasMatch();
}

std::optional<PythonRequirementConstraint> parsePythonRequirement(const QString &line)
{
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
        return std::nullopt;
    // Unlike logicalRequirementLines, everything from the first "#" is dropped, even without white
    // space before it.
    const QString content = line.section(QLatin1Char('#'), 0, 0).trimmed();
    if (content.isEmpty())
        return std::nullopt;
    // Only the start is anchored, so text after the version is ignored: "Django[argon2]==4.2.1 ;
    // python_version>'3'" gives ("Django", "4.2.1"), and "pkg>=1.0,<2" gives "1.0".
    static const QRegularExpression pattern(
        QStringLiteral("^([A-Za-z0-9_.-]+)(?:\\[[A-Za-z0-9_,.-]+\\])?(==|>=)\\s*([A-Za-z0-9_.+-]+)"));
    const QRegularExpressionMatch match = pattern.match(content);
    if (!match.hasMatch() || match.capturedLength(1) == 0 || match.capturedLength(3) == 0)
        return std::nullopt;
    return PythonRequirementConstraint { match.captured(1), match.captured(3) };
}

QHash<QString, PythonRequirementConstraint> pythonRequirements(const QString &projectPath)
{
    QHash<QString, PythonRequirementConstraint> requirements;
    const QDir dir(projectPath);
    // Only these three files are read; their includes are not followed and lines are not joined at
    // backslashes.
    for (const char *name : { "requirements.txt", "requirements-housekeeping.txt", "requirements-dev.txt" }) {
        const std::optional<QString> text = readUtf8File(dir.filePath(QString::fromLatin1(name)));
        if (!text)
            continue;
        for (const QString &line : splitLines(*text)) {
            const std::optional<PythonRequirementConstraint> constraint
                = parsePythonRequirement(line.trimmed());
            if (!constraint)
                continue;
            const QString key = normalizedPythonPackageName(constraint->package);
            const auto existing = requirements.constFind(key);
            // A later minimum replaces an earlier one for the same normalised name unless
            // isVersionLowerThan ranks the earlier one lower: 2.0 then 1.5 keeps 1.5, and 1.5 then
            // 2.0 keeps 1.5.
            if (existing != requirements.constEnd()
                && DependencyVersion::isVersionLowerThan(existing->minimumVersion,
                                                         constraint->minimumVersion))
                continue;
            requirements.insert(key, *constraint);
        }
    }
    return requirements;
}

PythonDriftResult reconcilePythonUpdates(const QList<DependencyUpdate> &updates, const QString &projectPath)
{
    const QHash<QString, PythonRequirementConstraint> requirements = pythonRequirements(projectPath);
    // Without any stated minimum the updates pass through unchanged, with zero drift.
    if (requirements.isEmpty())
        return { updates, 0 };
    PythonDriftResult result;
    for (const DependencyUpdate &update : updates) {
        const auto constraint = requirements.constFind(normalizedPythonPackageName(update.package()));
        // An update is kept as it is when its package has no minimum or the installed version is
        // not below it.
        if (constraint == requirements.constEnd()
            || !DependencyVersion::isVersionLowerThan(update.currentVersion(), constraint->minimumVersion)) {
            result.updates.append(update);
            continue;
        }
        // A drifted package counts even when its update is dropped below.
        ++result.driftedPackages;
        // When the minimum is already the newest version, a sync leaves nothing outdated, so the
        // update goes.
        if (constraint->minimumVersion == update.latestVersion())
            continue;
        // Installed 1.0, minimum 1.5 and latest 2.0 become an update from 1.5 to 2.0, with its
        // kind inferred between those two and its origin Unknown.
        result.updates.append(DependencyUpdate(
            update.ecosystem(), update.package(), constraint->minimumVersion, update.latestVersion(),
            DependencyVersion::infer(constraint->minimumVersion, update.latestVersion()),
            DependencyUpdateOrigin::Unknown));
    }
    return result;
}

std::optional<QString> pythonManifestDriftMessage(int driftedPackages, const QList<DependencyUpdate> &updates)
{
    if (driftedPackages < 1)
        return std::nullopt;
    bool manifest = false;
    bool venv = false;
    for (const DependencyUpdate &update : updates) {
        manifest = manifest || update.origin() == DependencyUpdateOrigin::ManifestDirect
            || update.origin() == DependencyUpdateOrigin::ManifestTransitive;
        venv = venv || update.origin() == DependencyUpdateOrigin::VenvOnly;
    }
    // Updates of Unknown origin, such as re-based ones, set neither flag; if every update has that
    // origin, the label reads "resolved sources".
    const QString label = manifest && venv ? QStringLiteral("manifest + venv sources")
        : manifest                         ? QStringLiteral("manifest-based versions")
        : venv                             ? QStringLiteral("venv-based versions")
                                           : QStringLiteral("resolved sources");
    return QStringLiteral("Local virtualenv lags behind requirements for %1 package(s); showing %2")
        .arg(driftedPackages)
        .arg(label);
}

} // namespace DependencyScanner
