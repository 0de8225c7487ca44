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
    // Work that never falls quiet (a build writing into a watched tree) still gets its memory back.
    static constexpr int defaultLongestMilliseconds = 60000;

    explicit IdleMemoryRelease(QObject *parent = nullptr);
    // `release` stands in for handing the memory back, and the two times for the waits, in tests.
    IdleMemoryRelease(std::function<void()> release, int quietMilliseconds, int longestMilliseconds,
                      QObject *parent = nullptr);

    // Work happened: the release waits until this has not been called for the quiet time, but no
    // longer than the longest wait after the first work since the last release.
    void noteWork();

private:
    void releaseNow();

    std::function<void()> m_release;
    QTimer m_quiet;
    QTimer m_longest;
};
