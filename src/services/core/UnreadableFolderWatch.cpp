/*
 * Reports when awaited folders can be opened: watch() stores the list, arms FolderAccessWatch with
 * it and looks at once, as does each mayHaveChanged signal. A look opens each folder on the runner
 * and posts those that opened back to finishLook on the main thread. finishLook drops them from
 * the list, re-arms the access watch with the rest and emits readable.
 */
#include "services/core/UnreadableFolderWatch.h"

#include "platform/FolderAccessWatch.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

UnreadableFolderWatch::UnreadableFolderWatch(QObject *parent)
    : QObject(parent)
    , m_runner([](std::function<void()> work) { BackgroundTasks::run(std::move(work)); })
    , m_access(new FolderAccessWatch(this))
{
    connect(m_access, &FolderAccessWatch::mayHaveChanged, this, &UnreadableFolderWatch::look);
}

UnreadableFolderWatch::~UnreadableFolderWatch()
{
    m_alive->store(false);
}

void UnreadableFolderWatch::watch(const QStringList &folders)
{
    m_folders = folders;
    m_access->await(m_folders);
    look();
}

void UnreadableFolderWatch::look()
{
    if (m_folders.isEmpty())
        return;
    // A request made while a look runs is folded into one more look when that look ends, however
    // many requests arrive.
    if (m_looking) {
        m_lookAgain = true;
        return;
    }
    m_looking = true;
    const QStringList folders = m_folders;
    const BackgroundTasks::AliveToken alive = m_alive;
    m_runner([this, alive, folders] {
        QStringList open;
        for (const QString &folder : folders) {
            // Opened as the discovery walk opens it.
            const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0)
                continue;
            ::close(fd);
            open.append(folder);
        }
        BackgroundTasks::postToMainThread(alive, [this, open] { finishLook(open); });
    });
}

void UnreadableFolderWatch::finishLook(const QStringList &open)
{
    m_looking = false;
    QStringList opened;
    for (const QString &folder : open) {
        // Only folders still awaited are reported, so a folder dropped by a later watch() call is
        // not.
        if (m_folders.removeAll(folder) > 0)
            opened.append(folder);
    }
    if (!opened.isEmpty())
        m_access->await(m_folders);
    if (std::exchange(m_lookAgain, false))
        look();
    if (!opened.isEmpty())
        Q_EMIT readable(opened);
}
