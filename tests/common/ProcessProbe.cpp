/*
 * Locates the fixture programs and watches child processes through Linux's /proc, polling until a
 * process is gone or a zombie.
 */
#include "common/ProcessProbe.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace ProcessProbe {

QString childFixture()
{
    // The fixture directory macro is pasted in at compile time next to the literal.
    return QStringLiteral(QUORVANE_FIXTURE_DIR "/fx_child");
}

QString spawnerFixture()
{
    return QStringLiteral(QUORVANE_FIXTURE_DIR "/fx_spawner");
}

bool hasEnded(pid_t pid, double waitSeconds)
{
    const QDeadlineTimer deadline(static_cast<qint64>(waitSeconds * 1000));
    for (;;) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // No stat file means the process no longer exists.
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        // The state follows the parenthesised command name.
        const QByteArray line = stat.readAll();
        // The last ")" is used because the command name itself may contain one. In "123 (a) b) Z
        // 1", the state two bytes after it is "Z".
        const qsizetype close = line.lastIndexOf(')');
        if (close >= 0 && line.mid(close + 2, 1) == "Z")
            return true;
        if (deadline.hasExpired())
            return false;
        // Polls every 10 ms; a zero wait checks only once.
        QThread::msleep(10);
    }
}

pid_t readPidFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    // "4321\n" gives 4321; empty or non-numeric content gives -1.
    const int pid = file.readAll().trimmed().toInt(&ok);
    return ok ? pid : -1;
}

} // namespace ProcessProbe
