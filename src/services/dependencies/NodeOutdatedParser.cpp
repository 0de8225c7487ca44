/*
 * Turns the JSON that npm and pnpm print for an outdated check into package records, updates and
 * user-facing hints. Every public reader goes through reportDocument, which drops leading log
 * lines with extractLeadingJSON and accepts only an object or an array. The object form is keyed
 * by package name, while the array form names each element through packageKeys. The key arrays
 * list alternative spellings of each field, which firstText tries in order.
 * reconcileNodeOutdatedPackages sorts each package into an update, a sync hint or a constraint
 * hint, and the message helpers and normalizedNodeUpdates shape those for display.
 */
#include "services/dependencies/NodeOutdatedParser.h"

#include "models/DependencyVersion.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>

namespace DependencyScanner {

namespace {

// Field spellings for each role, tried left to right; the first usable value wins, so "current"
// beats "version" when both are present.
const QLatin1String packageKeys[]
    = { QLatin1String("name"), QLatin1String("package"), QLatin1String("depName") };
const QLatin1String currentKeys[]
    = { QLatin1String("current"), QLatin1String("version"), QLatin1String("currentVersion"),
        QLatin1String("installed"), QLatin1String("from") };
const QLatin1String wantedKeys[] = { QLatin1String("wanted"), QLatin1String("wantedVersion") };
const QLatin1String latestKeys[] = { QLatin1String("latest"), QLatin1String("latestVersion"),
                                     QLatin1String("latest_version"), QLatin1String("to") };

// The first key whose value is a non-empty text, a number or a boolean.
template<size_t N> std::optional<QString> firstText(const QJsonObject &object, const QLatin1String (&keys)[N])
{
    for (const QLatin1String &key : keys) {
        // A missing key gives an undefined value that passes none of the tests below, so the next
        // key is tried; an empty string is passed over in the same way.
        const QJsonValue value = object.value(key);
        if (value.isString() && !value.toString().isEmpty())
            return value.toString();
        // Numbers are printed in the shortest form that reads back exactly, so 2 gives "2" and 1.5
        // gives "1.5"; a number or a boolean ends the search at once.
        if (value.isDouble())
            return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        if (value.isBool())
            return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    }
    return std::nullopt;
}

// A package with no current version in any spelling is dropped here, since there is nothing to
// compare; notInstalledNodePackages collects such entries instead.
std::optional<NodeOutdatedPackage> packageFrom(const QString &name, const QJsonObject &fields)
{
    const std::optional<QString> current = firstText(fields, currentKeys);
    if (!current)
        return std::nullopt;
    return NodeOutdatedPackage { name, *current, firstText(fields, wantedKeys),
                                 firstText(fields, latestKeys) };
}

QList<NodeOutdatedPackage> parseNodeOutdatedDictionaryPayload(const QJsonObject &object)
{
    QList<NodeOutdatedPackage> packages;
    // Non-object values are skipped, unlike the array form, where a single non-object element
    // rejects the whole report.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isObject())
            continue;
        if (std::optional<NodeOutdatedPackage> package = packageFrom(it.key(), it.value().toObject()))
            packages.append(std::move(*package));
    }
    return packages;
}

std::optional<QList<NodeOutdatedPackage>> parseNodeOutdatedArrayPayload(const QJsonArray &array)
{
    QList<NodeOutdatedPackage> packages;
    for (const QJsonValue &element : array) {
        // One non-object element makes the whole array unreadable, so the caller reports a parse
        // error rather than a partial list.
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject fields = element.toObject();
        const std::optional<QString> name = firstText(fields, packageKeys);
        // Elements without a usable name are skipped rather than rejecting the report.
        if (!name)
            continue;
        if (std::optional<NodeOutdatedPackage> package = packageFrom(*name, fields))
            packages.append(std::move(*package));
    }
    return packages;
}

std::optional<QJsonDocument> reportDocument(const QString &report)
{
    const std::optional<QString> json = extractLeadingJSON(report);
    if (!json)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json->toUtf8(), &error);
    // Any non-whitespace text after the JSON, such as a trailing log line, produces a parse error
    // and so no document.
    if (error.error != QJsonParseError::NoError || !(document.isObject() || document.isArray()))
        return std::nullopt;
    return document;
}

QString trimmed(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

// Duplicates are removed before sorting; the sort is case-sensitive, so "React" orders before
// "axios".
QStringList sortedUnique(QStringList list)
{
    list.removeDuplicates();
    list.sort(Qt::CaseSensitive);
    return list;
}

} // namespace

std::optional<QString> extractLeadingJSON(const QString &text)
{
    // Only the start of a line counts: "progress {x}" is not taken as JSON, while an indented "
    // {" is. Everything from that line onward is kept, trailing text included.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        qsizetype start = 0;
        while (start < line.size()
               && (line.at(start) == QLatin1Char(' ') || line.at(start) == QLatin1Char('\t')))
            ++start;
        if (start < line.size() && (line.at(start) == QLatin1Char('{') || line.at(start) == QLatin1Char('[')))
            return lines.mid(i).join(QLatin1Char('\n'));
    }
    return std::nullopt;
}

std::optional<QList<NodeOutdatedPackage>> parseNodeOutdatedPackages(const QString &report)
{
    const std::optional<QJsonDocument> document = reportDocument(report);
    if (!document)
        return std::nullopt;
    if (document->isObject())
        return parseNodeOutdatedDictionaryPayload(document->object());
    return parseNodeOutdatedArrayPayload(document->array());
}

std::optional<QString> nodeOutdatedErrorSummary(const QString &report)
{
    const std::optional<QJsonDocument> document = reportDocument(report);
    if (!document || !document->isObject())
        return std::nullopt;
    const QJsonValue error = document->object().value(QLatin1String("error"));
    if (!error.isObject())
        return std::nullopt;
    const QJsonObject fields = error.toObject();
    // A package named "error" carries versions; npm's failure report never does.
    if (firstText(fields, currentKeys) || firstText(fields, wantedKeys) || firstText(fields, latestKeys))
        return std::nullopt;
    // The order sets the preference: summary, then detail, then code. A non-string value reads as
    // empty and is passed over.
    for (const char *key : { "summary", "detail", "code" }) {
        const QString text = fields.value(QLatin1String(key)).toString().trimmed();
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

QStringList notInstalledNodePackages(const QString &report)
{
    const std::optional<QJsonDocument> document = reportDocument(report);
    if (!document)
        return {};
    QStringList names;
    // A package counts as not installed when it has a name, no current version in any spelling,
    // and at least one of wanted or latest. An entry with none of the three is ignored.
    const auto visit = [&names](const QString &name, const QJsonObject &fields) {
        if (!name.isEmpty() && !firstText(fields, currentKeys)
            && (firstText(fields, wantedKeys) || firstText(fields, latestKeys)))
            names.append(name);
    };
    if (document->isObject()) {
        const QJsonObject object = document->object();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.value().isObject())
                visit(it.key(), it.value().toObject());
        }
    } else {
        for (const QJsonValue &element : document->array()) {
            if (element.isObject())
                visit(firstText(element.toObject(), packageKeys).value_or(QString()), element.toObject());
        }
    }
    return sortedUnique(names);
}

bool isEmptyNodeOutdatedReport(const QString &report)
{
    const std::optional<QJsonDocument> document = reportDocument(report);
    if (!document)
        return false;
    // Unreadable output is not empty: only a parsed {} or [] returns true.
    return document->isObject() ? document->object().isEmpty() : document->array().isEmpty();
}

NodeOutdatedReconciliation reconcileNodeOutdatedPackages(const QList<NodeOutdatedPackage> &packages)
{
    NodeOutdatedReconciliation result;
    using DependencyVersion::isVersionLowerThan;
    for (const NodeOutdatedPackage &package : packages) {
        const QString current = package.currentVersion.trimmed();
        const QString wanted = trimmed(package.wantedVersion);
        const QString latest = trimmed(package.latestVersion);
        // Adds an update only when the target is above current, with its type inferred from the
        // two versions; a target equal to or below current adds nothing.
        const auto candidate = [&](const QString &target) {
            if (target == current || isVersionLowerThan(target, current))
                return;
            result.updates.append(DependencyUpdate(DependencyEcosystem::Node, package.package, current,
                                                   target, DependencyVersion::infer(current, target),
                                                   DependencyUpdateOrigin::Unknown));
        };
        const auto reason = [&] {
            result.constrainedReasons.append(package.package + QLatin1Char('@') + latest
                                             + QStringLiteral(" limited by current constraints (wanted ")
                                             + wanted + QLatin1Char(')'));
        };
        // For example, current 1.0.0 with wanted 1.2.0 lags; a missing wanted trims to an empty
        // text and is still compared here, but that result is used only in the branch where wanted
        // is present.
        const bool installLags = wanted != current && !isVersionLowerThan(wanted, current);

        // With no wanted version, latest alone is offered. With wanted but no distinct latest,
        // only a lagging install is noted. Current 1.0.0, wanted 1.2.0 and latest 2.0.0 reach the
        // wanted != current branch, giving a sync entry and a reason. Current 1.2.0, wanted 1.2.0
        // and latest 2.0.0 give a Constrained update and a reason.
        if (!package.wantedVersion) {
            if (package.latestVersion)
                candidate(latest);
        } else if (!package.latestVersion || latest == wanted) {
            if (installLags)
                result.syncPackages.append(package.package);
        } else if (isVersionLowerThan(latest, current)) {
            continue;
        } else if (isVersionLowerThan(wanted, current)) {
            candidate(latest);
        } else if (wanted != current) {
            result.syncPackages.append(package.package);
            reason();
        } else {
            result.updates.append(DependencyUpdate(DependencyEcosystem::Node, package.package, current,
                                                   latest, DependencyUpdateType::Constrained,
                                                   DependencyUpdateOrigin::Unknown));
            reason();
        }
    }
    // Sorted and deduplicated so that a package listed twice is named once in the messages.
    result.syncPackages = sortedUnique(result.syncPackages);
    result.constrainedReasons = sortedUnique(result.constrainedReasons);
    return result;
}

// With two or fewer items nothing is appended; an empty list gives an empty string.
QString abbreviatedList(const QStringList &items, const QString &separator)
{
    QString text = items.mid(0, 2).join(separator);
    if (items.size() > 2)
        text += separator + QStringLiteral("+%1 more").arg(items.size() - 2);
    return text;
}

std::optional<QString> nodeSyncMessage(const QStringList &syncPackages)
{
    if (syncPackages.isEmpty())
        return std::nullopt;
    return QStringLiteral(
               "Local install lags behind wanted versions for %1 package(s): %2. Run install to sync.")
        .arg(QString::number(syncPackages.size()), abbreviatedList(syncPackages, QStringLiteral(", ")));
}

std::optional<QString> nodeNotInstalledMessage(const QStringList &notInstalledPackages)
{
    if (notInstalledPackages.isEmpty())
        return std::nullopt;
    const qsizetype count = notInstalledPackages.size();
    // A count of 1 picks the singular "package"; any other count gets "packages".
    return QStringLiteral("%1 declared %2 not installed: %3. Run install to sync.")
        .arg(QString::number(count), count == 1 ? QStringLiteral("package") : QStringLiteral("packages"),
             abbreviatedList(notInstalledPackages, QStringLiteral(", ")));
}

std::optional<QString> nodeConstraintLimitedMessage(const QStringList &constrainedReasons)
{
    if (constrainedReasons.isEmpty())
        return std::nullopt;
    return QStringLiteral("%1 update(s) limited by current constraints: %2")
        .arg(QString::number(constrainedReasons.size()),
             abbreviatedList(constrainedReasons, QStringLiteral(" | ")));
}

std::optional<QString> joinDependencyMessages(const QList<std::optional<QString>> &parts)
{
    QStringList present;
    for (const std::optional<QString> &part : parts) {
        if (part && !part->isEmpty())
            present.append(*part);
    }
    if (present.isEmpty())
        return std::nullopt;
    return present.join(QStringLiteral(" \u2022 "));
}

QList<DependencyUpdate> normalizedNodeUpdates(const QList<DependencyUpdate> &updates)
{
    QList<DependencyUpdate> kept;
    QSet<QString> seen;
    for (const DependencyUpdate &update : updates) {
        // The first occurrence of an id wins even when it is then dropped, so a later duplicate
        // with a higher target is never considered.
        const QString identity = update.id();
        if (seen.contains(identity))
            continue;
        seen.insert(identity);
        // Blocked updates are kept even when their target equals or is below current, so the block
        // still shows.
        if (update.updateType() == DependencyUpdateType::Blocked) {
            kept.append(update);
            continue;
        }
        if (update.currentVersion() == update.latestVersion()
            || DependencyVersion::isVersionLowerThan(update.latestVersion(), update.currentVersion()))
            continue;
        kept.append(update);
    }
    return kept;
}

} // namespace DependencyScanner
