/*
 * Drives MenuBarPopover through MenuBarPopoverController::toggle, and checks the placement math
 * and the close sessions that MenuBarPopoverCloseMonitor::shared() keeps while a popover is shown.
 * init gives each test a new popover. cleanup destroys it and waits for the shared session count
 * to reach zero, so a test that leaks a session fails. The toggle helper anchors to m_button and
 * builds fresh Recorder content on each opening. The tests then close the popover by a second
 * toggle, Escape, an outside or icon press, deactivation or destruction.
 */
#include "MenuBarPopover.h"
#include "MenuBarPopoverCloseMonitor.h"
#include "MenuBarPopoverController.h"
#include "MenuBarPopoverPlacement.h"
#include "common/TestHome.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>

namespace {

// Counts what reaches it, so a test can tell whether an event went on or was swallowed.
class Recorder : public QWidget
{
public:
    using QWidget::QWidget;
    int presses = 0;
    int escapes = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        event->accept();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            ++escapes;
        event->accept();
    }
};

} // namespace

class TestMenuBarPopover : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MenuBarPopover> m_popover;
    QPointer<Recorder> m_content;
    int m_willShow = 0;
    QRect m_button;

    // Returns what the controller returns, and the tests read true as now shown and false as now
    // closing. The last lambda runs only on an opening: toggleShowsAtTheAnchorThenCloses checks
    // that m_willShow stays 1 across a closing toggle.
    bool toggle()
    {
        return MenuBarPopoverController::toggle(
            m_popover.get(), [this] { return m_button; }, Qt::BottomEdge,
            [this] {
                ++m_willShow;
                // A parentless Recorder handed to the popover. eachOpeningGetsFreshContent expects
                // the previous one to be destroyed, which its QPointer shows as null.
                m_content = new Recorder;
                m_content->setFocusPolicy(Qt::StrongFocus);
                m_popover->setContent(m_content);
                m_popover->setContentSize(QSize(300, 200));
            });
    }

    void waitUntilClosed()
    {
        // The close and the end of the monitor session may finish on later event-loop passes, so
        // both are polled rather than checked once.
        QTRY_VERIFY(!m_popover->isShown());
        QTRY_VERIFY(!MenuBarPopoverCloseMonitor::shared().hasSession(m_popover.get()));
    }

private Q_SLOTS:
    void init()
    {
        m_popover = std::make_unique<MenuBarPopover>();
        m_willShow = 0;
        m_button = QRect(400, 0, 24, 24);
    }

    void cleanup()
    {
        m_popover.reset();
        QTRY_COMPARE(MenuBarPopoverCloseMonitor::shared().sessionCount(), 0);
    }

    void placement_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<int>("edge");
        QTest::addColumn<QPoint>("expected");

        // Bottom-edge rows expect a 4-pixel gap below the anchor and horizontal centring. For this
        // row, the centre 500 + 12 = 512 less half of 200 gives x 412, and 0 + 24 + 4 gives y 28.
        const QRect hd(0, 24, 1920, 1056);
        QTest::newRow("below a top panel, centred")
            << QRect(500, 0, 24, 24) << QSize(200, 100) << hd << int(Qt::BottomEdge) << QPoint(412, 28);
        // Centred on 1910, the popover would span 1710 to 2110, so it is pushed back until its
        // right edge meets 1920: 1920 - 400 = 1520.
        QTest::newRow("pushed in from the right edge")
            << QRect(1900, 0, 20, 24) << QSize(400, 100) << hd << int(Qt::BottomEdge) << QPoint(1520, 28);
        QTest::newRow("pushed in from the left edge")
            << QRect(0, 0, 20, 24) << QSize(400, 100) << hd << int(Qt::BottomEdge) << QPoint(0, 28);
        // Below the anchor there is no room, so it goes above: 1056 - 300 - 4 = 752, and x is
        // pushed in to 1520.
        QTest::newRow("above a bottom panel")
            << QRect(1800, 1056, 24, 24) << QSize(400, 300) << QRect(0, 0, 1920, 1056) << int(Qt::BottomEdge)
            << QPoint(1520, 752);
        QTest::newRow("top edge preferred and room")
            << QRect(500, 500, 24, 24) << QSize(200, 100) << QRect(0, 0, 1920, 1080) << int(Qt::TopEdge)
            << QPoint(412, 396);
        // Above, it would start at 0 - 100 - 4 = -104, outside an area that begins at 24, so it
        // falls back below to y 28.
        QTest::newRow("top edge preferred, no room")
            << QRect(500, 0, 24, 24) << QSize(200, 100) << hd << int(Qt::TopEdge) << QPoint(412, 28);
        QTest::newRow("larger than the screen")
            << QRect(100, 0, 24, 24) << QSize(760, 560) << QRect(0, 0, 700, 500) << int(Qt::BottomEdge)
            << QPoint(0, 0);
        // Centred on 3012, it would end at 3212, past the second screen's right edge at 3200, so
        // it moves to 2800.
        QTest::newRow("second screen")
            << QRect(3000, 0, 24, 24) << QSize(400, 300) << QRect(1920, 0, 1280, 1024) << int(Qt::BottomEdge)
            << QPoint(2800, 28);
        // The anchor's centre is 300.5, and 300.5 - 100 gives 200 rather than 201; y is 401 + 4 =
        // 405.
        QTest::newRow("odd centring goes left")
            << QRect(300, 400, 1, 1) << QSize(200, 100) << QRect(0, 0, 1920, 1080) << int(Qt::BottomEdge)
            << QPoint(200, 405);
    }

    void placement()
    {
        QFETCH(QRect, anchor);
        QFETCH(QSize, size);
        QFETCH(QRect, available);
        QFETCH(int, edge);
        QFETCH(QPoint, expected);
        QCOMPARE(MenuBarPopoverPlacement::topLeft(anchor, size, available, Qt::Edge(edge)), expected);
    }

    void emptyAnchorMeansTheCursor()
    {
        // An empty anchor becomes a 1×1 rect at the cursor; a non-empty one is kept as given.
        QCOMPARE(MenuBarPopoverPlacement::effectiveAnchor(QRect(), QPoint(300, 400)), QRect(300, 400, 1, 1));
        QCOMPARE(MenuBarPopoverPlacement::effectiveAnchor(QRect(5, 6, 7, 8), QPoint(300, 400)),
                 QRect(5, 6, 7, 8));
    }

    void toggleShowsAtTheAnchorThenCloses()
    {
        QVERIFY(toggle());
        QCOMPARE(m_willShow, 1);
        QVERIFY(m_popover->isShown());
        QCOMPARE(m_popover->size(), QSize(300, 200));
        QScreen *screen = QGuiApplication::primaryScreen();
        // The expected position comes from topLeft with its default edge, for the button on the
        // primary screen's available geometry.
        QCOMPARE(m_popover->pos(),
                 MenuBarPopoverPlacement::topLeft(m_button, QSize(300, 200), screen->availableGeometry()));
        QVERIFY(MenuBarPopoverCloseMonitor::shared().hasSession(m_popover.get()));

        QVERIFY(!toggle());
        QCOMPARE(m_willShow, 1);
        waitUntilClosed();
    }

    void eachOpeningGetsFreshContent()
    {
        QVERIFY(toggle());
        QPointer<Recorder> first = m_content;
        QVERIFY(!toggle());
        QVERIFY(toggle());
        QVERIFY(m_content != first);
        QTRY_VERIFY(first.isNull());
        QCOMPARE(m_popover->content(), m_content.data());
        m_popover->performClose();
        waitUntilClosed();
    }

    void escapeClosesAndGoesNoFurther()
    {
        QVERIFY(toggle());
        m_content->setFocus();
        QTest::keyClick(m_content, Qt::Key_Escape);
        QVERIFY(!m_popover->isShown());
        // Zero: the popover consumed Escape before the focused content saw it.
        QCOMPARE(m_content->escapes, 0);
        waitUntilClosed();

        // Once closed, Escape is nobody's business but the focused widget's.
        QTest::keyClick(m_content, Qt::Key_Escape);
        QCOMPARE(m_content->escapes, 1);
    }

    void otherKeysReachTheContent()
    {
        QVERIFY(toggle());
        auto *edit = new QLineEdit(m_content);
        edit->show();
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("abc"));
        QCOMPARE(edit->text(), QStringLiteral("abc"));
        QVERIFY(m_popover->isShown());
        m_popover->performClose();
        waitUntilClosed();
    }

    void clickInsideKeepsItOpen()
    {
        QVERIFY(toggle());
        QTest::mouseClick(m_content, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(m_popover->isShown());
        QCOMPARE(m_content->presses, 1);
        m_popover->performClose();
        waitUntilClosed();
    }

    void outsideClickCloses_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("left") << int(Qt::LeftButton);
        QTest::newRow("right") << int(Qt::RightButton);
    }

    void outsideClickCloses()
    {
        QFETCH(int, button);
        Recorder other;
        other.setGeometry(20, 400, 200, 100);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));

        QVERIFY(toggle());
        // The click must land outside the popover for this test to mean anything.
        QVERIFY(!m_popover->frameGeometry().intersects(other.frameGeometry()));
        QTest::mouseClick(&other, Qt::MouseButton(button), {}, QPoint(10, 10));
        QVERIFY(!m_popover->isShown());
        // The click still reaches the window it was meant for.
        QTRY_COMPARE(other.presses, 1);
        waitUntilClosed();
    }

    // A left press would reopen the popover at once and goes no further; a right press opens the
    // icon's menu, so the icon gets it.
    void pressOnTheTrayIconCloses_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("presses");
        QTest::newRow("left, swallowed") << int(Qt::LeftButton) << 0;
        QTest::newRow("right, reaches the icon") << int(Qt::RightButton) << 1;
    }

    void pressOnTheTrayIconCloses()
    {
        QFETCH(int, button);
        QFETCH(int, presses);
        Recorder icon;
        icon.setGeometry(m_button);
        icon.show();
        QVERIFY(QTest::qWaitForWindowExposed(&icon));
        // The window manager may place the icon somewhere other than where it was asked, so the
        // anchor follows its real frame.
        m_button = icon.frameGeometry();

        QVERIFY(toggle());
        QTest::mouseClick(&icon, Qt::MouseButton(button), {}, QPoint(5, 5));
        QVERIFY(!m_popover->isShown());
        // A swallowed press cannot be polled for, so the test waits a fixed while for a press that
        // should not come.
        QTest::qWait(50);
        QCOMPARE(icon.presses, presses);
        waitUntilClosed();
    }

    void deactivationCloses()
    {
        QVERIFY(toggle());
        // Activation alone must not close the popover; only the switch to inactive does.
        QApplicationStateChangeEvent active(Qt::ApplicationActive);
        QCoreApplication::sendEvent(qApp, &active);
        QVERIFY(m_popover->isShown());
        QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
        QCoreApplication::sendEvent(qApp, &inactive);
        QVERIFY(!m_popover->isShown());
        waitUntilClosed();
    }

    void showingTwiceKeepsOneSession()
    {
        QVERIFY(toggle());
        // Installing again for an already shown popover must not add a second session.
        MenuBarPopoverCloseMonitor::shared().install(m_popover.get(), [this] { return m_button; });
        QCOMPARE(MenuBarPopoverCloseMonitor::shared().sessionCount(), 1);
        QTest::keyClick(m_content, Qt::Key_Escape);
        waitUntilClosed();
        QCOMPARE(MenuBarPopoverCloseMonitor::shared().sessionCount(), 0);
    }

    void destroyingAShownPopoverEndsItsSession()
    {
        QVERIFY(toggle());
        m_popover.reset();
        // Compared at once, not polled: the session must end during the popover's destruction.
        QCOMPARE(MenuBarPopoverCloseMonitor::shared().sessionCount(), 0);
    }

    void backdropOpacityIsClamped()
    {
        m_popover->setBackdropOpacity(1.7);
        QCOMPARE(m_popover->backdropOpacity(), 1.0);
        m_popover->setBackdropOpacity(-1);
        QCOMPARE(m_popover->backdropOpacity(), 0.0);
    }
};

QUORVANE_TEST_MAIN(TestMenuBarPopover)
#include "tst_menubarpopover.moc"
