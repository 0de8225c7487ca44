#include "services/scanning/RepositoryReadOrder.h"

RepositoryReadOrder::Stamp RepositoryReadOrder::stamp()
{
    return m_next.fetch_add(1);
}

bool RepositoryReadOrder::admit(const QString &path, Stamp stamp)
{
    const auto shown = m_shownStamps.constFind(path);
    if (shown != m_shownStamps.cend() && *shown > stamp)
        return false;
    m_shownStamps.insert(path, stamp);
    return true;
}

QList<GitRepository> RepositoryReadOrder::newest(QList<GitRepository> scanned,
                                                 const QHash<QString, Stamp> &readStamps,
                                                 const QList<GitRepository> &shown)
{
    QHash<QString, qsizetype> shownIndex;
    for (qsizetype i = 0; i < shown.size(); ++i)
        shownIndex.insert(shown.at(i).path(), i);

    QHash<QString, Stamp> kept;
    for (GitRepository &repo : scanned) {
        const QString path = repo.path();
        const Stamp read = readStamps.value(path, 0);
        const Stamp shownStamp = m_shownStamps.value(path, 0);
        const auto index = shownIndex.constFind(path);
        if (shownStamp > read && index != shownIndex.cend()) {
            repo = shown.at(*index);
            kept.insert(path, shownStamp);
        } else {
            kept.insert(path, read);
        }
    }
    m_shownStamps = kept;
    return scanned;
}
