/*
 * Tests the quit menu through its public functions: the item title for given names, the menu's
 * shape and shortcut, replacement on a second install, and that both the item and the keyboard
 * shortcut end the event loop. quitAction finds the sole item of the sole menu and returns null
 * for any other shape, so a wrong structure fails the test. Quitting can only be seen in a running
 * loop, so quitsWhileRunning starts QApplication::exec and schedules the step inside it.
 */
#include "AccessoryAppCommandMenu.h"
#include "common/TestHome.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

QAction *quitAction(QMenuBar *menuBar)
{
    const QList<QAction *> top = menuBar->actions();
    if (top.size() != 1 || !top.first()->menu())
        return nullptr;
    const QList<QAction *> items = top.first()->menu()->actions();
    return items.size() == 1 ? items.first() : nullptr;
}

// Runs the event loop, doing `step` once it runs; true when something quit the loop. A loop
// that nobody quits is ended by the watchdog, which reports false.
bool quitsWhileRunning(const std::function<void()> &step)
{
    // A zero-delay single shot fires only once exec is running, so the step acts in a live loop.
    QTimer::singleShot(0, qApp, step);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // The watchdog exits with 2 after 20 s. QCoreApplication::quit exits with 0, which is the
    // value the return compares against.
    QObject::connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(2); });
    watchdog.start(20000);
    return QApplication::exec() == 0;
}

} // namespace

class TestAppCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void itemTitle_data();
    void itemTitle();
    void menuHoldsOnlyQuit();
    void installReplacesTheMenu();
    void quitItemQuits();
    void shortcutQuitsFromAnyWindow();
};

void TestAppCommands::itemTitle_data()
{
    QTest::addColumn<std::optional<QString>>("name");
    QTest::addColumn<QString>("expected");
    // Rows without a usable name expect the test binary's own file name.
    const QString process = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QTest::newRow("name") << std::optional<QString>(QStringLiteral("Quorvane"))
                          << QStringLiteral("Quit Quorvane");
    QTest::newRow("padded") << std::optional<QString>(QStringLiteral(" \tQuorvane \n"))
                            << QStringLiteral("Quit Quorvane");
    // A name of only white space trims to empty, so it takes the same fallback as no name.
    QTest::newRow("blanks only") << std::optional<QString>(QStringLiteral("  \n "))
                                 << (QStringLiteral("Quit ") + process);
    QTest::newRow("no name") << std::optional<QString>() << (QStringLiteral("Quit ") + process);
    // The action text doubles the ampersand so it is not taken as a mnemonic.
    QTest::newRow("ampersand shown as written")
        << std::optional<QString>(QStringLiteral("R&D")) << QStringLiteral("Quit R&&D");
}

void TestAppCommands::itemTitle()
{
    QFETCH(std::optional<QString>, name);
    QFETCH(QString, expected);
    QAction *quit = quitAction(AccessoryAppCommandMenu::installQuitMenu(name));
    QVERIFY(quit);
    QCOMPARE(quit->text(), expected);
}

void TestAppCommands::menuHoldsOnlyQuit()
{
    QMenuBar *menuBar = AccessoryAppCommandMenu::installQuitMenu(QStringLiteral("Quorvane"));
    QCOMPARE(AccessoryAppCommandMenu::mainMenu(), menuBar);
    QCOMPARE(menuBar->actions().size(), 1);
    QVERIFY(menuBar->actions().first()->text().isEmpty());
    QAction *quit = quitAction(menuBar);
    QVERIFY(quit);
    // The expected list is built the same way as the install builds it. The test then also
    // requires the first shortcut to be Ctrl+Q.
    QList<QKeySequence> expected = QKeySequence::keyBindings(QKeySequence::Quit);
    if (expected.isEmpty())
        expected.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QCOMPARE(quit->shortcuts(), expected);
    QCOMPARE(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QCOMPARE(quit->shortcutContext(), Qt::ApplicationShortcut);
}

void TestAppCommands::installReplacesTheMenu()
{
    QPointer<QMenuBar> first = AccessoryAppCommandMenu::installQuitMenu(QStringLiteral("One"));
    QPointer<QAction> firstQuit = quitAction(first);
    QWidget window;
    // The window is shown after the first install, so the host's Show filter gives it the first
    // quit action.
    window.show();
    QVERIFY(window.actions().contains(firstQuit.data()));

    QMenuBar *second = AccessoryAppCommandMenu::installQuitMenu(QStringLiteral("Two"));
    // Both are QPointers, so null shows the second install deleted the first bar and its action.
    QVERIFY(!first);
    QVERIFY(!firstQuit);
    QCOMPARE(AccessoryAppCommandMenu::mainMenu(), second);
    // Windows already on screen get the new command.
    QCOMPARE(window.actions(), QList<QAction *> { quitAction(second) });
}

void TestAppCommands::quitItemQuits()
{
    QAction *quit = quitAction(AccessoryAppCommandMenu::installQuitMenu(QStringLiteral("Quorvane")));
    QVERIFY(quit);
    QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
    // aboutToQuit fires once per quit, so a single emission shows that the triggered action
    // reached QCoreApplication::quit.
    QVERIFY(quitsWhileRunning([quit] { quit->trigger(); }));
    QCOMPARE(aboutToQuit.size(), 1);
}

void TestAppCommands::shortcutQuitsFromAnyWindow()
{
    AccessoryAppCommandMenu::installQuitMenu(QStringLiteral("Quorvane"));
    // A window shown after the install, with a focused child, as the settings window would be.
    QWidget window;
    auto *field = new QWidget(&window);
    field->setFocusPolicy(Qt::StrongFocus);
    window.resize(200, 100);
    window.show();
    // The application shortcut fires only for key events reaching an active window of the
    // application, hence the wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();

    // The loop ends only if Ctrl+Q on the focused child reaches the quit action added to this
    // window.
    QVERIFY(quitsWhileRunning([field] { QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier); }));
}

QUORVANE_TEST_MAIN(TestAppCommands)
#include "tst_app_commands.moc"
