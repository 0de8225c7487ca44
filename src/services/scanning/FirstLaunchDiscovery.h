#pragma once

#include "services/core/BackgroundTasks.h"
#include "services/core/RepositoryDiscovery.h"
#include "services/core/UnreadableFolderWatch.h"

#include <QObject>
#include <QStringList>

class RepositoryScanner;

// The folders that the first start's discovery could not read, for the main window to name.
// Each is awaited: once it can be read, discovery runs again and the repositories found at or
// below it are added, as the first start would have added them. Main thread only.
class FirstLaunchDiscovery : public QObject
{
    Q_OBJECT

public:
    explicit FirstLaunchDiscovery(RepositoryScanner *scanner);
    ~FirstLaunchDiscovery() override;

    // Absolute paths, as RepositoryDiscovery names them; awaited from now on.
    const QStringList &unreadableDirectories() const { return m_unreadable; }
    void setUnreadableDirectories(const QStringList &directories);
    // Where the walks and the looks at the folders run: the background pool unless set otherwise.
    void setRunner(UnreadableFolderWatch::Runner runner) { m_watch->setRunner(std::move(runner)); }

    // What the main window says, as plain text; empty when there is nothing to say, or once
    // dismissed. The folders are awaited all the same.
    QString text() const;
    void dismiss();

Q_SIGNALS:
    void changed();

private:
    void discoverIn(const QStringList &readable);
    void finishDiscovery(const QStringList &opened, const RepositoryDiscovery::Discovery &discovery);

    RepositoryScanner *m_scanner;
    UnreadableFolderWatch *m_watch;
    QStringList m_unreadable;
    // Folders that opened while a walk for others ran: the next walk is for them.
    QStringList m_pending;
    bool m_walking = false;
    bool m_dismissed = false;
    BackgroundTasks::AliveToken m_alive = BackgroundTasks::makeAliveToken();
};
