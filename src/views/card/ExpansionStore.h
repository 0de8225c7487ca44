#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

class QSettings;

// The per-repository expansion flags of the cards that outlive the application: which
// subsections ("remote", "stashes", "issues", "pullRequests") and which branch change lists
// were left expanded. Each key holds compact UTF-8 JSON stored as a byte array:
// {"<repository path>": {"<name>": true, ...}, ...}. Anything missing or unreadable means
// "not expanded". Entries are never deleted.
//
// Every toggle reads the latest stored value, changes only its own (path, name) entry and writes
// the whole value back, so cards of different repositories, and two open views of the same
// repository, never overwrite each other's flags. Nothing is cached between operations. Main
// thread only.
class RepositorySectionExpansionStore
{
public:
    using InnerMap = QHash<QString, bool>;
    using OuterMap = QHash<QString, InnerMap>;

    static inline const QString defaultBranchExpansionKey
        = QStringLiteral("ui.branchChangesExpandedByRepo.v1");
    static inline const QString defaultSubsectionExpansionKey
        = QStringLiteral("ui.subsectionExpandedByRepo.v1");

    // The inner names of the subsection key.
    static inline const QString remoteSubsection = QStringLiteral("remote");
    static inline const QString stashesSubsection = QStringLiteral("stashes");
    static inline const QString issuesSubsection = QStringLiteral("issues");
    static inline const QString pullRequestsSubsection = QStringLiteral("pullRequests");

    // The application's standard settings with the two standard keys.
    RepositorySectionExpansionStore();
    // `settings` is not owned and must outlive every copy of the store; null means the
    // application's standard settings.
    RepositorySectionExpansionStore(QSettings *settings, QString persistedBranchExpansionKey,
                                    QString persistedSubsectionExpansionKey);

    const QString &persistedBranchExpansionKey() const { return m_branchKey; }
    const QString &persistedSubsectionExpansionKey() const { return m_subsectionKey; }

    // The map stored under `key`. Never fails: an absent key, a value that is not a byte array
    // and data that does not decode as the shape above all give an empty map; the stored value
    // is left as it is.
    OuterMap loadDictionaryState(const QString &key) const;
    // Replaces the value under `key` with `state` encoded as compact JSON.
    void saveDictionaryState(const OuterMap &state, const QString &key) const;

    // A card's starting values: the branch map of `path` (empty when none), and one
    // subsection's flag (false when none).
    InnerMap branchChangesExpanded(const QString &path) const;
    bool isSubsectionExpanded(const QString &path, const QString &subsectionName) const;
    // All stored subsection flags of `path` from one read (a new card needs four of them).
    InnerMap subsectionsExpanded(const QString &path) const;

    // Toggle writes: load, set the one entry, save.
    void setSubsectionExpanded(const QString &path, const QString &subsectionName, bool expanded) const;
    void setBranchChangesExpanded(const QString &path, const QString &branchName, bool expanded) const;

    // The JSON text of a map and its reading; exposed for tests. decode() gives nothing for
    // anything but an object of objects of booleans.
    static QByteArray encode(const OuterMap &state);
    static std::optional<OuterMap> decode(const QByteArray &data);

private:
    void setEntry(const QString &key, const QString &path, const QString &name, bool value) const;

    QSettings *m_settings = nullptr;
    QString m_branchKey;
    QString m_subsectionKey;
};
