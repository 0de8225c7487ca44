#pragma once

#include "models/DependencyEnums.h"
#include "models/DependencyUpdate.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The dependency check of one Node or Python project inside a repository.
class DependencyEcosystemResult
{
public:
    DependencyEcosystemResult() = default;
    DependencyEcosystemResult(DependencyEcosystem ecosystem, std::optional<QString> project, QString manager,
                              DependencyHealth status, QList<DependencyUpdate> updates,
                              std::optional<QString> message);

    // "<ecosystem>-<project>-<manager>" for a project below the root, otherwise
    // "<ecosystem>-<manager>-<update count>-<message or empty>".
    QString id() const;
    DependencyEcosystem ecosystem() const { return m_ecosystem; }
    // Directory relative to the repository root; absent, "" or "." mean the root.
    const std::optional<QString> &project() const { return m_project; }
    // The package manager or tool used, such as "npm" or "pip".
    const QString &manager() const { return m_manager; }
    // The project's own state as the analysis set it.
    DependencyHealth status() const { return m_status; }
    const QList<DependencyUpdate> &updates() const { return m_updates; }
    // Notes of the analysis, several joined with " • ".
    const std::optional<QString> &message() const { return m_message; }

    // Updates that are neither blocked nor constrained (major, minor, patch and unknown).
    int actionableUpdateCount() const;
    int limitedUpdateCount() const;
    int blockedUpdateCount() const;
    // The number shown for the project: actionable updates, else limited plus blocked, else 1
    // for a project that needs an install sync, else 0.
    int headlineCount() const;

    // Absent optional fields are left out.
    QJsonObject toJson() const;
    // "ecosystem", "manager", "status" and "updates" are required; "project" and "message"
    // may be missing or null.
    static std::optional<DependencyEcosystemResult> fromJson(const QJsonValue &value);

    friend bool operator==(const DependencyEcosystemResult &, const DependencyEcosystemResult &) = default;

private:
    int countOf(DependencyUpdateType type) const;

    DependencyEcosystem m_ecosystem = DependencyEcosystem::Node;
    std::optional<QString> m_project;
    QString m_manager;
    DependencyHealth m_status = DependencyHealth::Unknown;
    QList<DependencyUpdate> m_updates;
    std::optional<QString> m_message;
};

size_t qHash(const DependencyEcosystemResult &result, size_t seed = 0);
