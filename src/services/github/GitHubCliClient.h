#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>

// What one gh run gave.
struct GitHubCliRun
{
    enum class Outcome {
        // No gh among the known places.
        NotFound,
        // gh could not be started; launchError says why.
        LaunchFailed,
        // gh was still running at the time limit and was stopped.
        TimedOut,
        // gh exited; exitStatus, standardOutput and standardError are set.
        Exited,
    };

    Outcome outcome = Outcome::NotFound;
    int exitStatus = -1;
    QByteArray standardOutput;
    // The bytes of standard output read past the capture limit and dropped.
    qint64 standardOutputCut = 0;
    // Decoded as UTF-8, white space stripped from both ends.
    QString standardError;
    QString launchError;
};

// Runs the GitHub command-line client for the issue fetch. gh is looked for in fixed places (never through
// the application's PATH) and runs with a replaced environment: HOME, PATH (the Homebrew places, the system
// places and ~/.local/bin), LC_ALL=C and GH_NO_UPDATE_NOTIFIER=1, nothing else. Thread-safe; each run blocks
// its thread.
class GitHubCliClient
{
public:
    // /opt/homebrew/bin/gh, /usr/local/bin/gh, /usr/bin/gh, ~/.local/bin/gh.
    static QStringList defaultCandidates();
    // The environment every run gets, as "NAME=value" entries.
    static QStringList environment();

    // `candidates` are the places tried, in order; `timeoutSeconds` is how long a run may take
    // before it gets SIGTERM and, when that is ignored, SIGKILL.
    explicit GitHubCliClient(QStringList candidates = defaultCandidates(), double timeoutSeconds = 30.0);

    // The first candidate that is an executable file, found once and kept; while none is found
    // every call searches again. The first failed search writes "GITHUB gh CLI not found in known
    // paths".
    std::optional<QString> executablePath();

    // Runs gh with `arguments` in the application's working directory.
    GitHubCliRun run(const QStringList &arguments);

private:
    QStringList m_candidates;
    double m_timeoutSeconds;
    QMutex m_searchMutex;
    bool m_reportedMissing = false;
    std::optional<QString> m_executable;
};
