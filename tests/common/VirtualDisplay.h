#pragma once

#include <QString>

#include <sys/types.h>

// A private X server (Xvfb) for tests that need a real window system. It picks a free display
// number itself; start() waits until the server accepts clients. The server is stopped by
// stop() or the destructor, which must come after the last client (QApplication) is gone.
class VirtualDisplay
{
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();

    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // False, with errorString() set, when Xvfb is missing or did not come up within `timeoutMs`.
    bool start(int width = 1280, int height = 800, int timeoutMs = 10000);
    void stop();

    // ":N" once started.
    QString display() const { return m_display; }
    QString errorString() const { return m_error; }

private:
    pid_t m_pid = -1;
    QString m_display;
    QString m_error;
};
