/*
 * Converts each of the four dependency enumerations to and from its stored text through one
 * constant table per enumeration, each row pairing a case with its text. Two generic helpers walk
 * a table linearly, one from case to text and one from text to case, so adding a case means adding
 * one row and both directions follow. Text lookup is exact and case-sensitive: unknown text yields
 * no value, and a case missing from its table yields an empty string.
 */
#include "models/DependencyEnums.h"

#include <array>
#include <utility>

namespace {

// Linear search over a handful of rows; a case with no row in the table falls through to an empty
// QString.
template<typename Enum, std::size_t N>
QString textOf(const std::array<std::pair<Enum, const char *>, N> &table, Enum value)
{
    for (const auto &[candidate, text] : table) {
        if (candidate == value)
            return QLatin1String(text);
    }
    return QString();
}

// Comparison is exact and case-sensitive: for health, "UpToDate" or "uptodate" give nullopt, since
// only "upToDate" matches.
template<typename Enum, std::size_t N>
std::optional<Enum> caseOf(const std::array<std::pair<Enum, const char *>, N> &table, const QString &text)
{
    for (const auto &[candidate, raw] : table) {
        if (text == QLatin1String(raw))
            return candidate;
    }
    return std::nullopt;
}

// Texts must stay unique within each table, because caseOf returns the first case whose text
// matches; the same text ("unknown") may appear in different tables since each enumeration reads
// only its own.
constexpr std::array<std::pair<DependencyEcosystem, const char *>, 2> ecosystemTexts { {
    { DependencyEcosystem::Node, "Node" },
    { DependencyEcosystem::Python, "Python" },
} };

constexpr std::array<std::pair<DependencyHealth, const char *>, 8> healthTexts { {
    { DependencyHealth::Checking, "checking" },
    { DependencyHealth::UpToDate, "upToDate" },
    { DependencyHealth::SyncNeeded, "syncNeeded" },
    { DependencyHealth::Constraints, "constraints" },
    { DependencyHealth::UpdatesAvailable, "updatesAvailable" },
    { DependencyHealth::NotApplicable, "notApplicable" },
    { DependencyHealth::Unknown, "unknown" },
    { DependencyHealth::Error, "error" },
} };

constexpr std::array<std::pair<DependencyUpdateType, const char *>, 6> updateTypeTexts { {
    { DependencyUpdateType::Major, "major" },
    { DependencyUpdateType::Minor, "minor" },
    { DependencyUpdateType::Patch, "patch" },
    { DependencyUpdateType::Constrained, "constrained" },
    { DependencyUpdateType::Blocked, "blocked" },
    { DependencyUpdateType::Unknown, "unknown" },
} };

constexpr std::array<std::pair<DependencyUpdateOrigin, const char *>, 4> originTexts { {
    { DependencyUpdateOrigin::Unknown, "unknown" },
    { DependencyUpdateOrigin::ManifestDirect, "manifestDirect" },
    { DependencyUpdateOrigin::ManifestTransitive, "manifestTransitive" },
    { DependencyUpdateOrigin::VenvOnly, "venvOnly" },
} };

} // namespace

// The list is written out by hand, so a new ecosystem must be added here as well as to
// ecosystemTexts; nothing links the two at compile time.
QList<DependencyEcosystem> allDependencyEcosystems()
{
    return { DependencyEcosystem::Node, DependencyEcosystem::Python };
}

QString rawValue(DependencyEcosystem ecosystem)
{
    return textOf(ecosystemTexts, ecosystem);
}

QString rawValue(DependencyHealth health)
{
    return textOf(healthTexts, health);
}

QString rawValue(DependencyUpdateType type)
{
    return textOf(updateTypeTexts, type);
}

QString rawValue(DependencyUpdateOrigin origin)
{
    return textOf(originTexts, origin);
}

// Each specialisation reads through the same table that rawValue writes from, so every listed case
// round-trips between text and enumeration.
template<> std::optional<DependencyEcosystem> fromRawValue<DependencyEcosystem>(const QString &text)
{
    return caseOf(ecosystemTexts, text);
}

template<> std::optional<DependencyHealth> fromRawValue<DependencyHealth>(const QString &text)
{
    return caseOf(healthTexts, text);
}

template<> std::optional<DependencyUpdateType> fromRawValue<DependencyUpdateType>(const QString &text)
{
    return caseOf(updateTypeTexts, text);
}

template<> std::optional<DependencyUpdateOrigin> fromRawValue<DependencyUpdateOrigin>(const QString &text)
{
    return caseOf(originTexts, text);
}
