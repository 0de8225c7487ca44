/*
 * Swaps file descriptor 1 for an unlinked temporary file from construction until take(), then puts
 * the saved descriptor back and reads the file from its start. take() resets both descriptors to
 * -1, so the destructor's later call returns nothing.
 */
#include "StdoutCapture.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

StdoutCapture::StdoutCapture()
{
    QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/quorvane-stdout-XXXXXX";
    m_fileFd = ::mkstemp(pattern.data());
    if (m_fileFd < 0)
        return;
    ::unlink(pattern.constData());
    // Buffered stdio output is flushed first, so text printed before the capture goes to the old
    // output and not into the file.
    std::fflush(stdout);
    m_savedFd = ::dup(STDOUT_FILENO);
    ::dup2(m_fileFd, STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture()
{
    take();
}

QByteArray StdoutCapture::take()
{
    if (m_fileFd < 0)
        return QByteArray();
    std::fflush(stdout);
    if (m_savedFd >= 0) {
        ::dup2(m_savedFd, STDOUT_FILENO);
        ::close(m_savedFd);
        m_savedFd = -1;
    }
    QByteArray text;
    char buffer[4096];
    ::lseek(m_fileFd, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(m_fileFd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    ::close(m_fileFd);
    m_fileFd = -1;
    return text;
}
