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
        // git refused the repository because another user owns it (safe.directory).
        OwnershipRefused,
        // git failed otherwise; detail() holds the first line of what it said.
        GitFailed,
    };

    RepositoryReadProblem() = default;
    RepositoryReadProblem(QString path, Kind kind, QString detail = {})
        : m_path(std::move(path))
        , m_kind(kind)
        , m_detail(std::move(detail))
    { }

    // The path as scanned: "~" expanded, "." and ".." resolved.
    const QString &path() const { return m_path; }
    Kind kind() const { return m_kind; }
    const QString &detail() const { return m_detail; }

    // The reason in a few words, for the settings list: "Missing: the folder does not exist",
    // "Not a git repository", "Refused by git's ownership check (safe.directory)", "git failed: …".
    QString description() const;

    friend bool operator==(const RepositoryReadProblem &, const RepositoryReadProblem &) = default;

private:
    QString m_path;
    Kind m_kind = Kind::GitFailed;
    QString m_detail;
};

Q_DECLARE_METATYPE(RepositoryReadProblem)
