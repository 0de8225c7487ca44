/*
 * Keeps the folders that the start-up discovery could not read, offers a dismissable notice naming
 * them, and adds the repositories beneath each folder once it opens. The watch reports folders
 * that became readable to discoverIn, which queues them and starts one background walk at a time
 * with the scanner's current settings. finishDiscovery runs back on the main thread: it adds what
 * lies within the opened folders, narrows the awaited list, then calls discoverIn again for
 * folders queued meanwhile.
 */
#include "services/scanning/FirstLaunchDiscovery.h"

#include "services/scanning/RepositoryScanner.h"

// Parented to the scanner, so this object is deleted with it and m_scanner stays valid for its
// whole life.
FirstLaunchDiscovery::FirstLaunchDiscovery(RepositoryScanner *scanner)
    : QObject(scanner)
    , m_scanner(scanner)
    , m_watch(new UnreadableFolderWatch(this))
{
    connect(m_watch, &UnreadableFolderWatch::readable, this, &FirstLaunchDiscovery::discoverIn);
}

FirstLaunchDiscovery::~FirstLaunchDiscovery()
{
    // A walk still running finishes on its own; its result is dropped.
    m_alive->store(false);
}

void FirstLaunchDiscovery::setUnreadableDirectories(const QStringList &directories)
{
    // Compared before the assignment so that changed() fires only when the list differs, while the
    // watch is handed the list on every call.
    const bool changedList = directories != m_unreadable;
    m_unreadable = directories;
    m_watch->watch(directories);
    if (changedList)
        Q_EMIT changed();
}

QString FirstLaunchDiscovery::text() const
{
    if (m_dismissed || m_unreadable.isEmpty())
        return QString();
    QStringList lines { tr("Not every folder could be searched for repositories at start; those in the "
                           "folders below are added once they can be read.") };
    for (const QString &directory : m_unreadable)
        lines.append(RepositoryDiscovery::unreadableDirectoryText(directory));
    return lines.join(QLatin1Char('\n'));
}

void FirstLaunchDiscovery::dismiss()
{
    if (std::exchange(m_dismissed, true))
        return;
    Q_EMIT changed();
}

void FirstLaunchDiscovery::discoverIn(const QStringList &readable)
{
    // Folders that open while a walk runs wait here; the empty call from finishDiscovery only
    // drains this queue.
    m_pending += readable;
    if (m_walking || m_pending.isEmpty())
        return;
    m_walking = true;
    // The queue is taken whole, so folders that arrive later go to the next walk.
    const QStringList opened = std::exchange(m_pending, {});
    // The walk the first start made, with the settings as they are now.
    const QStringList scanDirectories = m_scanner->configuration().scanDirectories;
    const QStringList ignorePaths = m_scanner->configuration().discoveryIgnorePaths;
    const BackgroundTasks::AliveToken alive = m_alive;
    m_watch->runner()([this, alive, opened, scanDirectories, ignorePaths] {
        const RepositoryDiscovery::Discovery discovery
            = RepositoryDiscovery::discover(scanDirectories, ignorePaths);
        BackgroundTasks::postToMainThread(alive,
                                          [this, opened, discovery] { finishDiscovery(opened, discovery); });
    });
}

void FirstLaunchDiscovery::finishDiscovery(const QStringList &opened,
                                           const RepositoryDiscovery::Discovery &discovery)
{
    m_walking = false;
    const auto withinOpened = [&opened](const QString &path) {
        for (const QString &folder : opened) {
            // With "/data/src" opened, "/data/src" and "/data/src/app" match but "/data/srcold"
            // does not; the slash is appended only when the folder lacks one.
            if (path == folder
                || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')))
                return true;
        }
        return false;
    };
    // Repositories elsewhere were there to be added at start; one removed since stays removed.
    QStringList found = discovery.repositories;
    found.removeIf([&](const QString &path) { return !withinOpened(path); });
    if (!found.isEmpty())
        m_scanner->addRepos(found, this, {});
    // Still closed, or closed below a folder that opened; not what other scan directories set
    // since hold.
    QStringList unreadable = discovery.unreadableDirectories;
    // With "/a" and "/b" awaited, "/a" opened, and the walk reporting "/a/x" and "/c": "/a/x" is
    // kept and "/c" dropped; "/b" stays only if the walk reports it again.
    unreadable.removeIf(
        [&](const QString &path) { return !m_unreadable.contains(path) && !withinOpened(path); });
    setUnreadableDirectories(unreadable);
    // Starts the next walk if folders opened while this one ran; otherwise it returns at once.
    discoverIn({});
}
