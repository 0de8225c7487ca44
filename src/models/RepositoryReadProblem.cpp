/*
 * Turns a failed repository read into user-facing text. The kind picks the sentence; the detail
 * fills in permission and git failures, and the time limit fills in timeouts. fullDescription
 * swaps in the longer message for git failures only.
 */
#include "models/RepositoryReadProblem.h"

RepositoryReadProblem RepositoryReadProblem::timedOut(QString path, double seconds)
{
    RepositoryReadProblem problem(std::move(path), Kind::TimedOut);
    // Only this factory sets the limit, so other kinds keep the default.
    problem.m_timeLimit = seconds;
    return problem;
}

QString RepositoryReadProblem::description() const
{
    switch (m_kind) {
    case Kind::Missing:
        return QStringLiteral("Missing: the folder does not exist");
    case Kind::NotARepository:
        return QStringLiteral("Not a git repository");
    case Kind::PermissionDenied:
        // An empty detail falls back to "the folder", giving "Permission denied: the folder cannot
        // be read".
        return QStringLiteral("Permission denied: ")
            + (m_detail.isEmpty() ? QStringLiteral("the folder") : m_detail)
            + QStringLiteral(" cannot be read");
    case Kind::TimedOut:
        return QStringLiteral("git did not answer within %1 s").arg(m_timeLimit);
    case Kind::OwnershipRefused:
        return QStringLiteral("Refused by git's ownership check (owned by another user; see safe.directory)");
    case Kind::GitFailed:
        break;
    }
    return m_detail.isEmpty() ? QStringLiteral("git failed") : QLatin1String("git failed: ") + m_detail;
}

QString RepositoryReadProblem::fullDescription() const
{
    // Every other kind, and a git failure without a message, reads the same as description().
    if (m_kind != Kind::GitFailed || m_message.isEmpty())
        return description();
    return QLatin1String("git failed: ") + m_message;
}
