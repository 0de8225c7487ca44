#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Hands free memory back to the system once the app has been quiet for a while after a burst of
// work (a full scan and the card rebuilds it sets off), so that the resident size between scans
// is what the app holds, not the highest it ever reached. Main thread.
class IdleMemoryRelease : public QObject
{
    Q_OBJECT

public:
    static constexpr int defaultQuietMilliseconds = 10000;

    explicit IdleMemoryRelease(QObject *parent = nullptr);
    // `release` stands in for handing the memory back, and `quietMilliseconds` for the wait, in
    // tests.
    IdleMemoryRelease(std::function<void()> release, int quietMilliseconds, QObject *parent = nullptr);

    // Work happened: the release waits until this has not been called for the quiet time.
    void noteWork();

private:
    std::function<void()> m_release;
    QTimer m_quiet;
};
