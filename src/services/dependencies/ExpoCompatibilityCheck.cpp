/*
 * Recognises Expo projects by their manifest and runs Expo's install check. It turns the mismatch
 * report into blocked Node updates, with one reason line for each. markBlockedNodeUpdatesForExpo
 * reads the manifest, runs the check through /usr/bin/env and parses both output streams with
 * parseExpoInstallCheckIssues. It then matches issues to updates by issueKey.
 * expoBlockedUpdatesMessage condenses the resulting reasons into a single line.
 */
#include "services/dependencies/ExpoCompatibilityCheck.h"

#include "services/core/CommandRunner.h"
#include "services/dependencies/NodeOutdatedParser.h"
#include "services/dependencies/NodePackageManifest.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace DependencyScanner {

namespace {

QString managerFlag(const QString &manager)
{
    // Every manager other than "pnpm" gets "--npm", "yarn" included.
    return manager == QLatin1String("pnpm") ? QStringLiteral("--pnpm") : QStringLiteral("--npm");
}

QString issueKey(const QString &package)
{
    // Used when parsing and when matching, so " React-Native" in the report meets "react-native"
    // in an update.
    return package.trimmed().toLower();
}

} // namespace

QStringList expoFixArguments(const QString &manager)
{
    // The project's own Expo only: npx would otherwise fetch and run whatever the registry serves.
    return { QStringLiteral("npx"),     QStringLiteral("--no-install"), QStringLiteral("expo"),
             QStringLiteral("install"), QStringLiteral("--fix"),        managerFlag(manager) };
}

QStringList expoCheckArguments(const QString &manager)
{
    return { QStringLiteral("npx"),     QStringLiteral("--no-install"), QStringLiteral("expo"),
             QStringLiteral("install"), QStringLiteral("--check"),      managerFlag(manager) };
}

bool isExpoProject(const QJsonObject &manifest)
{
    // Other sections are not looked at, and a non-string value such as an object does not count.
    for (const char *section : { "dependencies", "devDependencies", "peerDependencies" }) {
        const QJsonValue expo
            = manifest.value(QLatin1String(section)).toObject().value(QLatin1String("expo"));
        if (expo.isString() && !expo.toString().isEmpty())
            return true;
    }
    return false;
}

QMap<QString, ExpoCompatibilityIssue> parseExpoInstallCheckIssues(const QString &output)
{
    static const QRegularExpression line(
        QStringLiteral(R"(^\s*([@A-Za-z0-9._/\-]+)@([^\s]+)\s+-\s+expected version:\s+(.+?)\s*$)"),
        QRegularExpression::MultilineOption);
    QMap<QString, ExpoCompatibilityIssue> issues;
    QRegularExpressionMatchIterator it = line.globalMatch(output);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        issues.insert(
            issueKey(match.captured(1)),
            ExpoCompatibilityIssue { match.captured(1), match.captured(2), match.captured(3).trimmed() });
    }
    return issues;
}

ExpoBlocking markBlockedNodeUpdatesForExpo(const QList<DependencyUpdate> &updates, const QString &projectPath,
                                           const QString &manager, double timeout)
{
    const std::optional<QJsonObject> manifest = readNodePackageManifest(projectPath);
    // Without a readable manifest or an Expo dependency, no process is started.
    if (!manifest || !isExpoProject(*manifest))
        return { updates, {} };

    // Mismatches make the report exit non-zero, so only its text counts.
    const CommandResult run
        = runCommand(QStringLiteral("/usr/bin/env"), expoCheckArguments(manager), projectPath, timeout);
    QStringList texts;
    // The report is read from both streams, and empty streams are left out of the joined text.
    for (const QString &text : { run.standardOutput, run.standardError }) {
        if (!text.isEmpty())
            texts.append(text);
    }
    const QMap<QString, ExpoCompatibilityIssue> issues
        = parseExpoInstallCheckIssues(texts.join(QLatin1Char('\n')));
    // No recognised mismatch line, whatever the reason, leaves the updates unchanged.
    if (issues.isEmpty())
        return { updates, {} };

    QList<DependencyUpdate> marked;
    QStringList reasons;
    // Keys that met an update, so they are not added again as updates of their own below.
    QSet<QString> matched;
    for (const DependencyUpdate &update : updates) {
        const QString key = issueKey(update.package());
        const auto issue = issues.constFind(key);
        if (issue == issues.cend()) {
            marked.append(update);
            continue;
        }
        matched.insert(key);
        if (issue->expectedVersion.trimmed() == update.latestVersion().trimmed()) {
            marked.append(update);
            continue;
        }
        // Keeps the versions and origin and changes only the type to Blocked.
        marked.append(DependencyUpdate(update.ecosystem(), update.package(), update.currentVersion(),
                                       update.latestVersion(), DependencyUpdateType::Blocked,
                                       update.origin()));
        reasons.append(update.package() + QLatin1Char('@') + update.latestVersion()
                       + QStringLiteral(" blocked: Expo SDK expects ") + issue->expectedVersion);
    }

    QList<ExpoCompatibilityIssue> unmatched;
    for (auto it = issues.cbegin(); it != issues.cend(); ++it) {
        // A report line whose installed and expected versions agree adds nothing.
        if (!matched.contains(it.key()) && it->installedVersion.trimmed() != it->expectedVersion.trimmed())
            unmatched.append(*it);
    }
    // Orders by the package name as printed, case-sensitively, not by the lower-cased map key.
    std::stable_sort(unmatched.begin(), unmatched.end(),
                     [](const ExpoCompatibilityIssue &a, const ExpoCompatibilityIssue &b) {
                         return a.package < b.package;
                     });
    for (const ExpoCompatibilityIssue &issue : unmatched) {
        // Current is the installed version and latest the expected one, with origin Unknown.
        marked.append(DependencyUpdate(DependencyEcosystem::Node, issue.package, issue.installedVersion,
                                       issue.expectedVersion, DependencyUpdateType::Blocked,
                                       DependencyUpdateOrigin::Unknown));
        // "==" marks an installed version here, where "@" above marks an update's target.
        reasons.append(issue.package + QStringLiteral("==") + issue.installedVersion
                       + QStringLiteral(" blocked: Expo SDK expects ") + issue.expectedVersion);
    }

    // Keeps ExpoBlocking's promise of sorted, unique reasons.
    reasons.removeDuplicates();
    reasons.sort(Qt::CaseSensitive);
    return { normalizedNodeUpdates(marked), reasons };
}

std::optional<QString> expoBlockedUpdatesMessage(const QStringList &blockedReasons)
{
    // No blocked reasons means no message at all.
    if (blockedReasons.isEmpty())
        return std::nullopt;
    // The count is the number of distinct reasons: three reasons start "3 update(s) blocked by
    // Expo SDK compatibility: ".
    return QStringLiteral("%1 update(s) blocked by Expo SDK compatibility: %2")
        .arg(QString::number(blockedReasons.size()), abbreviatedList(blockedReasons, QStringLiteral(" | ")));
}

} // namespace DependencyScanner
