#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

class InotifyAncestorWatches;
class QSocketNotifier;

// Wakes when folders that this user may not read, or that are missing, may have changed: an
// inotify watch on the nearest folder above each that can be watched sees permissions change
// there or a folder on the way appear. Nothing is polled, and an inotify instance is held only
// while something is awaited. Main thread only.
class FolderAccessWatch : public QObject
{
    Q_OBJECT

public:
    explicit FolderAccessWatch(QObject *parent = nullptr);
    ~FolderAccessWatch() override;

    // Awaits exactly these absolute paths from now on; none stops.
    void await(const QStringList &folders);

Q_SIGNALS:
    // One of the folders may open now (or events were lost); whether it does is the caller's to
    // look at.
    void mayHaveChanged();

private:
    void arm();
    void release();
    void takeEvents();

    QStringList m_folders;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    std::unique_ptr<InotifyAncestorWatches> m_ancestors;
};
