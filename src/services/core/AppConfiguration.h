#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The user's settings: a plain value persisted as ~/.config/quorvane/config.json. Whoever
// changes a field calls save() afterwards; nothing watches the file for outside edits.
class AppConfiguration
{
public:
    enum class AppMode { MenuBarOnly, Regular };

    // "menuBarOnly" / "regular", the form stored in the file.
    static QString appModeText(AppMode mode);
    static std::optional<AppMode> appModeFromText(const QString &text);
    static QList<AppMode> allAppModes();

    QStringList repoPaths;
    QStringList scanDirectories = defaultScanDirectories();
    QStringList discoveryIgnorePaths;
    qint64 scanIntervalMinutes = 30;
    bool showRemoteBranches = true;
    bool showTags = true;
    bool showDirtyCountInMenuBar = true;
    bool showIssues = true;
    bool keepAwakeOnLaunch = true;
    bool gitHubBridgeMonitoringEnabled = false;
    bool showRunnerMonitoring = true;
    QStringList runnerRepoSlugs;
    QString runnerNamePrefix;
    qint64 runnerRefreshIntervalSeconds = 10;
    AppMode appMode = AppMode::MenuBarOnly;
    // Nearly opaque by default: no Linux compositor blurs what lies behind a translucent
    // window, so at lower values the desktop (white pages, other text) shows through and small
    // secondary text falls below a 4.5:1 contrast. Saved values are kept as saved.
    double appBackdropOpacity = 0.98;
    double popoverBackdropOpacity = 0.98;
    // Base address of the Python package index's JSON API that the dependency check asks.
    QString pythonPackageIndexURL = QStringLiteral("https://pypi.org");

    static QStringList defaultScanDirectories();

    // HOME + "/.config/quorvane/config.json".
    static QString configFilePath();

    // Why a settings file gave the defaults, and where the file went.
    struct LoadFailure
    {
        QString reason;
        // The name the unreadable file was kept under; empty when it could not be moved.
        QString keptPath;
        // Why it could not be moved, when it could not.
        QString keepError;
    };

    // Reads the settings file. A missing file gives the defaults silently. A file that cannot
    // be read or decoded, or is larger than 16 MiB, gives the defaults too, after it has been renamed to a
    // "config.json.corrupt-<UTC time>" sibling, so the next save cannot destroy the user's
    // list; both facts are printed on standard output and, with `failure`, handed back there.
    static AppConfiguration load(std::optional<LoadFailure> *failure = nullptr);

    // Writes all eighteen keys atomically, creating the directory first. On failure prints
    // "Failed to save config: …" on standard output, leaves the old file as it was, puts the
    // reason in `error` and returns false.
    bool save(QString *error = nullptr) const;

    // The JSON form: every key, named after its field.
    QJsonObject toJson() const;

    // Tolerant per key (missing or null keys take their defaults, unknown keys are ignored),
    // strict per value: one value of the wrong type fails the whole document, with a
    // description in `error`. Opacities are clamped to 0…1.
    static std::optional<AppConfiguration> fromJson(const QByteArray &json, QString *error = nullptr);
    static std::optional<AppConfiguration> fromJson(const QJsonObject &object, QString *error = nullptr);

    // The first free name "<filePath>.corrupt-yyyyMMddTHHmmssZ", then "…Z-2", "…Z-3", ….
    static QString corruptBackupPath(const QString &filePath, const QDateTime &time);

    // Repositories below the scan directories; absent arguments take the defaults
    // (["~/projects"] and no ignore paths). Absolute, normalised, unique, sorted by code point.
    static QStringList discoverRepos(const std::optional<QStringList> &scanDirectories = std::nullopt,
                                     const std::optional<QStringList> &ignorePaths = std::nullopt);
};
