/*
 * Declares a value type for one outdated package: ecosystem, package name, installed and newest
 * version texts, update kind and origin. It is read-only after construction and has JSON
 * conversion, equality and a qHash overload so it can serve as a key in Qt hash containers.
 */
#pragma once

#include "models/DependencyEnums.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// One outdated package of a project.
class DependencyUpdate
{
public:
    // Node, empty texts and Unknown type and origin; fromJson starts from this state and
    // overwrites every field.
    DependencyUpdate() = default;
    DependencyUpdate(DependencyEcosystem ecosystem, QString package, QString currentVersion,
                     QString latestVersion, DependencyUpdateType updateType, DependencyUpdateOrigin origin);

    // Raw ecosystem, "-", package: "Node-left-pad".
    QString id() const;
    DependencyEcosystem ecosystem() const { return m_ecosystem; }
    const QString &package() const { return m_package; }
    const QString &currentVersion() const { return m_currentVersion; }
    const QString &latestVersion() const { return m_latestVersion; }
    DependencyUpdateType updateType() const { return m_updateType; }
    DependencyUpdateOrigin origin() const { return m_origin; }

    QJsonObject toJson() const;
    // All six keys are required; enumeration texts must match a case exactly.
    static std::optional<DependencyUpdate> fromJson(const QJsonValue &value);

    // Compares all six fields in declaration order.
    friend bool operator==(const DependencyUpdate &, const DependencyUpdate &) = default;

private:
    DependencyEcosystem m_ecosystem = DependencyEcosystem::Node;
    QString m_package;
    QString m_currentVersion;
    QString m_latestVersion;
    DependencyUpdateType m_updateType = DependencyUpdateType::Unknown;
    DependencyUpdateOrigin m_origin = DependencyUpdateOrigin::Unknown;
};

size_t qHash(const DependencyUpdate &update, size_t seed = 0);
