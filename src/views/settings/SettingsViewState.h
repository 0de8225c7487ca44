#pragma once

#include "services/core/AppConfiguration.h"
#include "views/settings/SettingsDiscoveredRepo.h"
#include "views/settings/SettingsPane.h"

#include <QList>
#include <QString>
#include <QStringList>

// Everything the settings panes show, in one place: copied from the configuration and the
// keyring each time the window appears, then edited by the panes. Never persisted.
struct SettingsViewState
{
    QList<SettingsDiscoveredRepo> discoveredRepos;
    QString customPath;
    QStringList configuredRepoPaths;
    // Why the last path added by hand was not added; empty when it was.
    QString repositoryAddMessage;
    QString scanDirsText;
    QString ignorePathsText;
    bool showRemoteBranches = true;
    bool showTags = true;
    bool showIssues = true;
    bool keepAwakeOnLaunch = true;
    bool gitHubBridgeMonitoringEnabled = false;
    QString gitHubBridgeURLText;
    // What the user typed; the stored token is never copied here.
    QString gitHubBridgeTokenText;
    bool gitHubBridgeHasStoredToken = false;
    QString gitHubBridgeValidationMessage;
    qint64 scanIntervalMinutes = 30;
    AppConfiguration::AppMode appMode = AppConfiguration::AppMode::MenuBarOnly;
    double appBackdropOpacity = AppConfiguration().appBackdropOpacity;
    double popoverBackdropOpacity = AppConfiguration().popoverBackdropOpacity;
    bool hasDiscovered = false;
    // The latest walk's scan directories that do not exist, the folders it could not read, and
    // whether it looked into any scan directory.
    QStringList discoveryMissingDirectories;
    QStringList discoveryUnreadableDirectories;
    bool discoveryWalkedADirectory = false;
    bool isDiscoveryScanInProgress = false;
    // Selected repositories the last "Add Selected" found configured already, one line each.
    QStringList discoveryAddMessages;
    // Which walk's result may still be applied; a newer walk supersedes older ones.
    quint64 discoveryScanGeneration = 0;
    SettingsPane selectedPane = SettingsPane::Repositories;
};
