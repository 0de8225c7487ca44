#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

// How the current branch stands against its upstream branch.
class GitSyncStatus
{
public:
    // UpstreamGone: an upstream is configured but its branch no longer exists.
    enum class Kind { UpToDate, Ahead, Behind, Diverged, NoUpstream, Unknown, UpstreamGone };

    // Unknown.
    GitSyncStatus() = default;

    static GitSyncStatus upToDate(const QString &upstream);
    static GitSyncStatus ahead(const QString &upstream, int count);
    static GitSyncStatus behind(const QString &upstream, int count);
    static GitSyncStatus diverged(const QString &upstream, int ahead, int behind);
    static GitSyncStatus noUpstream();
    static GitSyncStatus upstreamGone(const QString &upstream);
    static GitSyncStatus unknown();

    Kind kind() const { return m_kind; }
    // The upstream's name as git prints it ("origin/main"), also the one that is gone; empty for
    // NoUpstream and Unknown.
    const QString &upstream() const { return m_upstream; }
    // Commits the upstream lacks: the count of Ahead, the ahead count of Diverged, else 0.
    int aheadCount() const { return m_ahead; }
    // Commits the branch lacks: the count of Behind, the behind count of Diverged, else 0.
    int behindCount() const { return m_behind; }

    // Capitalised badge text of the repository card, such as "Ahead 2".
    QString badgeValue() const;
    // Lower-case phrase for the repository summary ("ahead 2", "upstream gone"); none when in step
    // or without upstream.
    std::optional<QString> summaryLabel() const;

    friend bool operator==(const GitSyncStatus &, const GitSyncStatus &) = default;

private:
    GitSyncStatus(Kind kind, QString upstream, int ahead, int behind);

    Kind m_kind = Kind::Unknown;
    QString m_upstream;
    int m_ahead = 0;
    int m_behind = 0;
};

size_t qHash(const GitSyncStatus &status, size_t seed = 0);
