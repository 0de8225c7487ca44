/*
 * Builds sync states through named factories that zero the counts a kind does not use, then
 * renders them as card text. badgeValue always yields a phrase, while summaryLabel yields one only
 * for states worth mentioning. qHash mixes the same four fields the defaulted equality compares,
 * so equal states hash alike.
 */
#include "models/GitSyncStatus.h"

namespace {

constexpr QChar upArrow(0x2191);
constexpr QChar downArrow(0x2193);

} // namespace

// Private: the factories are the only way to get a state other than Unknown, which keeps the
// counts consistent with the kind.
GitSyncStatus::GitSyncStatus(Kind kind, QString upstream, int ahead, int behind)
    : m_kind(kind)
    , m_upstream(std::move(upstream))
    , m_ahead(ahead)
    , m_behind(behind)
{ }

GitSyncStatus GitSyncStatus::upToDate(const QString &upstream)
{
    return GitSyncStatus(Kind::UpToDate, upstream, 0, 0);
}

GitSyncStatus GitSyncStatus::ahead(const QString &upstream, int count)
{
    return GitSyncStatus(Kind::Ahead, upstream, count, 0);
}

GitSyncStatus GitSyncStatus::behind(const QString &upstream, int count)
{
    return GitSyncStatus(Kind::Behind, upstream, 0, count);
}

// Both counts are stored as given; a caller passing zeros still gets Diverged.
GitSyncStatus GitSyncStatus::diverged(const QString &upstream, int ahead, int behind)
{
    return GitSyncStatus(Kind::Diverged, upstream, ahead, behind);
}

GitSyncStatus GitSyncStatus::noUpstream()
{
    // The upstream is left empty here, since there is nothing to name.
    return GitSyncStatus(Kind::NoUpstream, QString(), 0, 0);
}

GitSyncStatus GitSyncStatus::upstreamGone(const QString &upstream)
{
    return GitSyncStatus(Kind::UpstreamGone, upstream, 0, 0);
}

GitSyncStatus GitSyncStatus::unknown()
{
    return GitSyncStatus();
}

QString GitSyncStatus::badgeValue() const
{
    switch (m_kind) {
    case Kind::UpToDate:
        return QStringLiteral("Up to date");
    case Kind::Ahead:
        return QStringLiteral("Ahead ") + QString::number(m_ahead);
    case Kind::Behind:
        return QStringLiteral("Behind ") + QString::number(m_behind);
    case Kind::Diverged:
        // For ahead 3 and behind 1 this gives "Diverged 3↑ 1↓".
        return QStringLiteral("Diverged ") + QString::number(m_ahead) + upArrow + QLatin1Char(' ')
            + QString::number(m_behind) + downArrow;
    case Kind::NoUpstream:
        return QStringLiteral("No upstream");
    case Kind::UpstreamGone:
        return QStringLiteral("Upstream gone");
    case Kind::Unknown:
        // Unknown, and any value outside the listed cases, falls through to the text after the
        // switch.
        break;
    }
    return QStringLiteral("Unknown");
}

std::optional<QString> GitSyncStatus::summaryLabel() const
{
    switch (m_kind) {
    case Kind::Ahead:
        return QStringLiteral("ahead ") + QString::number(m_ahead);
    case Kind::Behind:
        return QStringLiteral("behind ") + QString::number(m_behind);
    case Kind::Diverged:
        // Same numbers as the badge, but lower-case and in parentheses: "diverged (3↑ 1↓)".
        return QStringLiteral("diverged (") + QString::number(m_ahead) + upArrow + QLatin1Char(' ')
            + QString::number(m_behind) + downArrow + QLatin1Char(')');
    case Kind::UpstreamGone:
        return QStringLiteral("upstream gone");
    case Kind::UpToDate:
    case Kind::NoUpstream:
    case Kind::Unknown:
        // These states add no phrase, so the summary lists nothing for them.
        break;
    }
    return std::nullopt;
}

size_t qHash(const GitSyncStatus &status, size_t seed)
{
    // The kind is cast to int because the enum class has no qHash of its own.
    return qHashMulti(seed, int(status.kind()), status.upstream(), status.aheadCount(), status.behindCount());
}
