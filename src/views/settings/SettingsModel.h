#pragma once

#include "services/core/BackgroundTasks.h"
#include "services/github/GitHubBridgeCredentialStore.h"
#include "views/settings/SettingsViewState.h"

#include <QObject>

#include <functional>

class RepositoryScanner;
class UnreadableFolderWatch;

// The settings window's state and every action of its panes. Each action writes its one field
// into the scanner's live configuration, saves the file at once and starts only the follow-up
// that field needs; there is no apply step. Main thread only; the discovery walk is the one
// piece of work that runs in the background.
class SettingsModel : public QObject
{
    Q_OBJECT

public:
    SettingsModel(RepositoryScanner *scanner, GitHubBridgeCredentialStore credentialStore,
                  QObject *parent = nullptr);
    ~SettingsModel() override;

    RepositoryScanner *scanner() const { return m_scanner; }
    const GitHubBridgeCredentialStore &credentialStore() const { return m_credentialStore; }

    // Text fields are edited here directly as the user types; everything else goes through
    // the actions below.
    SettingsViewState &state() { return m_state; }
    const SettingsViewState &state() const { return m_state; }

    // Copies the live configuration and the stored bridge credentials into the state; the
    // typed token and the validation message are emptied.
    void syncStateFromConfiguration();

    // Repositories.
    // A path to a repository that is configured already adds nothing; the state's
    // repositoryAddMessage names the configured path then. The typed path is emptied at once;
    // which it is is looked at in the background, and repositoryAddFinished() says when it is
    // known.
    void addCustomPath();
    // Removes the stored path `path`. The path a repository is monitored under (its first) stands
    // for the repository: every stored path to it goes, and it is no longer monitored. A later
    // path to a monitored repository goes alone. The list follows the file.
    void removeRepo(const QString &path);
    // "Already monitored as ~/code/foo".
    static QString alreadyMonitoredMessage(const QString &configuredPath);

    // GitHub bridge.
    void setBridgeMonitoringEnabled(bool enabled);
    // False (and a validation message) when the URL is not allowed, nothing being stored then,
    // or when the store fails; the typed texts stay in the state either way.
    bool saveGitHubBridgeCredentials();
    void clearGitHubBridgeCredentials();
    static bool isAllowedGitHubBridgeURL(const QString &text);

    // Discovery.
    static QStringList parseMultilinePaths(const QString &text);
    // Saves the scan directories and ignore paths as typed and walks them. A folder the walk
    // could not read is awaited: once it can be read, the same walk runs again, the selection
    // kept.
    void discoverRepos();
    // Where the walks and the looks at folders they could not read run: the background pool
    // unless set otherwise.
    void setDiscoveryRunner(std::function<void(std::function<void()>)> runner);
    void setDiscoveredRepoSelected(quint64 id, bool selected);
    bool hasSelectedDiscoveredRepos() const;
    // Each selected repository that is configured already (added by another path since the
    // walk) gets a line in discoveryAddMessages instead, once repositoryAddFinished() says so.
    void addSelectedRepos();
    void ignoreSelectedRepos();

    // Display.
    void setShowRemoteBranches(bool value);
    void setShowTags(bool value);
    void setShowIssues(bool value);
    void setScanIntervalMinutes(qint64 minutes);
    void setAppMode(AppConfiguration::AppMode mode);
    void setKeepAwakeOnLaunch(bool value);
    // Clamped to 0…1.
    void setAppBackdropOpacity(double value);
    void setPopoverBackdropOpacity(double value);

Q_SIGNALS:
    // A walk started, or its result was applied.
    void discoveryStateChanged();
    // The latest walk's result is in the state.
    void discoveryFinished();
    // An add asked for has been looked at: the list and the messages in the state tell the result.
    void repositoryAddFinished();

private:
    void writeConfiguration(const std::function<void(AppConfiguration &)> &change);
    void walk(const QStringList &scanDirectories, const QStringList &ignorePaths, bool keepSelection);
    void applyDiscoveryResult(quint64 generation, const QStringList &found, const QStringList &missing,
                              const QStringList &unreadable, bool walkedADirectory, bool keepSelection);

    RepositoryScanner *m_scanner;
    GitHubBridgeCredentialStore m_credentialStore;
    SettingsViewState m_state;
    quint64 m_nextRowId = 0;
    // The folders the latest walk could not read.
    UnreadableFolderWatch *m_unreadableFolders;
    BackgroundTasks::AliveToken m_alive = BackgroundTasks::makeAliveToken();
};
