#include "models/RepositoryReadProblem.h"

QString RepositoryReadProblem::description() const
{
    switch (m_kind) {
    case Kind::Missing:
        return QStringLiteral("Missing: the folder does not exist");
    case Kind::NotARepository:
        return QStringLiteral("Not a git repository");
    case Kind::PermissionDenied:
        return QStringLiteral("Permission denied: the folder cannot be read");
    case Kind::OwnershipRefused:
        return QStringLiteral("Refused by git's ownership check (owned by another user; see safe.directory)");
    case Kind::GitFailed:
        break;
    }
    return m_detail.isEmpty() ? QStringLiteral("git failed") : QLatin1String("git failed: ") + m_detail;
}

QString RepositoryReadProblem::fullDescription() const
{
    if (m_kind != Kind::GitFailed || m_message.isEmpty())
        return description();
    return QLatin1String("git failed: ") + m_message;
}
