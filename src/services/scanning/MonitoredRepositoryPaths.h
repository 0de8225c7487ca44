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
// told apart by the key it had before, or by its spelling when it is new. Lives on the main thread.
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
    // The monitored path that leads to the repository of `path`; looks up `path` itself, and the
    // paths configured since the last look-up came back, on the calling thread (one stat each).
    std::optional<QString> find(const QString &path) const;

    // The monitored path that the configured `path` is monitored under, as the last look-up tells
    // (by spelling for a path it has not seen); none for a path not configured. Asks nothing of
    // the file system, so a window can list the paths at any time.
    std::optional<QString> monitoredAs(const QString &configuredPath) const;

    // True while a look-up of the current paths is under way.
    bool isLookingUp() const { return m_lookingUp; }
    // Runs `action` once the look-up under way is back, or after `maxWaitSeconds` should the file
    // system not answer by then; returns false and runs nothing when no look-up is under way.
    bool runAfterLookUp(double maxWaitSeconds, std::function<void()> action);

Q_SIGNALS:
    // paths() changed when a look-up came back; emitted after the actions waiting for it ran.
    void pathsChanged();

private:
    void startLookUp();
    void applyLookUp(int generation, const QHash<QString, QString> &keys);
    void runWaitingActions();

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
};
