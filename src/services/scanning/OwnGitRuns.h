#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <mutex>

// The repositories in which the application's own writing git commands run (fetches,
// fast-forwards), so that the file watcher can tell what those write inside ".git" from what the
// user does there. Reads are never marked: a fetch the user runs during one must be reported.
// Callable from any thread; meant for one watcher.
class OwnGitRuns
{
public:
    // Marks one run in a repository for as long as it lives.
    class Run
    {
    public:
        Run(std::shared_ptr<OwnGitRuns> runs, const QString &repoPath);
        ~Run();
        Run(const Run &) = delete;
        Run &operator=(const Run &) = delete;

    private:
        const std::shared_ptr<OwnGitRuns> m_runs;
        const QString m_repoPath;
    };

    OwnGitRuns();
    ~OwnGitRuns();
    OwnGitRuns(const OwnGitRuns &) = delete;
    OwnGitRuns &operator=(const OwnGitRuns &) = delete;

    void begin(const QString &repoPath);
    // The run's writes are queued as file events by now, but the watcher may not have read them
    // yet: the repository counts as busy until settleEnded() has drained them.
    void end(const QString &repoPath);

    // Whether a run is going on in the repository, or ended and is not yet settled.
    bool isBusy(const QString &repoPath) const;
    // Becomes readable when a run has ended.
    int descriptor() const { return m_wakeFd; }
    // For the watcher's thread: `drain` reads every file event queued so far, with the runs
    // that ended still busy; after it they no longer are.
    void settleEnded(const std::function<void()> &drain);

    // Whether git writes the path (relative to a ".git" directory) when it fetches: objects,
    // remote-tracking refs and their logs, tags, FETCH_HEAD, packed refs and shallow lists,
    // also of linked worktrees and submodules. What a user's commit, checkout or staging
    // changes (HEAD, local branches, the index, their logs) is not among them.
    static bool isFetchWrite(QStringView pathInGitDir);

private:
    static QString key(const QString &repoPath);

    mutable std::mutex m_mutex;
    QHash<QString, int> m_running;
    QHash<QString, int> m_ended;
    const int m_wakeFd;
};
