#pragma once

#include "models/DependencyEcosystemResult.h"
#include "models/DependencyEnums.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>

#include <optional>

// The dependency state of one repository: one result per checked project and the time of
// the check. Every derived value is computed afresh from the results.
class DependencySummary
{
public:
    // No results and no check time, the same as notApplicable().
    DependencySummary() = default;
    DependencySummary(QList<DependencyEcosystemResult> ecosystems, std::optional<QDateTime> checkedAt);

    // The summary of a repository without Node or Python projects.
    static DependencySummary notApplicable();

    const QList<DependencyEcosystemResult> &ecosystems() const { return m_ecosystems; }
    // Absent for notApplicable and for the provisional summary before a first check.
    const std::optional<QDateTime> &checkedAt() const { return m_checkedAt; }

    int actionableUpdateCount() const;
    // Limited plus blocked updates over all results.
    int constraintCount() const;
    int majorUpdateCount() const;
    bool hasErrors() const;
    bool hasUnknown() const;
    // Some result needs an install sync, by its status or by the analysis's note
    // "Run install to sync." in its message.
    bool hasSyncNeeded() const;
    // Follows from the counts; the results' own update and up-to-date states are not read.
    DependencyHealth status() const;
    int headlineCount() const;
    // The dependency phrase of the card header; none for notApplicable.
    std::optional<QString> inlineSummary() const;

    // Absent "checkedAt" is left out; dates are seconds since 2001-01-01 00:00:00 UTC.
    QJsonObject toJson() const;
    // Fails as a whole on a missing required key, a wrong type or an unknown enumeration text.
    static std::optional<DependencySummary> fromJson(const QJsonValue &value);

    friend bool operator==(const DependencySummary &, const DependencySummary &) = default;

private:
    int blockedUpdateCount() const;
    int limitedUpdateCount() const;

    QList<DependencyEcosystemResult> m_ecosystems;
    std::optional<QDateTime> m_checkedAt;
};

size_t qHash(const DependencySummary &summary, size_t seed = 0);
