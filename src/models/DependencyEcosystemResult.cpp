/*
 * Holds one ecosystem's dependency check result: an optional project, the manager, a health
 * status, a list of updates and an optional message. The count methods sort updates by type, so
 * actionable is the total less constrained and blocked ones, and headlineCount picks the single
 * figure to show. toJson and fromJson round-trip the fields, and fromJson turns down the whole
 * object if any field or update is malformed. qHash mixes every field.
 */
#include "models/DependencyEcosystemResult.h"

#include "models/JsonRead.h"

#include <QHashFunctions>
#include <QJsonArray>

DependencyEcosystemResult::DependencyEcosystemResult(DependencyEcosystem ecosystem,
                                                     std::optional<QString> project, QString manager,
                                                     DependencyHealth status, QList<DependencyUpdate> updates,
                                                     std::optional<QString> message)
    : m_ecosystem(ecosystem)
    , m_project(std::move(project))
    , m_manager(std::move(manager))
    , m_status(status)
    , m_updates(std::move(updates))
    , m_message(std::move(message))
{ }

QString DependencyEcosystemResult::id() const
{
    const QChar dash = QLatin1Char('-');
    if (m_project && !m_project->isEmpty())
        return rawValue(m_ecosystem) + dash + *m_project + dash + m_manager;
    return rawValue(m_ecosystem) + dash + m_manager + dash + QString::number(m_updates.size()) + dash
        + m_message.value_or(QString());
}

int DependencyEcosystemResult::countOf(DependencyUpdateType type) const
{
    int count = 0;
    for (const DependencyUpdate &update : m_updates) {
        if (update.updateType() == type)
            ++count;
    }
    return count;
}

int DependencyEcosystemResult::actionableUpdateCount() const
{
    // Every update that is neither Constrained nor Blocked counts as actionable; 5 updates with 1
    // constrained and 2 blocked give 2.
    return int(m_updates.size()) - limitedUpdateCount() - blockedUpdateCount();
}

int DependencyEcosystemResult::limitedUpdateCount() const
{
    return countOf(DependencyUpdateType::Constrained);
}

int DependencyEcosystemResult::blockedUpdateCount() const
{
    return countOf(DependencyUpdateType::Blocked);
}

int DependencyEcosystemResult::headlineCount() const
{
    // Actionable updates take priority. With 0 actionable but 1 constrained and 2 blocked, the
    // headline is 3. With no updates at all, SyncNeeded still shows 1 and any other status shows
    // 0.
    if (const int actionable = actionableUpdateCount(); actionable != 0)
        return actionable;
    if (const int held = limitedUpdateCount() + blockedUpdateCount(); held >= 1)
        return held;
    return m_status == DependencyHealth::SyncNeeded ? 1 : 0;
}

QJsonObject DependencyEcosystemResult::toJson() const
{
    QJsonArray updates;
    for (const DependencyUpdate &update : m_updates)
        updates.append(update.toJson());
    QJsonObject object {
        { QLatin1String("ecosystem"), rawValue(m_ecosystem) },
        { QLatin1String("manager"), m_manager },
        { QLatin1String("status"), rawValue(m_status) },
        { QLatin1String("updates"), updates },
    };
    // The project and message keys are written only when set, so fromJson reads them as optional.
    if (m_project)
        object.insert(QLatin1String("project"), *m_project);
    if (m_message)
        object.insert(QLatin1String("message"), *m_message);
    return object;
}

std::optional<DependencyEcosystemResult> DependencyEcosystemResult::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // Fields are read straight into a default-constructed result, and the first read that reports
    // failure ends the parse with no result.
    DependencyEcosystemResult result;
    using namespace JsonRead;
    if (!requiredCase(object, QLatin1String("ecosystem"), result.m_ecosystem)
        || !JsonRead::optional(object, QLatin1String("project"), result.m_project)
        || !required(object, QLatin1String("manager"), result.m_manager)
        || !requiredCase(object, QLatin1String("status"), result.m_status)
        || !JsonRead::optional(object, QLatin1String("message"), result.m_message))
        return std::nullopt;
    const QJsonValue updates = object.value(QLatin1String("updates"));
    // A missing or non-array updates value turns down the object. One bad element also turns down
    // the whole result rather than dropping just that update.
    if (!updates.isArray())
        return std::nullopt;
    for (const QJsonValue &element : updates.toArray()) {
        std::optional<DependencyUpdate> update = DependencyUpdate::fromJson(element);
        if (!update)
            return std::nullopt;
        result.m_updates.append(std::move(*update));
    }
    return result;
}

size_t qHash(const DependencyEcosystemResult &result, size_t seed)
{
    // has_value is hashed beside value_or, so an absent project and an empty one feed different
    // inputs into the hash; the message is treated the same way.
    seed = qHashMulti(seed, int(result.ecosystem()), result.project().has_value(),
                      result.project().value_or(QString()), result.manager(), int(result.status()));
    seed = qHashRange(result.updates().cbegin(), result.updates().cend(), seed);
    return qHashMulti(seed, result.message().has_value(), result.message().value_or(QString()));
}
