#include "services/dependencies/PythonRequirements.h"

#include "models/DependencyVersion.h"
#include "services/dependencies/ProjectPaths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace DependencyScanner {

namespace {

std::optional<QString> readUtf8File(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool isNewline(QChar c)
{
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
    lines.append(text.mid(start));
    return lines;
}

} // namespace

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
    const QString content = line.section(QLatin1Char('#'), 0, 0).trimmed();
    if (content.isEmpty())
        return std::nullopt;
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
    if (requirements.isEmpty())
        return { updates, 0 };
    PythonDriftResult result;
    for (const DependencyUpdate &update : updates) {
        const auto constraint = requirements.constFind(normalizedPythonPackageName(update.package()));
        if (constraint == requirements.constEnd()
            || !DependencyVersion::isVersionLowerThan(update.currentVersion(), constraint->minimumVersion)) {
            result.updates.append(update);
            continue;
        }
        ++result.driftedPackages;
        if (constraint->minimumVersion == update.latestVersion())
            continue;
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
    const QString label = manifest && venv ? QStringLiteral("manifest + venv sources")
        : manifest                         ? QStringLiteral("manifest-based versions")
        : venv                             ? QStringLiteral("venv-based versions")
                                           : QStringLiteral("resolved sources");
    return QStringLiteral("Local virtualenv lags behind requirements for %1 package(s); showing %2")
        .arg(driftedPackages)
        .arg(label);
}

} // namespace DependencyScanner
