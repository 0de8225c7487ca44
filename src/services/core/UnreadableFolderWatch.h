#pragma once

#include "services/core/BackgroundTasks.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class InotifyAncestorWatches;
class QSocketNotifier;

// Awaits folders that this user may not read and says when some of them can be read. Nothing is
// polled: a watch on the nearest folder above each that can be watched wakes it when permissions
// change there or a folder on the way appears, and only then does it look whether the folders
// open. Main thread only; the looks run in the background.
class UnreadableFolderWatch : public QObject
{
    Q_OBJECT

public:
    // Runs a look off the main thread: the background pool, unless set otherwise.
    using Runner = std::function<void(std::function<void()> work)>;

    explicit UnreadableFolderWatch(QObject *parent = nullptr);
    ~UnreadableFolderWatch() override;

    void setRunner(Runner runner) { m_runner = std::move(runner); }
    const Runner &runner() const { return m_runner; }

    // Awaits exactly these absolute paths from now on; none stops. A first look follows at once:
    // one may have opened since it was found closed.
    void watch(const QStringList &folders);
    const QStringList &folders() const { return m_folders; }

Q_SIGNALS:
    // These of the awaited folders open now; they are awaited no longer.
    void readable(const QStringList &folders);

private:
    void arm();
    void release();
    void takeEvents();
    void look();
    void finishLook(const QStringList &open);

    QStringList m_folders;
    Runner m_runner;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    std::unique_ptr<InotifyAncestorWatches> m_ancestors;
    bool m_looking = false;
    bool m_lookAgain = false;
    BackgroundTasks::AliveToken m_alive = BackgroundTasks::makeAliveToken();
};
