#pragma once

#include "models/GitRepository.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <functional>

class QTimer;

// Lets the very first full scan after start show what it has so far: while it runs, the
// snapshots that are ready are handed on at most once per interval, so repositories appear as
// they are scanned and a slow one holds back only those after it. Every later full scan
// publishes once at its end. Writes "SCAN first picture: N repositories after T ms" when the
// first list is published, T counted from the start of the first scan. Main thread only.
class FirstPicturePublisher : public QObject
{
    Q_OBJECT

public:
    using Publish = std::function<void(const QList<GitRepository> &ready)>;

    FirstPicturePublisher(double intervalSeconds, Publish publish, QObject *parent = nullptr);

    // A full scan starts; it publishes as it goes only when nothing has been published yet.
    // Returns whether it does.
    bool scanStarted();
    // A snapshot of the running scan is ready; ignored unless the scan publishes as it goes.
    void add(const GitRepository &snapshot);
    // The running scan ended; what is still waiting is dropped, the scan publishes it whole.
    void scanFinished();
    // A list of `count` repositories was published.
    void published(qsizetype count);

    bool isCollecting() const { return m_collecting; }

private:
    void flush();

    Publish m_publish;
    QTimer *m_timer;
    QElapsedTimer m_sinceFirstScan;
    QList<GitRepository> m_ready;
    bool m_collecting = false;
    bool m_hasNew = false;
    bool m_anythingPublished = false;
};
