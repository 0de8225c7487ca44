/*
 * Keeps, per path, the stamp of the read whose outcome is shown, and compares it with each new
 * read's stamp. stamp() hands out increasing numbers from an atomic counter. admit() decides
 * single outcomes, while shownLater() and newest() weigh a full scan's list against what is shown.
 * newest() then replaces the whole stamp table with what it returned.
 */
#include "services/scanning/RepositoryReadOrder.h"

#include "services/scanning/RepositoryRefreshSupport.h"

RepositoryReadOrder::Stamp RepositoryReadOrder::stamp()
{
    // fetch_add returns the value before the increment, so the first stamp is 1 and 0 can mean
    // never read; concurrent callers each get a distinct value.
    return m_next.fetch_add(1);
}

bool RepositoryReadOrder::admit(const QString &path, Stamp stamp)
{
    const auto shown = m_shownStamps.constFind(path);
    // Only a strictly greater shown stamp refuses: shown at 7, a read at 5 is refused, while a
    // read at 7 or 9 replaces it.
    if (shown != m_shownStamps.cend() && *shown > stamp)
        return false;
    m_shownStamps.insert(path, stamp);
    return true;
}

QSet<QString> RepositoryReadOrder::shownLater(const QHash<QString, Stamp> &readStamps,
                                              const QList<GitRepository> &shown) const
{
    QSet<QString> later;
    for (const GitRepository &repo : shown) {
        const auto read = readStamps.constFind(repo.path());
        // A path never shown counts as stamp 0, which no stamp from stamp() is below, so it is
        // never reported as later.
        if (read != readStamps.cend() && m_shownStamps.value(repo.path(), 0) > *read)
            later.insert(repo.path());
    }
    return later;
}

QList<GitRepository> RepositoryReadOrder::newest(QList<GitRepository> scanned,
                                                 const QHash<QString, Stamp> &readStamps,
                                                 const QList<GitRepository> &shown)
{
    QHash<QString, qsizetype> shownIndex;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // When `shown` lists a path twice, its first entry is the one used.
        if (!shownIndex.contains(shown.at(i).path()))
            shownIndex.insert(shown.at(i).path(), i);
    }

    QHash<QString, Stamp> kept;
    const auto keep = [&](const QString &path, Stamp read) {
        const Stamp shownStamp = m_shownStamps.value(path, 0);
        // Requiring the path in `shown` makes the index lookups after a true result find a real
        // entry.
        const bool later = shownStamp > read && shownIndex.contains(path);
        // `kept` gets the stamp of whichever outcome stays and becomes the new table.
        kept.insert(path, later ? shownStamp : read);
        return later;
    };
    for (GitRepository &repo : scanned) {
        // A placeholder has no snapshot to put in place of the scan's; the newer problem is
        // marked on the scan's snapshot.
        if (keep(repo.path(), readStamps.value(repo.path(), 0))) {
            const GitRepository &newer = shown.at(shownIndex.value(repo.path()));
            if (!newer.isPlaceholder())
                repo = newer;
        }
    }
    // Read by the scan without a snapshot to list (it failed where none was kept): a newer
    // snapshot read since is still one to show.
    bool added = false;
    for (auto read = readStamps.cbegin(); read != readStamps.cend(); ++read) {
        // Paths already decided from the scanned list are skipped; keep() still records the
        // others, so a scan read newer than the shown one keeps its stamp.
        if (kept.contains(read.key()) || !keep(read.key(), read.value()))
            continue;
        const GitRepository &newer = shown.at(shownIndex.value(read.key()));
        if (!newer.isPlaceholder()) {
            scanned.append(newer);
            added = true;
        }
    }
    // Paths neither scanned nor read lose their stamps here.
    m_shownStamps = kept;
    // Only appended entries can break the scan's name order.
    return added ? RepositoryRefreshSupport::sortedByName(std::move(scanned)) : scanned;
}
