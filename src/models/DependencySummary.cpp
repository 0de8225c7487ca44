/*
 * Aggregates the per-project dependency results of one repository into counts, a single health
 * state, a headline number and a short phrase, and converts the whole to and from JSON. Every
 * query recomputes from m_ecosystems, so nothing can go stale when the results change. status()
 * picks the first matching state in a fixed priority order, and inlineSummary() builds its text
 * from that state and the counts. Reading JSON is all-or-nothing: one bad project result or an
 * unreadable date discards the whole summary.
 */
#include "models/DependencySummary.h"

#include "models/JsonRead.h"
#include "models/ReferenceDate.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QStringList>

#include <algorithm>

namespace {

// Searched for as a case-sensitive substring of a result's message, so a result whose status is
// not SyncNeeded still needs a sync when this note appears among its joined notes.
const QLatin1String syncNote("Run install to sync.");

} // namespace

DependencySummary::DependencySummary(QList<DependencyEcosystemResult> ecosystems,
                                     std::optional<QDateTime> checkedAt)
    : m_ecosystems(std::move(ecosystems))
    , m_checkedAt(std::move(checkedAt))
{ }

// Identical to a default-constructed summary: no results and no check time, so status() gives
// NotApplicable.
DependencySummary DependencySummary::notApplicable()
{
    return DependencySummary();
}

// Sums each result's own count, so which update types count as actionable is decided per result.
int DependencySummary::actionableUpdateCount() const
{
    int count = 0;
    for (const DependencyEcosystemResult &result : m_ecosystems)
        count += result.actionableUpdateCount();
    return count;
}

int DependencySummary::blockedUpdateCount() const
{
    int count = 0;
    for (const DependencyEcosystemResult &result : m_ecosystems)
        count += result.blockedUpdateCount();
    return count;
}

int DependencySummary::limitedUpdateCount() const
{
    int count = 0;
    for (const DependencyEcosystemResult &result : m_ecosystems)
        count += result.limitedUpdateCount();
    return count;
}

// Example: 2 limited and 1 blocked update across all results give 3.
int DependencySummary::constraintCount() const
{
    return limitedUpdateCount() + blockedUpdateCount();
}

// Walks every update of every result directly; Major updates are also part of the actionable
// count.
int DependencySummary::majorUpdateCount() const
{
    int count = 0;
    for (const DependencyEcosystemResult &result : m_ecosystems) {
        for (const DependencyUpdate &update : result.updates()) {
            if (update.updateType() == DependencyUpdateType::Major)
                ++count;
        }
    }
    return count;
}

bool DependencySummary::hasErrors() const
{
    return std::any_of(
        m_ecosystems.cbegin(), m_ecosystems.cend(),
        [](const DependencyEcosystemResult &result) { return result.status() == DependencyHealth::Error; });
}

bool DependencySummary::hasUnknown() const
{
    return std::any_of(
        m_ecosystems.cbegin(), m_ecosystems.cend(),
        [](const DependencyEcosystemResult &result) { return result.status() == DependencyHealth::Unknown; });
}

bool DependencySummary::hasSyncNeeded() const
{
    return std::any_of(
        m_ecosystems.cbegin(), m_ecosystems.cend(), [](const DependencyEcosystemResult &result) {
            return result.status() == DependencyHealth::SyncNeeded
                || (result.message() && result.message()->contains(syncNote, Qt::CaseSensitive));
        });
}

// Priority: empty, error, actionable updates, constraints, sync, checking, unknown, then up to
// date. Example: one result in Error and another with 5 actionable updates reports Error. A result
// whose own status is UpdatesAvailable but whose update list is empty adds nothing, so with all
// else clear the summary is UpToDate.
DependencyHealth DependencySummary::status() const
{
    if (m_ecosystems.isEmpty())
        return DependencyHealth::NotApplicable;
    if (hasErrors())
        return DependencyHealth::Error;
    if (actionableUpdateCount() > 0)
        return DependencyHealth::UpdatesAvailable;
    if (constraintCount() > 0)
        return DependencyHealth::Constraints;
    if (hasSyncNeeded())
        return DependencyHealth::SyncNeeded;
    // Checking ranks below the counts and sync, so a project still being checked does not hide
    // updates already found in another.
    const bool checking = std::any_of(m_ecosystems.cbegin(), m_ecosystems.cend(), [](const auto &result) {
        return result.status() == DependencyHealth::Checking;
    });
    if (checking)
        return DependencyHealth::Checking;
    if (hasUnknown())
        return DependencyHealth::Unknown;
    return DependencyHealth::UpToDate;
}

// Example: 0 actionable, 1 limited and 2 blocked give 3. With no counts but a sync needed, counts
// the results whose status is SyncNeeded; when the need comes only from a message note, that count
// is 0.
int DependencySummary::headlineCount() const
{
    if (const int actionable = actionableUpdateCount(); actionable >= 1)
        return actionable;
    if (const int constraints = constraintCount(); constraints >= 1)
        return constraints;
    if (!hasSyncNeeded())
        return 0;
    return int(std::count_if(m_ecosystems.cbegin(), m_ecosystems.cend(), [](const auto &result) {
        return result.status() == DependencyHealth::SyncNeeded;
    }));
}

// States described by a fixed phrase return at once; only Constraints and UpdatesAvailable fall
// through to build a list of parts from the counts.
std::optional<QString> DependencySummary::inlineSummary() const
{
    const DependencyHealth health = status();
    switch (health) {
    case DependencyHealth::Checking:
        // U+2026 is the horizontal ellipsis character.
        return QStringLiteral("checking dependencies") + QChar(0x2026);
    case DependencyHealth::UpToDate:
        return QStringLiteral("dependencies up to date");
    case DependencyHealth::SyncNeeded:
        return QStringLiteral("install sync needed");
    case DependencyHealth::NotApplicable:
        return std::nullopt;
    case DependencyHealth::Unknown:
        return QStringLiteral("dependency state unknown");
    case DependencyHealth::Error:
        return QStringLiteral("dependency check failed");
    case DependencyHealth::Constraints:
    case DependencyHealth::UpdatesAvailable:
        break;
    }

    // Example: 4 actionable with 1 major, 2 blocked and a sync needed give "4 updateable (1 major)
    // · 2 blocked · sync needed". Under Constraints the "updateable" part is skipped and only
    // blocked, limited and sync parts appear.
    QStringList parts;
    if (health == DependencyHealth::UpdatesAvailable) {
        QString part = QString::number(actionableUpdateCount()) + QLatin1String(" updateable");
        if (const int major = majorUpdateCount(); major >= 1)
            part += QLatin1String(" (") + QString::number(major) + QLatin1String(" major)");
        parts.append(part);
    }
    if (const int blocked = blockedUpdateCount(); blocked >= 1)
        parts.append(QString::number(blocked) + QLatin1String(" blocked"));
    if (const int limited = limitedUpdateCount(); limited >= 1)
        parts.append(QString::number(limited) + QLatin1String(" limited"));
    if (hasSyncNeeded())
        parts.append(QStringLiteral("sync needed"));
    // The list is never empty here: UpdatesAvailable always adds its first part, and Constraints
    // means at least one blocked or limited part.
    return parts.join(QStringLiteral(" \u00B7 "));
}

// "ecosystems" is written even when empty, because fromJson requires the array.
QJsonObject DependencySummary::toJson() const
{
    QJsonArray results;
    for (const DependencyEcosystemResult &result : m_ecosystems)
        results.append(result.toJson());
    QJsonObject object { { QLatin1String("ecosystems"), results } };
    if (m_checkedAt)
        object.insert(QLatin1String("checkedAt"), ReferenceDate::toSeconds(*m_checkedAt));
    return object;
}

std::optional<DependencySummary> DependencySummary::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    DependencySummary summary;

    // An empty array is accepted and, without "checkedAt", reads back as a summary equal to
    // notApplicable().
    const QJsonValue results = object.value(QLatin1String("ecosystems"));
    if (!results.isArray())
        return std::nullopt;
    // One failing element aborts the whole read instead of being skipped.
    for (const QJsonValue &element : results.toArray()) {
        std::optional<DependencyEcosystemResult> result = DependencyEcosystemResult::fromJson(element);
        if (!result)
            return std::nullopt;
        summary.m_ecosystems.append(std::move(*result));
    }

    // A key that JsonRead::isAbsent treats as absent leaves the date unset; a present value that
    // ReferenceDate cannot read fails the whole summary.
    if (!JsonRead::isAbsent(object, QLatin1String("checkedAt"))) {
        summary.m_checkedAt = ReferenceDate::fromJson(object.value(QLatin1String("checkedAt")));
        if (!summary.m_checkedAt)
            return std::nullopt;
    }
    return summary;
}

// Hashes the same two fields operator== compares; the extra true makes the presence of a date part
// of the hash, not only its value.
size_t qHash(const DependencySummary &summary, size_t seed)
{
    seed = qHashRange(summary.ecosystems().cbegin(), summary.ecosystems().cend(), seed);
    if (summary.checkedAt())
        seed = qHashMulti(seed, true, *summary.checkedAt());
    return seed;
}
