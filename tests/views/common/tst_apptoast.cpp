/*
 * Tests AppToast, a capsule widget that fades and slides into view, and CopyToastPresenter, which
 * copies text to the clipboard and shows such a toast over a host widget. Most presenter tests
 * replace its timers with ManualClock. Its scheduler records each delayed step in pending, so the
 * test runs the steps one at a time and checks the delay each one asked for. With the delays {
 * 1400, 250, 0 } the tests show a 1400 step that hides the toast and then a 250 step that clears
 * the message and removes the toast. The last test keeps the real timers and uses 10 ms delays so
 * that QTRY can wait for the outcome.
 */
#include "common/TestHome.h"
#include "views/common/AppToast.h"
#include "views/common/CopyToastPresenter.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QtTest>

#include <functional>

namespace {

// A hand-driven clock for the presenter's delayed steps.
struct ManualClock
{
    // One recorded request: the delay the presenter asked for and the step to run when the test
    // chooses.
    struct Step
    {
        int delay;
        std::function<void()> run;
    };
    // Kept in scheduling order, so index 0 is the oldest step still waiting.
    QList<Step> pending;

    // The lambda captures this, so the clock must outlive the presenter's use of it; each test
    // declares the clock before the presenter, so the clock is destroyed after it.
    CopyToastPresenter::Scheduler scheduler()
    {
        return [this](int delay, std::function<void()> step) {
            // Nothing runs here; the step only waits until runNext is called.
            pending.append({ delay, std::move(step) });
        };
    }
    // Runs the step scheduled `index`-th among the pending ones and drops it.
    int runNext(qsizetype index = 0)
    {
        // The step is removed before it runs, so any step it schedules is appended without
        // shifting the index. takeAt needs a valid index, so calling this with nothing pending is
        // an error.
        Step step = pending.takeAt(index);
        step.run();
        return step.delay;
    }
};

// Accepts a mostly opaque pixel whose green exceeds both red and blue by more than 60. For
// example, (40, 200, 80) passes, but (120, 160, 120) fails because 160 is not above 180.
bool isGreenish(QRgb pixel)
{
    return qAlpha(pixel) > 128 && qGreen(pixel) > qRed(pixel) + 60 && qGreen(pixel) > qBlue(pixel) + 60;
}

} // namespace

class TestAppToast : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identifierIsPrefixedMessage_data();
    void identifierIsPrefixedMessage();
    void hiddenToastIsTransparentLoweredAndLaidOut();
    void visibilityAnimatesBothWays();
    void drawsTheGreenCapsuleOnlyWhenShown();
    void copyPutsTextOnClipboardAndShowsToast();
    void oneCopyHidesThenClears();
    void latestOfQuickCopiesOwnsTheToast();
    void copyDuringFadeOutShowsAgain();
    void realTimersHideWithShortDuration();
};

// The empty and punctuation rows check that the identifier is the bare prefix plus the message,
// with nothing trimmed or escaped.
void TestAppToast::identifierIsPrefixedMessage_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("plain") << QStringLiteral("Stash reference copied");
    QTest::newRow("empty") << QString();
    QTest::newRow("punctuation") << QStringLiteral("  \"x\" & <b>y</b>, 100%!");
}

void TestAppToast::identifierIsPrefixedMessage()
{
    QFETCH(QString, message);
    // The second argument picks the starting state; false gives the hidden values checked below
    // and true gives the shown ones.
    AppToast toast(message, true);
    QCOMPARE(AppToast::identifier(message), QStringLiteral("app-toast-") + message);
    QCOMPARE(toast.objectName(), QStringLiteral("app-toast-") + message);
    // Shown as written, not looked up or interpreted.
    QCOMPARE(toast.message(), message);
}

void TestAppToast::hiddenToastIsTransparentLoweredAndLaidOut()
{
    AppToast toast(QStringLiteral("Tag name copied"), false);
    toast.resize(toast.sizeHint());
    // Hidden means fully transparent, with the capsule drawn 8 px below its shown place.
    QCOMPARE(toast.shownOpacity(), 0.0);
    QCOMPARE(toast.shownOffset(), 8.0);
    QCOMPARE(toast.capsuleRect(), toast.shownCapsuleRect().translated(0, 8));
    // Still takes its room.
    QVERIFY(toast.sizeHint().width() > toast.shownCapsuleRect().width());
    // The size hint already leaves room for the lowered capsule, so the widget needs no new size
    // while it slides.
    QVERIFY(toast.sizeHint().height() >= toast.shownCapsuleRect().bottom() + 8);

    AppToast shown(QStringLiteral("Tag name copied"), true);
    QCOMPARE(shown.shownOpacity(), 1.0);
    QCOMPARE(shown.shownOffset(), 0.0);
    // Shown and hidden toasts ask for the same size, so toggling never changes the layout.
    QCOMPARE(shown.sizeHint(), toast.sizeHint());
}

void TestAppToast::visibilityAnimatesBothWays()
{
    AppToast toast(QStringLiteral("Copied"), false);
    QCOMPARE(AppToast::fadeMilliseconds, 200);
    toast.setToastVisible(true);
    QVERIFY(toast.isToastVisible());
    // The fade has only started.
    QVERIFY(toast.shownOpacity() < 1.0);

    // A short fade lets QTRY finish quickly; hiding and showing again restarts the fade with the
    // new duration.
    toast.setFadeDuration(20);
    toast.setToastVisible(false);
    toast.setToastVisible(true);
    QTRY_COMPARE(toast.shownOpacity(), 1.0);
    QCOMPARE(toast.shownOffset(), 0.0);

    toast.setToastVisible(false);
    QTRY_COMPARE(toast.shownOpacity(), 0.0);
    QCOMPARE(toast.shownOffset(), 8.0);

    // With zero duration the change is immediate, so it is checked without waiting.
    toast.setFadeDuration(0);
    toast.setToastVisible(true);
    QCOMPARE(toast.shownOpacity(), 1.0);
}

void TestAppToast::drawsTheGreenCapsuleOnlyWhenShown()
{
    AppToast toast(QStringLiteral("Branch name copied"), true);
    toast.setFadeDuration(0);
    toast.resize(toast.sizeHint());
    const QRectF capsule = toast.shownCapsuleRect();
    // Inside the capsule, right of the text: only the green fill.
    const QPoint probe(int(capsule.right()) - 5, int(capsule.center().y()));

    // The image is grabbed right away, which works because the fade duration is 0.
    QImage image = toast.grab().toImage();
    QVERIFY(isGreenish(image.pixel(probe)));

    toast.setToastVisible(false);
    image = toast.grab().toImage();
    // The same spot becomes fully transparent once the toast is hidden.
    QCOMPARE(qAlpha(image.pixel(probe)), 0);
}

void TestAppToast::copyPutsTextOnClipboardAndShowsToast()
{
    QWidget host;
    host.resize(400, 300);
    ManualClock clock;
    // The clock is installed before any copy, so the first hide step goes into pending instead of
    // a real timer.
    CopyToastPresenter presenter(&host, { 1400, 250, 0 });
    presenter.setScheduler(clock.scheduler());

    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    presenter.copyToClipboard(QStringLiteral("  feature/x \"y\"  "), QStringLiteral("Branch name copied"));
    // The clipboard receives the text exactly as given, with its spaces and quotes.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("  feature/x \"y\"  "));

    QCOMPARE(presenter.message(), std::optional(QStringLiteral("Branch name copied")));
    QVERIFY(presenter.isShown());
    AppToast *toast = presenter.toast();
    QVERIFY(toast);
    QCOMPARE(toast->parentWidget(), &host);
    QCOMPARE(toast->objectName(), QStringLiteral("app-toast-Branch name copied"));
    QVERIFY(toast->isToastVisible());
    // The toast ignores the mouse, so clicks pass through to the host beneath.
    QVERIFY(toast->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Centred at the bottom, the capsule 6 above the host's bottom edge.
    const QRectF capsule = toast->shownCapsuleRect().translated(toast->pos());
    // For a 400x300 host the capsule bottom is 300 - 6 = 294 and its centre is at 400 / 2 = 200.
    QCOMPARE(qRound(capsule.bottom()), 300 - 6);
    QCOMPARE(qRound(capsule.center().x()), 200);

    // It follows the host's size.
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // The host is shown first, so the resize reaches the toast and it moves to 500 - 6 = 494.
    host.resize(600, 500);
    const QRectF moved = toast->shownCapsuleRect().translated(toast->pos());
    QCOMPARE(qRound(moved.bottom()), 500 - 6);
    // Only the first hide step is pending; the resize scheduled nothing.
    QCOMPARE(clock.pending.size(), 1);
    QCOMPARE(clock.pending.first().delay, 1400);
}

void TestAppToast::oneCopyHidesThenClears()
{
    QWidget host;
    host.resize(400, 300);
    ManualClock clock;
    CopyToastPresenter presenter(&host, { 1400, 250, 0 });
    presenter.setScheduler(clock.scheduler());
    presenter.copyToClipboard(QStringLiteral("v1.0"), QStringLiteral("Tag name copied"));

    // After the 1400 step the toast is hidden but still exists while it fades, and the message is
    // kept.
    QCOMPARE(clock.runNext(), 1400);
    QVERIFY(!presenter.isShown());
    QCOMPARE(presenter.message(), std::optional(QStringLiteral("Tag name copied")));
    QVERIFY(presenter.toast());
    QVERIFY(!presenter.toast()->isToastVisible());

    // The 250 step clears the message and removes the toast, and it schedules nothing more.
    QCOMPARE(clock.runNext(), 250);
    QVERIFY(!presenter.message());
    QVERIFY(!presenter.toast());
    QVERIFY(clock.pending.isEmpty());
}

void TestAppToast::latestOfQuickCopiesOwnsTheToast()
{
    QWidget host;
    host.resize(400, 300);
    ManualClock clock;
    CopyToastPresenter presenter(&host, { 1400, 250, 0 });
    presenter.setScheduler(clock.scheduler());
    // Each of the three copies queues its own hide step, in order.
    presenter.copyToClipboard(QStringLiteral("a"), QStringLiteral("First copied"));
    AppToast *toast = presenter.toast();
    // The same text again still restarts the time.
    presenter.copyToClipboard(QStringLiteral("b"), QStringLiteral("First copied"));
    presenter.copyToClipboard(QStringLiteral("c"), QStringLiteral("Second copied"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("c"));
    // Later copies reuse the same toast widget and rename it after the latest message.
    QCOMPARE(presenter.toast(), toast);
    QCOMPARE(toast->objectName(), QStringLiteral("app-toast-Second copied"));

    // The older copies' hide steps do nothing.
    clock.runNext();
    clock.runNext();
    QVERIFY(presenter.isShown());
    QVERIFY(toast->isToastVisible());
    // Only the third copy's hide step remains.
    QCOMPARE(clock.pending.size(), 1);

    // The third copy's own hide step and then its clear step finish the sequence.
    clock.runNext();
    QVERIFY(!presenter.isShown());
    clock.runNext();
    QVERIFY(!presenter.message());
}

void TestAppToast::copyDuringFadeOutShowsAgain()
{
    QWidget host;
    host.resize(400, 300);
    ManualClock clock;
    CopyToastPresenter presenter(&host, { 1400, 250, 0 });
    presenter.setScheduler(clock.scheduler());
    presenter.copyToClipboard(QStringLiteral("a"), QStringLiteral("First copied"));
    clock.runNext(); // first hide: fading, its clear step pending
    QVERIFY(!presenter.isShown());

    // A copy during the fade shows the toast again. pending now holds the first copy's clear step
    // (250) ahead of the second copy's hide step (1400).
    presenter.copyToClipboard(QStringLiteral("b"), QStringLiteral("Second copied"));
    QVERIFY(presenter.isShown());
    QCOMPARE(clock.pending.size(), 2);
    // The first copy's clear step: nothing.
    QCOMPARE(clock.runNext(), 250);
    QCOMPARE(presenter.message(), std::optional(QStringLiteral("Second copied")));
    QVERIFY(presenter.toast() && presenter.toast()->isToastVisible());

    // The second copy's steps run in the usual order, hide and then clear.
    QCOMPARE(clock.runNext(), 1400);
    QCOMPARE(clock.runNext(), 250);
    QVERIFY(!presenter.message());
}

void TestAppToast::realTimersHideWithShortDuration()
{
    QWidget host;
    host.resize(400, 300);
    CopyToastPresenter presenter(&host, { 10, 10, 0 });
    presenter.copyToClipboard(QStringLiteral("stash@{0}"), QStringLiteral("Stash reference copied"));
    QVERIFY(presenter.isShown());
    QTRY_VERIFY(!presenter.message());
    QVERIFY(!presenter.toast());
    // Removing the toast leaves the clipboard as it was.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("stash@{0}"));
}

QUORVANE_TEST_MAIN(TestAppToast)
#include "tst_apptoast.moc"
