#pragma once

#include "services/core/BackgroundTasks.h"

#include <QObject>
#include <QStringList>

#include <functional>

class FolderAccessWatch;

// Awaits folders that this user may not read and says when some of them can be read. Nothing is
// polled: it looks whether the folders open when it starts and whenever FolderAccessWatch says
// one may have. Main thread only; the looks run in the background, as a hung mount may not answer.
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
    void look();
    void finishLook(const QStringList &open);

    QStringList m_folders;
    Runner m_runner;
    FolderAccessWatch *m_access;
    bool m_looking = false;
    bool m_lookAgain = false;
    BackgroundTasks::AliveToken m_alive = BackgroundTasks::makeAliveToken();
};
