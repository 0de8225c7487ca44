/*
 * Builds, identifies, serialises and hashes single package updates. toJson writes all six fields
 * with enumerations as their raw texts, and fromJson requires all six keys back, rejecting the
 * object on the first one that fails. The hash covers the same six fields that the defaulted
 * equality compares.
 */
#include "models/DependencyUpdate.h"

#include "models/JsonRead.h"

#include <QHashFunctions>

DependencyUpdate::DependencyUpdate(DependencyEcosystem ecosystem, QString package, QString currentVersion,
                                   QString latestVersion, DependencyUpdateType updateType,
                                   DependencyUpdateOrigin origin)
    : m_ecosystem(ecosystem)
    , m_package(std::move(package))
    , m_currentVersion(std::move(currentVersion))
    , m_latestVersion(std::move(latestVersion))
    , m_updateType(updateType)
    , m_origin(origin)
{ }

// Holds only ecosystem and package, so two updates of the same package with different versions
// share an id.
QString DependencyUpdate::id() const
{
    return rawValue(m_ecosystem) + QLatin1Char('-') + m_package;
}

QJsonObject DependencyUpdate::toJson() const
{
    return QJsonObject {
        { QLatin1String("ecosystem"), rawValue(m_ecosystem) },
        { QLatin1String("package"), m_package },
        { QLatin1String("currentVersion"), m_currentVersion },
        { QLatin1String("latestVersion"), m_latestVersion },
        { QLatin1String("updateType"), rawValue(m_updateType) },
        { QLatin1String("origin"), rawValue(m_origin) },
    };
}

// Fills a default update key by key; the || chain stops at the first key that JsonRead rejects,
// and the partly filled update is thrown away.
std::optional<DependencyUpdate> DependencyUpdate::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    DependencyUpdate update;
    using namespace JsonRead;
    if (!requiredCase(object, QLatin1String("ecosystem"), update.m_ecosystem)
        || !required(object, QLatin1String("package"), update.m_package)
        || !required(object, QLatin1String("currentVersion"), update.m_currentVersion)
        || !required(object, QLatin1String("latestVersion"), update.m_latestVersion)
        || !requiredCase(object, QLatin1String("updateType"), update.m_updateType)
        || !requiredCase(object, QLatin1String("origin"), update.m_origin))
        return std::nullopt;
    return update;
}

size_t qHash(const DependencyUpdate &update, size_t seed)
{
    // Enumerations are hashed as their int values; all six fields that operator== compares go in,
    // so equal updates hash equally.
    return qHashMulti(seed, int(update.ecosystem()), update.package(), update.currentVersion(),
                      update.latestVersion(), int(update.updateType()), int(update.origin()));
}
