/*
 * Builds a throwaway home under the system temporary directory and points HOME and the XDG
 * directories into it. The destructor waits for background work and then sets HOME back.
 */
#include "TestHome.h"

#include "services/core/BackgroundTasks.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

TestHome::TestHome()
    : m_dir(QDir::tempPath() + QStringLiteral("/quorvane-test-home-XXXXXX"))
    , m_oldHome(qgetenv("HOME"))
{
    const QString root = m_dir.path();
    // The runtime directory is made owner-only (0700) before XDG_RUNTIME_DIR is pointed at it.
    QDir().mkpath(root + QStringLiteral("/run"));
    QFile::setPermissions(root + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", root.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/.cache")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", (root + QStringLiteral("/.local/state")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/run")).toLocal8Bit());
}

TestHome::~TestHome()
{
    // Work a test left running must end before the temporary home and the statics go away.
    BackgroundTasks::waitForAll();
    qputenv("HOME", m_oldHome);
}
