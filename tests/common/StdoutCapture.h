#pragma once

#include <QByteArray>

// Sends everything written to the process's standard output (file descriptor 1) into a
// temporary file until take() or destruction, for checking what code prints.
class StdoutCapture
{
public:
    StdoutCapture();
    ~StdoutCapture();

    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    // Restores standard output and returns what was written meanwhile.
    QByteArray take();

private:
    int m_savedFd = -1;
    int m_fileFd = -1;
};
