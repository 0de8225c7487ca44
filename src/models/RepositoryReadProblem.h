#pragma once

#include <QMetaType>
#include <QString>

// Why a configured repository path gave no snapshot at its last scan.
class RepositoryReadProblem
{
public:
    enum class Kind {
        // Nothing exists at the path.
        Missing,
        // The path exists but holds no usable repository (no ".git", or one pointing nowhere).
        NotARepository,
        // The folder, or the ".git" in it, exists but this user may not read it; detail() names
        // what cannot be read (".git", or the full path of a folder above it that this user may
        // not enter), empty for the folder itself.
        PermissionDenied,
        // git refused the repository because another user owns it (safe.directory).
        OwnershipRefused,
        // git failed otherwise; detail() holds the first line of what it said, message() all of it.
        GitFailed,
        // git was still running at its time limit (timeLimit()) and was ended.
        TimedOut,
    };

    RepositoryReadProblem() = default;
    RepositoryReadProblem(QString path, Kind kind, QString detail = {}, QString message = {})
        : m_path(std::move(path))
        , m_kind(kind)
        , m_detail(std::move(detail))
        , m_message(std::move(message))
    { }

    // git ran out of `seconds` while reading `path`.
    static RepositoryReadProblem timedOut(QString path, double seconds);

    // The path as scanned: "~" expanded, "." and ".." resolved.
    const QString &path() const { return m_path; }
    Kind kind() const { return m_kind; }
    const QString &detail() const { return m_detail; }
    // Everything git said, when that is more than detail(); empty otherwise.
    const QString &message() const { return m_message; }
    // The time limit git ran out of, in seconds; 0 for other kinds.
    double timeLimit() const { return m_timeLimit; }

    // The reason in a few words, for the settings list and the card: "Missing: the folder does
    // not exist", "Not a git repository", "Permission denied: the folder cannot be read",
    // "Permission denied: .git cannot be read", "Permission denied: /home/u/locked cannot be
    // read", "Refused by git's ownership check (safe.directory)", "git did not answer within
    // 15 s", "git failed: …".
    QString description() const;
    // The description with all of git's message instead of its first line, for a tooltip.
    QString fullDescription() const;

    friend bool operator==(const RepositoryReadProblem &, const RepositoryReadProblem &) = default;

private:
    QString m_path;
    Kind m_kind = Kind::GitFailed;
    QString m_detail;
    QString m_message;
    double m_timeLimit = 0;
};

Q_DECLARE_METATYPE(RepositoryReadProblem)
