/*
 * Turns caught Unix signals into the received Qt signal. The constructor makes a non-blocking
 * pipe, publishes its write end in s_writeFd for handleSignal, installs that handler for each
 * requested signal and keeps the dispositions it replaced in m_previous, index for index with
 * m_signalNumbers. In the event loop the notifier calls readPipe, which drains the pipe and emits
 * one received per byte. The destructor puts the old dispositions back before it retires the write
 * end.
 */
#include "platform/UnixSignalWatcher.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The only state the handler can reach; -1 means no watcher, and the handler then writes nothing.
std::atomic<int> s_writeFd { -1 };

void handleSignal(int signalNumber)
{
    // Async-signal-safe only: one write, errno kept for the interrupted code.
    const int savedErrno = errno;
    const int fd = s_writeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

UnixSignalWatcher::UnixSignalWatcher(const QList<int> &signalNumbers, QObject *parent)
    : QObject(parent)
    , m_signalNumbers(signalNumbers)
{
    // Only one watcher may own the write end at a time.
    Q_ASSERT(s_writeFd.load() < 0);
    int fds[2];
    // Non-blocking both ways: a flood of signals drops bytes instead of blocking the handler.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_readFd = fds[0];
    s_writeFd.store(fds[1]);
    m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignalWatcher::readPipe);

    for (const int signalNumber : std::as_const(m_signalNumbers)) {
        struct sigaction action
        {
        };
        action.sa_handler = handleSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        struct sigaction previous
        {
        };
        ::sigaction(signalNumber, &action, &previous);
        m_previous.append(previous);
    }
}

UnixSignalWatcher::~UnixSignalWatcher()
{
    if (!m_notifier)
        return;
    for (qsizetype i = 0; i < m_signalNumbers.size(); ++i)
        ::sigaction(m_signalNumbers.at(i), &m_previous.at(i), nullptr);
    const int writeFd = s_writeFd.exchange(-1);
    ::close(writeFd);
    delete m_notifier;
    ::close(m_readFd);
}

void UnixSignalWatcher::readPipe()
{
    unsigned char bytes[64];
    for (;;) {
        // Keeps reading until the pipe is empty: the non-blocking read then fails with EAGAIN and
        // the method returns, while EINTR just retries.
        const ssize_t got = ::read(m_readFd, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        for (ssize_t i = 0; i < got; ++i)
            Q_EMIT received(bytes[i]);
    }
}
