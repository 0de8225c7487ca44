/*
 * Starts Xvfb as a child with -displayfd, so the server picks a free display and writes its number
 * to a pipe once it is ready. start() reads that number against a deadline and stores ":N". stop()
 * sends SIGTERM, polls for about two seconds, then kills and reaps the child. The destructor and a
 * failed start() both call it.
 */
#include "VirtualDisplay.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

VirtualDisplay::~VirtualDisplay()
{
    stop();
}

bool VirtualDisplay::start(int width, int height, int timeoutMs)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        m_error = QStringLiteral("Xvfb is not installed");
        return false;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        m_error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    const QByteArray program = xvfb.toLocal8Bit();
    const QByteArray screen = QStringLiteral("%1x%2x24").arg(width).arg(height).toLatin1();
    const char *argv[] = { program.constData(), "-displayfd", "3",   "-screen", "0",
                           screen.constData(),  "-nolisten",  "tcp", nullptr };
    // Taken before fork so the child can tell whether the parent died before PR_SET_PDEATHSIG took
    // effect.
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
        // The server goes with the test, even when the test crashes.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent is already gone, the death signal would never fire, so the child exits
        // instead of becoming a stray server.
        if (getppid() != parent)
            _exit(127);
        // Only the write end goes to the server, which prints its display number there when ready.
        if (fds[1] == 3)
            fcntl(3, F_SETFD, 0);
        else
            dup2(fds[1], 3);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execv(argv[0], const_cast<char **>(argv));
        _exit(127);
    }
    // errno is saved here because the close calls below may change it.
    const int forkError = errno;
    close(devNull);
    close(fds[1]);
    if (m_pid < 0) {
        m_pid = -1;
        close(fds[0]);
        m_error = QString::fromLocal8Bit(strerror(forkError));
        return false;
    }

    QByteArray number;
    QElapsedTimer timer;
    timer.start();
    // A timeout, poll error or end of file (the server exited) stops the loop, which leaves an
    // unparsable number and a failed start().
    while (!number.endsWith('\n')) {
        const int left = int(timeoutMs - timer.elapsed());
        pollfd readable { fds[0], POLLIN, 0 };
        if (left <= 0 || poll(&readable, 1, left) <= 0)
            break;
        char buffer[32];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        number.append(buffer, got);
    }
    close(fds[0]);
    bool ok = false;
    const int displayNumber = number.trimmed().toInt(&ok);
    if (!ok) {
        m_error = QStringLiteral("Xvfb did not report a display");
        stop();
        return false;
    }
    m_display = QStringLiteral(":%1").arg(displayNumber);
    return true;
}

void VirtualDisplay::stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200; ++i) {
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        usleep(10000);
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, &status, 0);
    m_pid = -1;
}
