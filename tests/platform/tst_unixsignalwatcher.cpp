/*
 * Tests UnixSignalWatcher, which takes over the given signals and emits received with each signal
 * number from the event loop rather than inside the handler. When destroyed, it puts the previous
 * handlers back.
 */
#include "common/TestHome.h"
#include "platform/UnixSignalWatcher.h"

#include <QSignalSpy>
#include <QtTest>

#include <csignal>

namespace {

bool isIgnored(int signalNumber)
{
    struct sigaction action
    {
    };
    // A null new action makes sigaction only read the current disposition.
    return ::sigaction(signalNumber, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

} // namespace

class TestUnixSignalWatcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deliversSignalsInTheEventLoopInOrder()
    {
        UnixSignalWatcher watcher({ SIGHUP, SIGUSR1 });
        QVERIFY(watcher.isWatching());
        QSignalSpy spy(&watcher, &UnixSignalWatcher::received);
        ::raise(SIGUSR1);
        ::raise(SIGHUP);
        // Nothing runs inside the handler: the signals arrive through the event loop.
        QCOMPARE(spy.count(), 0);
        // QTRY_COMPARE spins the event loop, which is where the emissions happen.
        QTRY_COMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toInt(), SIGUSR1);
        QCOMPARE(spy.at(1).at(0).toInt(), SIGHUP);
    }

    void restoresThePreviousDispositions()
    {
        std::signal(SIGUSR2, SIG_IGN);
        {
            UnixSignalWatcher watcher({ SIGUSR2 });
            QVERIFY(!isIgnored(SIGUSR2));
        }
        // The SIG_IGN set beforehand returns once the watcher is gone.
        QVERIFY(isIgnored(SIGUSR2));
        std::signal(SIGUSR2, SIG_DFL);

        // A later watcher works again.
        UnixSignalWatcher watcher({ SIGUSR2 });
        QSignalSpy spy(&watcher, &UnixSignalWatcher::received);
        ::raise(SIGUSR2);
        QTRY_COMPARE(spy.count(), 1);
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestUnixSignalWatcher)
#include "tst_unixsignalwatcher.moc"
