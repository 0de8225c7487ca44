#include "platform/FolderAccessWatch.h"

#include "platform/InotifyAncestorWatches.h"

#include <QFile>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// What tells that a folder may have opened: its permissions changed, or it or a folder on the
// way to it appeared or went away.
constexpr unsigned kEvents = IN_ATTRIB | IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

FolderAccessWatch::FolderAccessWatch(QObject *parent)
    : QObject(parent)
{ }

FolderAccessWatch::~FolderAccessWatch()
{
    release();
}

void FolderAccessWatch::await(const QStringList &folders)
{
    m_folders = folders;
    arm();
}

void FolderAccessWatch::arm()
{
    if (m_folders.isEmpty()) {
        release();
        return;
    }
    if (m_fd < 0) {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // Without inotify the folders are looked at only when the caller asks.
        if (m_fd < 0)
            return;
        m_ancestors = std::make_unique<InotifyAncestorWatches>(m_fd, kEvents);
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &FolderAccessWatch::takeEvents);
    }
    std::vector<std::string> paths;
    paths.reserve(size_t(m_folders.size()));
    for (const QString &folder : std::as_const(m_folders))
        paths.push_back(QFile::encodeName(folder).toStdString());
    // The folders that exist are not what is awaited: whether they open is.
    m_ancestors->await(paths, {});
}

void FolderAccessWatch::release()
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

void FolderAccessWatch::takeEvents()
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
    Q_EMIT mayHaveChanged();
}
