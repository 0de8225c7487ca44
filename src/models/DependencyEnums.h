#pragma once

#include "models/RawValue.h"

#include <QList>
#include <QString>

#include <optional>

// The four enumerations of the dependency model. Each is stored as its raw text
// (rawValue / fromRawValue<Enum>).

// Raw values "Node" and "Python"; the raw value is also the identity.
enum class DependencyEcosystem { Node, Python };

// Raw value = the case name in lower camel case ("upToDate", "notApplicable").
enum class DependencyHealth {
    Checking,
    UpToDate,
    SyncNeeded,
    Constraints,
    UpdatesAvailable,
    NotApplicable,
    Unknown,
    Error,
};

// Major, minor and patch name the first version component that grows. Constrained: the
// declared constraints keep the update below the newest version ("limited"). Blocked: the
// update must not be applied.
enum class DependencyUpdateType { Major, Minor, Patch, Constrained, Blocked, Unknown };

// Where a package comes from.
enum class DependencyUpdateOrigin { Unknown, ManifestDirect, ManifestTransitive, VenvOnly };

// Every ecosystem, in declaration order.
QList<DependencyEcosystem> allDependencyEcosystems();

QString rawValue(DependencyEcosystem ecosystem);
QString rawValue(DependencyHealth health);
QString rawValue(DependencyUpdateType type);
QString rawValue(DependencyUpdateOrigin origin);

template<> std::optional<DependencyEcosystem> fromRawValue<DependencyEcosystem>(const QString &text);
template<> std::optional<DependencyHealth> fromRawValue<DependencyHealth>(const QString &text);
template<> std::optional<DependencyUpdateType> fromRawValue<DependencyUpdateType>(const QString &text);
template<> std::optional<DependencyUpdateOrigin> fromRawValue<DependencyUpdateOrigin>(const QString &text);
