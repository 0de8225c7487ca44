#pragma once

#include "services/core/BackgroundTasks.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class QTimer;

// The configured repository paths the scanner reads and watches, one per repository. Which paths
// lead to one repository is looked up in the file system only when the configured paths change,
// and then in the background: refreshes ask for the list without touching the file system, and
// a path on a hung mount never holds up the main thread. Until a look-up is back, each path is
// told apart by the key it had before, or by its spelling when it is new. A key looked up before
// is only a hint: a folder may have been moved or deleted since, and its inode reused, so whether
// a new path leads to a monitored repository is looked at again when asked. Lives on the main
// thread.
class MonitoredRepositoryPaths : public QObject
{
    Q_OBJECT

public:
    // The key of a path, as RepositoryIdentities::key() gives it; called on background threads.
    using KeyLookUp = std::function<QString(const QString &path)>;

    // `lookUp` stands in for the file system in tests.
    explicit MonitoredRepositoryPaths(const QStringList &configuredPaths, QObject *parent = nullptr,
                                      KeyLookUp lookUp = {});
    ~MonitoredRepositoryPaths() override;

    // Takes the configured paths; a changed list is looked up anew in the background.
    void setConfiguredPaths(const QStringList &paths);
    // The first configured path of each repository, in configuration order.
    const QStringList &paths() const { return m_paths; }
    // For each of `paths`, the configured path that leads to its repository now, if any; an
    // earlier one of `paths` counts as configured. Looked at in the background, where the keys
    // of the last look-up only pick which configured paths to look at again. Checks run one at a
    // time and `done` runs on the main thread before the next starts, so a check sees what the
    // one before it added.
    using CheckDone = std::function<void(const QList<std::optional<QString>> &configuredAs)>;
    void checkNewPaths(const QStringList &paths, CheckDone done);
    // The same on the calling thread, from the configured paths and their keys as last looked up.
    static QList<std::optional<QString>> configuredPathsLeadingTo(const QStringList &paths,
                                                                  const QStringList &configured,
                                                                  const QHash<QString, QString> &lastKeys,
                                                                  const KeyLookUp &lookUp,
                                                                  bool *lastKeysWereStale = nullptr);

    // For each configured path, the monitored path it is monitored under (itself, for the first
    // path to its repository), as the last look-up tells (by spelling for a path it has not
    // seen). Asks nothing of the file system, so a window can list the paths at any time; one
    // pass over the paths.
    QHash<QString, QString> monitoredAs() const;
    // Looks the configured paths up again in the background, as when they change.
    void lookUpAgain();

    // True while a look-up of the current paths is under way.
    bool isLookingUp() const { return m_lookingUp; }
    // Runs `action` once the look-up under way is back, or after `maxWaitSeconds` should the file
    // system not answer by then; returns false and runs nothing when no look-up is under way.
    bool runAfterLookUp(double maxWaitSeconds, std::function<void()> action);

Q_SIGNALS:
    // paths() changed when a look-up came back; emitted after the actions waiting for it ran.
    void pathsChanged();
    // A look-up came back with other keys or paths: monitoredAs() may answer otherwise.
    void identitiesChanged();

private:
    void startLookUp();
    void applyLookUp(int generation, const QHash<QString, QString> &keys);
    void runWaitingActions();
    void startNextCheck();

    BackgroundTasks::AliveToken m_alive = BackgroundTasks::makeAliveToken();
    const KeyLookUp m_lookUp;
    QStringList m_configured;
    // Configured path -> RepositoryIdentities::key(), from the last look-up.
    QHash<QString, QString> m_keys;
    QStringList m_paths;
    int m_generation = 0;
    bool m_lookingUp = false;
    struct Waiting
    {
        std::function<void()> action;
        QTimer *timer = nullptr;
    };
    QList<Waiting> m_waiting;
    struct Check
    {
        QStringList paths;
        CheckDone done;
    };
    QList<Check> m_checks;
    bool m_checking = false;
};
