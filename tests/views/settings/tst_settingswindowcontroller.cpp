/*
 * Tests SettingsWindowController against three offscreen screens that are set up before the
 * application starts. Each test builds a controller over one idle scanner and calls show(). It
 * then checks the window the controller creates on demand: its size, centring, flags and hosted
 * view, reuse on a second show, release on close, a frame kept in QSettings across openings and
 * controllers, and placement on the active window's screen. init() clears QSettings before each
 * test, so a frame saved by one test never moves the window of the next.
 */
#include "SettingsWindow.h"
#include "common/OffscreenScreen.h"
#include "common/TestHome.h"
#include "services/scanning/RepositoryScanner.h"
#include "views/settings/SettingsView.h"
#include "views/settings/SettingsWindowController.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace {

// Room for the settings window and a frame chosen beside the centre on the primary screen; to
// its right a small screen and a 1280 × 720 laptop screen at 125 % (1024 × 576 logical pixels).
const bool largeScreen
    = (useOffscreenScreens({ QRect(0, 0, 1920, 1080), QRect(1920, 0, 1024, 600), QRect(2944, 0, 1024, 576) }),
       true);

// An empty configuration, a repository scan that finds nothing and a GitHub scan that is always
// skipped give the settings view a scanner with no repository work behind it.
std::unique_ptr<RepositoryScanner> idleScanner()
{
    return std::make_unique<RepositoryScanner>(
        AppConfiguration(), false, [](const QString &) { return std::optional<GitRepository>(); },
        [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 5.0, 300.0,
        RepositoryScanner::Timing());
}

// Only visible top-level SettingsWindow widgets count, so a closed window still waiting for
// deletion is left out.
int settingsWindowCount()
{
    int count = 0;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        count += qobject_cast<SettingsWindow *>(window) && window->isVisible() ? 1 : 0;
    return count;
}

} // namespace

class TestSettingsWindowController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void firstOpeningIsCentred();
    void showTwiceKeepsOneWindowAndBringsItForward();
    void contentNeverSmallerThanItsMinimum();
    void closeForgetsTheWindow();
    void frameIsKeptAcrossOpeningsAndControllers();
    void opensInsideTheScreenOfTheActiveWindow_data();
    void opensInsideTheScreenOfTheActiveWindow();

private:
    // Created once in initTestCase and shared by every test; each controller only borrows it,
    // which is why the view's scanner() is compared against it.
    std::unique_ptr<RepositoryScanner> m_scanner;
};

void TestSettingsWindowController::initTestCase()
{
    QVERIFY(largeScreen);
    // The size and centring checks assume the whole window fits on this 1920 × 1080 primary
    // screen.
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080));
    // These names select the QSettings store, so the frames saved here go to a store of the tests'
    // own.
    QCoreApplication::setOrganizationName(QStringLiteral("QuorvaneTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_settingswindowcontroller"));
    m_scanner = idleScanner();
}

void TestSettingsWindowController::init()
{
    // Removes the frame that frameIsKeptAcrossOpeningsAndControllers saves, so each test's first
    // opening starts without one.
    QSettings().clear();
}

void TestSettingsWindowController::firstOpeningIsCentred()
{
    SettingsWindowController controller(m_scanner.get(), nullptr);
    QVERIFY(!controller.window());
    controller.show();
    SettingsWindow *window = controller.window();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));

    QCOMPARE(window->windowTitle(), QStringLiteral("Settings"));
    QCOMPARE(window->size(), QSize(920, 620));
    QCOMPARE(window->frameAutosaveName(), QStringLiteral("QuorvaneSettingsWindow"));
    // Centring has a tolerance: the x and y distances between the window's centre and the
    // available area's centre must add up to at most 10 pixels.
    const QPoint offCentre = window->geometry().center() - window->screen()->availableGeometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 10,
             qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMaximizeButtonHint));

    SettingsView *view = controller.settingsView();
    QVERIFY(view);
    QCOMPARE(window->contentView(), view);
    QCOMPARE(view->scanner(), m_scanner.get());
    QCOMPARE(view->runnerMonitor(), nullptr);
    // The minimum sits on the content, not on the window.
    QCOMPARE(view->minimumSize(), QSize(840, 560));
}

void TestSettingsWindowController::showTwiceKeepsOneWindowAndBringsItForward()
{
    SettingsWindowController controller(m_scanner.get(), nullptr);
    controller.show();
    // A QPointer turns null if its object is deleted, so the later comparisons also show that
    // neither object was recreated.
    QPointer<SettingsWindow> window = controller.window();
    QPointer<SettingsView> view = controller.settingsView();
    QVERIFY(QTest::qWaitForWindowActive(window));

    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!window->isActiveWindow());

    controller.show();
    QCOMPARE(controller.window(), window.data());
    QCOMPARE(controller.settingsView(), view.data());
    QCOMPARE(settingsWindowCount(), 1);
    QVERIFY(QTest::qWaitForWindowActive(window));

    // Also when minimised in the meantime.
    window->showMinimized();
    controller.show();
    QVERIFY(!window->isMinimized());
    QCOMPARE(controller.window(), window.data());
}

void TestSettingsWindowController::contentNeverSmallerThanItsMinimum()
{
    SettingsWindowController controller(m_scanner.get(), nullptr);
    controller.show();
    SettingsWindow *window = controller.window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The request is smaller than the content's minimum, so the window settles at 840 × 560. QTRY
    // waits until the window system has changed the size.
    window->resize(400, 300);
    QTRY_VERIFY(window->size() != QSize(920, 620));
    QCOMPARE(window->size(), QSize(840, 560));
    QCOMPARE(controller.settingsView()->size(), QSize(840, 560));
}

void TestSettingsWindowController::closeForgetsTheWindow()
{
    SettingsWindowController controller(m_scanner.get(), nullptr);
    controller.show();
    QPointer<SettingsWindow> first = controller.window();
    QPointer<SettingsView> firstView = controller.settingsView();
    QVERIFY(QTest::qWaitForWindowExposed(first));

    QVERIFY(first->close());
    // The controller drops the window as soon as it closes. Deletion is deferred, so
    // sendPostedEvents runs it before the QPointers are checked for null.
    QVERIFY(!controller.window());
    QVERIFY(!controller.settingsView());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QVERIFY(!firstView);

    controller.show();
    QVERIFY(controller.window());
    QVERIFY(controller.settingsView());
    QCOMPARE(settingsWindowCount(), 1);
    QVERIFY(QTest::qWaitForWindowActive(controller.window()));
}

void TestSettingsWindowController::frameIsKeptAcrossOpeningsAndControllers()
{
    const QRect chosen(150, 120, 1000, 700);
    {
        SettingsWindowController controller(m_scanner.get(), nullptr);
        controller.show();
        QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
        // setGeometry sets the client area, not the outer frame, and QTRY waits until it has been
        // applied.
        controller.window()->setGeometry(chosen);
        QTRY_COMPARE(controller.window()->geometry(), chosen);
        QVERIFY(controller.window()->close());

        controller.show();
        // The saved frame is applied when the window is created, before it is exposed, and it is
        // unchanged once the window is exposed.
        QCOMPARE(controller.window()->geometry(), chosen);
        QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
        QCOMPARE(controller.window()->geometry(), chosen);

        // Moving an open window is kept too, without closing it.
        controller.window()->move(chosen.topLeft() + QPoint(40, 30));
        QTRY_COMPARE(controller.window()->pos(), chosen.topLeft() + QPoint(40, 30));
    }
    // The frame is stored under the window's autosave name, prefixed with WindowFrames.
    QVERIFY(QSettings().contains(QStringLiteral("WindowFrames/QuorvaneSettingsWindow")));

    // A later launch: a new controller finds the frame where it was left.
    SettingsWindowController controller(m_scanner.get(), nullptr);
    controller.show();
    QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
    QCOMPARE(controller.window()->size(), chosen.size());
    QCOMPARE(controller.window()->pos(), chosen.topLeft() + QPoint(40, 30));
}

void TestSettingsWindowController::opensInsideTheScreenOfTheActiveWindow_data()
{
    QTest::addColumn<int>("screenIndex");
    QTest::addColumn<bool>("fitsWhole");
    QTest::newRow("large primary screen") << 0 << true;
    QTest::newRow("1024 x 600") << 1 << false;
    QTest::newRow("1280 x 720 at 125 %") << 2 << false;
}

void TestSettingsWindowController::opensInsideTheScreenOfTheActiveWindow()
{
    QFETCH(int, screenIndex);
    QFETCH(bool, fitsWhole);
    QCOMPARE(QGuiApplication::screens().size(), 3);
    QScreen *screen = QGuiApplication::screens().at(screenIndex);
    const QRect available = screen->availableGeometry();

    // The window the user opens the settings from.
    QWidget main;
    main.setScreen(screen);
    main.setGeometry(QRect(available.topLeft() + QPoint(20, 20), QSize(300, 200)));
    main.show();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QCOMPARE(main.screen(), screen);

    SettingsWindowController controller(m_scanner.get(), nullptr);
    controller.show();
    SettingsWindow *window = controller.window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The window opens on the active window's screen rather than on the primary one.
    QCOMPARE(window->screen(), screen);
    const QRect frame = window->frameGeometry();
    QVERIFY2(available.contains(frame),
             qPrintable(QStringLiteral("%1,%2 %3x%4 outside %5x%6")
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(available.width())
                            .arg(available.height())));
    // As large as the screen leaves room for, frame included.
    const QSize room = available.size() - (frame.size() - window->size());
    // room is the available size minus the frame margins (frame size minus client size). boundedTo
    // takes the smaller value of each dimension on its own, so a screen that is short only in
    // height cuts only the height. fitsWhole holds only where neither dimension is cut.
    const QSize size = SettingsWindowController::contentSize.boundedTo(room);
    QCOMPARE(size == SettingsWindowController::contentSize, fitsWhole);
    QCOMPARE(window->size(), size);
    // Below the minimum the content takes the window's size and its panes scroll.
    SettingsView *view = controller.settingsView();
    // The view takes the window's client size even below its minimum, so the content never reaches
    // past the screen. QTRY waits for the layout to catch up.
    QTRY_COMPARE(view->size(), size);
    QPushButton *done = view->doneButton();
    // The Done button's whole global rectangle must lie inside the available area.
    QVERIFY(available.contains(QRect(done->mapToGlobal(QPoint(0, 0)), done->size())));
}

QUORVANE_TEST_MAIN(TestSettingsWindowController)
#include "tst_settingswindowcontroller.moc"
