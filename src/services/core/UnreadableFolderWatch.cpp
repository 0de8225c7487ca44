#include "services/core/UnreadableFolderWatch.h"

#include "platform/InotifyAncestorWatches.h"

#include <QFile>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// What tells that a folder may have opened: its permissions changed, or it or a folder on the
// way to it appeared or went away.
constexpr unsigned kEvents = IN_ATTRIB | IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

UnreadableFolderWatch::UnreadableFolderWatch(QObject *parent)
    : QObject(parent)
    , m_runner([](std::function<void()> work) { BackgroundTasks::run(std::move(work)); })
{ }

UnreadableFolderWatch::~UnreadableFolderWatch()
{
    m_alive->store(false);
    release();
}

void UnreadableFolderWatch::watch(const QStringList &folders)
{
    m_folders = folders;
    arm();
    look();
}

void UnreadableFolderWatch::arm()
{
    // An inotify instance is held only while something is awaited: they are few per user.
    if (m_folders.isEmpty()) {
        release();
        return;
    }
    if (m_fd < 0) {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // Without inotify the folders are looked at only when watch() is called.
        if (m_fd < 0)
            return;
        m_ancestors = std::make_unique<InotifyAncestorWatches>(m_fd, kEvents);
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &UnreadableFolderWatch::takeEvents);
    }
    std::vector<std::string> paths;
    paths.reserve(size_t(m_folders.size()));
    for (const QString &folder : std::as_const(m_folders))
        paths.push_back(QFile::encodeName(folder).toStdString());
    // The folders that exist are not what is awaited: whether they open is.
    m_ancestors->await(paths, {});
}

void UnreadableFolderWatch::release()
{
    // Not deleted at once: this may run on behalf of its own signal.
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    m_ancestors.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void UnreadableFolderWatch::takeEvents()
{
    alignas(inotify_event) char buffer[16384];
    bool woken = false;
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
            // Events were lost: any folder may have opened.
            if ((event->mask & IN_Q_OVERFLOW) || m_ancestors->take(*event))
                woken = true;
            offset += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    if (!woken)
        return;
    // A folder on the way that appeared is watched in place of the one above it.
    arm();
    look();
}

void UnreadableFolderWatch::look()
{
    if (m_folders.isEmpty())
        return;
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
        if (m_folders.removeAll(folder) > 0)
            opened.append(folder);
    }
    if (!opened.isEmpty())
        arm();
    if (std::exchange(m_lookAgain, false))
        look();
    if (!opened.isEmpty())
        Q_EMIT readable(opened);
}
