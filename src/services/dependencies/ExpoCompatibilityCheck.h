#pragma once

#include "models/DependencyUpdate.h"
#include "services/dependencies/ExpoBlocking.h"
#include "services/dependencies/ExpoCompatibilityIssue.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace DependencyScanner {

// "npx", "--no-install", "expo", "install", "--fix" and "--pnpm" or "--npm": the alignment command that the
// install plan runs through /usr/bin/env.
QStringList expoFixArguments(const QString &manager);

// The compatibility report, for /usr/bin/env. "--no-install" keeps npx from fetching Expo
// when the project has none: a check never runs code it downloaded.
QStringList expoCheckArguments(const QString &manager);

// Whether "dependencies", "devDependencies" or "peerDependencies" names "expo" with a
// non-empty version.
bool isExpoProject(const QJsonObject &manifest);

// The mismatch lines ("name@installed - expected version: range") of the report, keyed by the
// trimmed, lower-cased package name; a later line replaces an earlier one.
QMap<QString, ExpoCompatibilityIssue> parseExpoInstallCheckIssues(const QString &output);

// For an Expo project, runs the compatibility report in the project directory and marks every
// update that leads elsewhere than the SDK expects as blocked; a mismatched package without an
// update becomes a blocked entry of its own. Anything else (no Expo, no tool, no usable
// output) leaves the updates as they came. Blocks for at most `timeout` seconds.
ExpoBlocking markBlockedNodeUpdatesForExpo(const QList<DependencyUpdate> &updates, const QString &projectPath,
                                           const QString &manager, double timeout = 120);

std::optional<QString> expoBlockedUpdatesMessage(const QStringList &blockedReasons);

} // namespace DependencyScanner
