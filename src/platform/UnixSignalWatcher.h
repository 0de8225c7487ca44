#pragma once

#include <QList>
#include <QObject>

#include <csignal>

class QSocketNotifier;

// Turns Unix signals into a Qt signal on the thread that owns the watcher. The handler only
// writes the signal's number to a pipe (the self-pipe trick); a socket notifier reads it in the
// event loop, so the reaction runs as ordinary code there. One watcher at a time; destroying it
// restores the dispositions it replaced.
class UnixSignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit UnixSignalWatcher(const QList<int> &signalNumbers, QObject *parent = nullptr);
    ~UnixSignalWatcher() override;

    // False when the pipe could not be made; no signal is then caught.
    bool isWatching() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPipe();

    QList<int> m_signalNumbers;
    QList<struct sigaction> m_previous;
    int m_readFd = -1;
    QSocketNotifier *m_notifier = nullptr;
};
