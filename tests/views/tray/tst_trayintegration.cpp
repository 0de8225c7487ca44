// The tray icon and its popover on a real X server with a real tray host: the test starts its
// own Xvfb and trayer, so it runs on the xcb platform rather than offscreen.
#include "CaffeinateController.h"
#include "MenuBarPopover.h"
#include "MenuBarPopoverPlacement.h"
#include "common/TestHome.h"
#include "common/VirtualDisplay.h"
#include "services/runners/RunnerMonitor.h"
#include "services/scanning/RepositoryScanner.h"
#include "views/tray/MenuBarController.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Shared by main and the outside-click test: the child process is this same executable started
// with this option plus one geometry argument, so both sides must use exactly this spelling.
const char kClickTargetOption[] = "--click-target";

// A plain window that counts the presses it gets.
class ClickTarget : public QWidget
{
public:
    // presses is read directly when the window lives in the test process; onPress is how the child
    // process reports each press over stdout instead.
    int presses = 0;
    std::function<void()> onPress;

protected:
    // Accepting keeps the press from going further; onPress runs after the count, so a report
    // always reflects an already updated counter.
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        event->accept();
        if (onPress)
            onPress();
    }
};

// The other application of the outside-click test: this executable started again with
// "--click-target x,y,w,h"; it shows a ClickTarget there, says "ready" once it is on screen and
// "press" for each press.
int runClickTarget(int argc, char **argv, const QString &geometry)
{
    QApplication app(argc, argv);
    // A malformed geometry exits with 2 and a window that never gets exposed exits with 3; the
    // parent only watches stdout for "ready", so either case shows up there as a timeout.
    // Non-numeric parts turn into 0 through toInt rather than failing.
    const QStringList parts = geometry.split(QLatin1Char(','));
    if (parts.size() != 4)
        return 2;
    ClickTarget target;
    target.setWindowTitle(QStringLiteral("click target"));
    target.setGeometry(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt(), parts.at(3).toInt());
    target.onPress = [] {
        // The flush is needed because stdout to a pipe is block-buffered; without it the parent
        // would not see "press" until the child exits.
        std::fputs("press\n", stdout);
        std::fflush(stdout);
    };
    target.show();
    if (!QTest::qWaitForWindowExposed(&target))
        return 3;
    // "ready" is printed only after exposure, so the parent never clicks before the window can
    // receive the press.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return QApplication::exec();
}

// Fails every launch, with a reason in the tool's own words that looks like markup.
class IdleAwakeLauncher final : public CaffeinateLaunching
{
public:
    // Both arguments are ignored and no process is returned, so every start fails with this
    // reason. The tag and the entity give the balloon test a way to tell plain text from rendered
    // or escaped markup.
    CaffeinateLaunchResult start(const QStringList &, std::optional<qint32>) override
    {
        return { nullptr, QStringLiteral("not in tests: <h1 style=\"x\">Denied</h1> &amp; <b>gone</b>") };
    }
};

// The text of the message label of the tray's shown balloon, if one is shown.
std::optional<QString> shownBalloonMessage()
{
    // Tray balloons are found by class name among the visible top-level widgets. Only a label
    // whose text contains "awake" counts, so the failure text must contain that word. A label in
    // any format other than plain text gets a "(rich) " prefix, so a comparison with the raw
    // failure text fails.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->inherits("QBalloonTip"))
            continue;
        for (const QLabel *label : window->findChildren<QLabel *>()) {
            if (label->text().contains(QStringLiteral("awake")))
                return label->textFormat() == Qt::PlainText ? label->text()
                                                            : QStringLiteral("(rich) ") + label->text();
        }
    }
    return std::nullopt;
}

} // namespace

class TestTrayIntegration : public QObject
{
    Q_OBJECT

public:
    // display is the X display name given to trayer and xdotool; a non-empty unavailable makes
    // initTestCase skip the whole run with that text as the reason.
    TestTrayIntegration(QString display, QString unavailable)
        : m_display(std::move(display))
        , m_unavailable(std::move(unavailable))
    { }

private:
    QString m_display;
    QString m_unavailable;
    QString m_xdotool;
    // One tray host serves every test function: it is started in initTestCase and stopped in
    // cleanupTestCase.
    QProcess m_trayer;
    // The controller is built over the scanner, runners and awake controller, so cleanupTestCase
    // resets these members in reverse order.
    std::unique_ptr<RepositoryScanner> m_scanner;
    std::unique_ptr<RunnerMonitor> m_runners;
    std::unique_ptr<CaffeinateController> m_awake;
    std::unique_ptr<MenuBarController> m_controller;

    // DISPLAY is forced to the test's server for every call. The result is true only for a normal
    // exit with code 0 within 5 s, so a hung xdotool counts as a failure.
    bool xdotool(const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        process.setProcessEnvironment(environment);
        process.start(m_xdotool, arguments);
        return process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }

    // Moves the real pointer and presses button 1, so the events pass through the X server as a
    // user's click would.
    bool clickAt(const QPoint &point)
    {
        return xdotool({ QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                         QStringLiteral("click"), QStringLiteral("1") });
    }

    QRect iconGeometry() const { return m_controller->trayIcon()->geometry(); }
    MenuBarPopover *popover() const { return m_controller->popover(); }

    // Fails if xdotool fails or the popover is not shown within 5 s. The callers assume the
    // previous test left the popover closed.
    bool openWithAClick()
    {
        return clickAt(iconGeometry().center())
            && QTest::qWaitFor([this] { return popover()->isShown(); }, 5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The skips come before anything is started, so a skipped run leaves no trayer process
        // behind.
        if (!m_unavailable.isEmpty())
            QSKIP(qPrintable(m_unavailable));
        const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
        if (trayer.isEmpty())
            QSKIP("trayer is not installed");
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (m_xdotool.isEmpty())
            QSKIP("xdotool is not installed");

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        m_trayer.setProcessEnvironment(environment);
        m_trayer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // PR_SET_PDEATHSIG kills trayer if the test process dies without reaching cleanupTestCase.
        m_trayer.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        // The panel sits on the top edge, aligned right, 24 px high. trayIconAppearsInTheTray
        // relies on this: the icon must land in the right half of the screen with its bottom above
        // 40.
        m_trayer.start(trayer,
                       { QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                         QStringLiteral("right"), QStringLiteral("--height"), QStringLiteral("24"),
                         QStringLiteral("--widthtype"), QStringLiteral("request"),
                         QStringLiteral("--transparent"), QStringLiteral("false") });
        QVERIFY(m_trayer.waitForStarted(5000));
        // Waits up to 10 s for trayer to be seen as a tray host before any icon is installed.
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);

        AppConfiguration configuration;
        // The resolver returns no repository for any path and GitHub scans are skipped, so the
        // scanner has nothing to show. Persisting its configuration is turned off.
        m_scanner = std::make_unique<RepositoryScanner>(
            configuration, false, [](const QString &) { return std::optional<GitRepository>(); },
            [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 0.2, 0,
            RepositoryScanner::Timing());
        m_scanner->setPersistsConfiguration(false);
        RepositoryScanner *scanner = m_scanner.get();
        // The lambda holds a raw pointer to the scanner, which stays valid because cleanupTestCase
        // resets m_runners before m_scanner.
        m_runners = std::make_unique<RunnerMonitor>([scanner] { return scanner->configuration(); });
        // IdleAwakeLauncher makes every keep-awake start fail, which the balloon test uses.
        m_awake = std::make_unique<CaffeinateController>(std::make_shared<IdleAwakeLauncher>(), std::nullopt);
        m_controller = std::make_unique<MenuBarController>(
            m_scanner.get(), m_runners.get(), m_awake.get(),
            [](QWidget *parent) { return new QWidget(parent); }, [] {});
    }

    void cleanupTestCase()
    {
        m_controller.reset();
        m_awake.reset();
        m_runners.reset();
        m_scanner.reset();
        // terminate is tried first, and kill only if trayer has not exited within 3 s.
        if (m_trayer.state() != QProcess::NotRunning) {
            m_trayer.terminate();
            if (!m_trayer.waitForFinished(3000)) {
                m_trayer.kill();
                m_trayer.waitForFinished(3000);
            }
        }
    }

    void trayIconAppearsInTheTray()
    {
        // Test functions run in declaration order, so every later test relies on the icon
        // installed and docked here.
        m_controller->install();
        // Docked in the panel at the top right (before that, the icon's window sits at 0,0).
        QScreen *screen = QGuiApplication::primaryScreen();
        // Before docking the icon's window sits at 0,0, so a left edge past the screen's
        // horizontal center means it is in the right-aligned panel.
        QTRY_VERIFY_WITH_TIMEOUT(
            !iconGeometry().isEmpty() && iconGeometry().left() > screen->geometry().center().x(), 10000);
        QVERIFY(screen->geometry().contains(iconGeometry()));
        QVERIFY(iconGeometry().bottom() < 40);
    }

    void clickOpensThePopupAtTheIcon()
    {
        QVERIFY(openWithAClick());
        const QRect icon = iconGeometry();
        const QRect frame = popover()->frameGeometry();
        QScreen *screen = QGuiApplication::primaryScreen();
        // The size comes from preferredPopoverSize of the available geometry, and the position
        // from the placement helper for a popover below the icon.
        QCOMPARE(frame.size(), MenuBarController::preferredPopoverSize(screen->availableGeometry()));
        QCOMPARE(frame.topLeft(),
                 MenuBarPopoverPlacement::topLeft(icon, frame.size(), screen->availableGeometry(),
                                                  Qt::BottomEdge));
        // QRect::bottom is inclusive, hence the +1: with the icon's bottom at 23 and a gap g, the
        // frame's top is 24 + g.
        QCOMPARE(frame.top(), icon.bottom() + 1 + MenuBarPopoverPlacement::gap);
        QVERIFY(frame.left() <= icon.center().x() && icon.center().x() <= frame.right());
    }

    void escapeClosesIt()
    {
        // Relies on clickOpensThePopupAtTheIcon having left the popover shown.
        QVERIFY(popover()->isShown());
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("Escape") }));
        QTRY_VERIFY_WITH_TIMEOUT(!popover()->isShown(), 5000);
    }

    void outsideClickClosesIt()
    {
        QVERIFY(openWithAClick());
        const QRect frame = popover()->frameGeometry();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // A spot of the desktop away from both the popup and the tray.
        const QPoint outside(frame.left() > 10 ? frame.left() / 2 : screen.left() + 5, screen.bottom() - 5);
        QVERIFY(!frame.contains(outside));
        QVERIFY(clickAt(outside));
        QTRY_VERIFY_WITH_TIMEOUT(!popover()->isShown(), 5000);
    }

    void outsideClickReachesTheWindowThere_data()
    {
        QTest::addColumn<bool>("otherApplication");
        QTest::newRow("window of this application") << false;
        QTest::newRow("window of another application") << true;
    }

    void outsideClickReachesTheWindowThere()
    {
        QFETCH(bool, otherApplication);
        // Below the popover, which leaves a strip at the bottom of the screen.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // A 300×12 strip at the left whose bottom row is screen.bottom() - 2 (top at bottom - 13,
        // plus 12 rows, minus 1), below where the popover can reach.
        const QRect target(screen.left(), screen.bottom() - 13, 300, 12);

        ClickTarget own;
        QProcess other;
        QByteArray said;
        // The child inherits the DISPLAY and xcb settings that main put in the environment, and
        // PR_SET_PDEATHSIG kills it if the test dies.
        other.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (otherApplication) {
            other.start(QCoreApplication::applicationFilePath(),
                        { QString::fromLatin1(kClickTargetOption),
                          QStringLiteral("%1,%2,%3,%4")
                              .arg(target.x())
                              .arg(target.y())
                              .arg(target.width())
                              .arg(target.height()) });
            QVERIFY(other.waitForStarted(5000));
            // Output may arrive in pieces, so it is gathered in said. The same buffer is later
            // searched for "press", so the count covers everything the child wrote.
            QTRY_VERIFY_WITH_TIMEOUT((said += other.readAll()).contains("ready"), 10000);
        } else {
            own.setGeometry(target);
            own.show();
            QVERIFY(QTest::qWaitForWindowExposed(&own));
        }

        QVERIFY(openWithAClick());
        // The click must land on the target, not on the popover, for the test to mean anything.
        QVERIFY(!popover()->frameGeometry().intersects(target));
        QVERIFY(clickAt(target.center()));
        QTRY_VERIFY_WITH_TIMEOUT(!popover()->isShown(), 5000);
        // The very click that closed the popover got there.
        if (otherApplication) {
            QTRY_VERIFY_WITH_TIMEOUT((said += other.readAll()).contains("press"), 5000);
            // Exactly one press: the click that closed the popover was delivered once, neither
            // swallowed nor repeated.
            QCOMPARE(said.count("press"), 1);
            // The child runs its event loop until killed, so it is stopped here.
            other.kill();
            other.waitForFinished(5000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(own.presses, 1, 5000);
        }
    }

    void clickOnTheIconWhileShownClosesIt()
    {
        QVERIFY(openWithAClick());
        QVERIFY(clickAt(iconGeometry().center()));
        QTRY_VERIFY_WITH_TIMEOUT(!popover()->isShown(), 5000);
        // The same click must not open it again.
        QTest::qWait(300);
        QVERIFY(!popover()->isShown());
    }

    void rightClickOnTheIconWhileShownClosesItAndOpensTheMenu()
    {
        QVERIFY(openWithAClick());
        const QPoint icon = iconGeometry().center();
        // Button 3 is the right click.
        QVERIFY(xdotool({ QStringLiteral("mousemove"), QString::number(icon.x()), QString::number(icon.y()),
                          QStringLiteral("click"), QStringLiteral("3") }));
        QTRY_VERIFY_WITH_TIMEOUT(!popover()->isShown(), 5000);
        // The same click opens the menu; no second one is needed.
        QTRY_VERIFY_WITH_TIMEOUT(m_controller->contextMenu()->isVisible(), 5000);
        // Escape closes the menu, so no menu stays open after this test.
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("Escape") }));
        QTRY_VERIFY_WITH_TIMEOUT(!m_controller->contextMenu()->isVisible(), 5000);
    }

    // Without a notification service the tray shows the message itself: the failure's reason
    // reads as the tool wrote it, not as markup or escaped markup.
    void keepAwakeFailureBalloonShowsThePlainText()
    {
        // start fails at once through IdleAwakeLauncher, so isFailed can be checked right away.
        m_awake->start();
        QVERIFY(m_awake->isFailed());
        QTRY_VERIFY_WITH_TIMEOUT(shownBalloonMessage().has_value(), 5000);
        // Equal only if the label is plain text with the exact failure text; a rich label carries
        // the "(rich) " prefix.
        QCOMPARE(*shownBalloonMessage(), m_awake->failureText());
    }
};

int main(int argc, char **argv)
{
    // Child mode is checked first, so the click-target process sets up no display of its own and
    // uses the one it inherits.
    if (argc == 3 && qstrcmp(argv[1], kClickTargetOption) == 0)
        return runClickTarget(argc, argv, QString::fromLocal8Bit(argv[2]));

    // libxkbcommon-x11, which the xcb platform loads, hands strndup() atom names without a
    // terminating zero; strict string checks report that, so this test runs without them.
    const QByteArray sanitizerOptions = qgetenv("ASAN_OPTIONS");
    // execv restarts this binary with the same argv under the relaxed options, which apply from
    // the start. It returns only on failure, hence the 1. The restarted process finds "=0" and
    // does not loop.
    if (sanitizerOptions.contains("strict_string_checks=1")) {
        QByteArray relaxed = sanitizerOptions;
        relaxed.replace("strict_string_checks=1", "strict_string_checks=0");
        qputenv("ASAN_OPTIONS", relaxed);
        execv("/proc/self/exe", argv);
        return 1;
    }

    TestHome home;
    VirtualDisplay display;
    QString unavailable;
    // If no display can be started, QApplication still gets a usable platform, and initTestCase
    // skips with the display's error.
    if (display.start()) {
        qputenv("DISPLAY", display.display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        // No session bus: the icon docks through the X tray protocol, and nothing is autolaunched.
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                QByteArray("unix:path=") + home.filePath(QStringLiteral("no-bus")).toLocal8Bit());
    } else {
        unavailable = display.errorString();
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        TestTrayIntegration test(display.display(), unavailable);
        QTEST_SET_MAIN_SOURCE_PATH
        result = QTest::qExec(&test, argc, argv);
    }
    display.stop();
    return result;
}

#include "tst_trayintegration.moc"
