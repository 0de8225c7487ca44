/*
 * These are Qt Test cases for the settings window, its factory, and the two stores that keep a
 * window's size and position. init gives every test an empty standard QSettings and a fresh INI
 * file in a new temporary folder. This keeps frames or sizes stored by one test out of the next.
 * The window tests create real top-level windows and wait for exposure or activation, so they need
 * a display. The store tests drive the stores directly with fixed limits and compare exact
 * numbers.
 */
#include "SettingsWindow.h"
#include "SettingsWindowDelegate.h"
#include "SettingsWindowFactory.h"
#include "WindowPositionStore.h"
#include "WindowSizeStore.h"
#include "common/TestHome.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// This delegate records each window passed to windowWillClose, in call order, so a test can check
// which window reported closing and how often.
class RecordingDelegate : public SettingsWindowDelegate
{
public:
    void windowWillClose(SettingsWindow *window) override { closed.append(window); }
    QList<SettingsWindow *> closed;
};

// Every style bit is set here, which equals mask 15.
constexpr WindowStyleMask allStyles
    = WindowStyle::Titled | WindowStyle::Closable | WindowStyle::Miniaturizable | WindowStyle::Resizable;

} // namespace

class TestSettingsWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void windowFlags_data();
    void windowFlags();
    void makeWindowBuildsACentredWindow();
    void closingHidesKeepsAndReports();
    void keptFrameWinsOverCentring();
    void frameIsWrittenOnceTheMoveSettles();
    void fixedSizeWithoutResizable();
    void presentBringsAMinimisedWindowBack();

    void sizeStoreLoad_data();
    void sizeStoreLoad();
    void sizeStoreSaveClamps();
    void sizeStoreReadsNumbersFromFile();

    void positionStoreSavedValues_data();
    void positionStoreSavedValues();
    void positionStoreKeepsTopEdge();
    void positionStoreClamped_data();
    void positionStoreClamped();
    void positionStoreSave();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSettings> m_settings;
};

// These names decide where QSettings() keeps the standard store, so every QSettings() in init and
// in the tests refers to one test-only location.
void TestSettingsWindow::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("QuorvaneTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_settings_window"));
}

void TestSettingsWindow::init()
{
    // The standard store is cleared first because frame autosave and stores given null settings
    // write there.
    QSettings().clear();
    // Replacing m_dir destroys the previous QTemporaryDir, and with it the previous test's folder.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_settings
        = std::make_unique<QSettings>(m_dir->filePath(QStringLiteral("store.ini")), QSettings::IniFormat);
}

// In every row the window gets Window and CustomizeWindowHint. Mask 0 adds frameless, Titled adds
// the title and system menu, Closable adds the close button, and mask 15 adds minimize and
// maximize buttons on top of mask 3's flags.
void TestSettingsWindow::windowFlags_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("flags");
    const Qt::WindowFlags base = Qt::Window | Qt::CustomizeWindowHint;
    const Qt::WindowFlags titled = base | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    QTest::newRow("borderless") << 0 << int(base | Qt::FramelessWindowHint);
    QTest::newRow("titled") << 1 << int(titled);
    QTest::newRow("titled closable") << 3 << int(titled | Qt::WindowCloseButtonHint);
    QTest::newRow("all (15)") << 15
                              << int(titled | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                                     | Qt::WindowMaximizeButtonHint);
}

void TestSettingsWindow::windowFlags()
{
    QFETCH(int, mask);
    QFETCH(int, flags);
    QCOMPARE(int(SettingsWindowFactory::windowFlags(WindowStyleMask::fromInt(mask))), flags);
}

void TestSettingsWindow::makeWindowBuildsACentredWindow()
{
    RecordingDelegate delegate;
    auto *content = new QLabel(QStringLiteral("content"));
    // The window is made with no autosave name, so its position comes from centring alone.
    std::unique_ptr<SettingsWindow> window(SettingsWindowFactory::makeWindow(
        QSize(400, 300), QStringLiteral("Settings"), allStyles, content, QString(), &delegate));

    QCOMPARE(window->windowTitle(), QStringLiteral("Settings"));
    QCOMPARE(window->size(), QSize(400, 300));
    QCOMPARE(window->contentView(), content);
    QCOMPARE(content->window(), window.get());
    QCOMPARE(window->delegate(), &delegate);
    QVERIFY(window->frameAutosaveName().isEmpty());
    // The caller owns the window, so closing must only hide it; closingHidesKeepsAndReports
    // depends on that.
    QVERIFY(!window->testAttribute(Qt::WA_DeleteOnClose));

    const QRect available = window->screen()->availableGeometry();
    // Centres are compared using the same QRect rounding on both sides, instead of recomputing the
    // expected origin.
    QCOMPARE(QRect(window->pos(), QSize(400, 300)).center(), available.center());

    // Content deleted by someone else is forgotten, never deleted a second time.
    delete content;
    QCOMPARE(window->contentView(), nullptr);
    auto *next = new QLabel(QStringLiteral("next"));
    // Setting new content after the old content vanished must not touch the deleted object.
    window->setContentView(next);
    QCOMPARE(window->contentView(), next);
}

void TestSettingsWindow::closingHidesKeepsAndReports()
{
    RecordingDelegate delegate;
    // The QPointer would turn null if the window were deleted, and the unique_ptr separately owns
    // the window and frees it when the test ends.
    QPointer<SettingsWindow> window = SettingsWindowFactory::makeWindow(
        QSize(400, 300), QStringLiteral("Settings"), allStyles, nullptr, QString(), &delegate);
    std::unique_ptr<SettingsWindow> owner(window.data());
    SettingsWindowFactory::present(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));

    QVERIFY(window->close());
    // Closing reports to the delegate once, passing the closing window itself.
    QCOMPARE(delegate.closed, QList<SettingsWindow *> { window.data() });
    QVERIFY(!window->isVisible());
    // This flushes any pending deleteLater. The QPointer still being non-null proves that closing
    // did not schedule the window's deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window);

    // The same object can be presented again.
    SettingsWindowFactory::present(window);
    QVERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(window));
}

void TestSettingsWindow::keptFrameWinsOverCentring()
{
    const QString name = QStringLiteral("TestFrame");
    // The frame is chosen away from the centred position, so restoring it cannot pass by chance.
    const QRect chosen(60, 70, 420, 330);
    {
        std::unique_ptr<SettingsWindow> window(SettingsWindowFactory::makeWindow(
            QSize(400, 300), QStringLiteral("Settings"), allStyles, nullptr, name, nullptr));
        QCOMPARE(window->frameAutosaveName(), name);
        // Merely creating a window with a name writes no frame.
        QVERIFY(!QSettings().contains(SettingsWindow::frameSettingsKey(name)));
        SettingsWindowFactory::present(window.get());
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->setGeometry(chosen);
        // QTRY_COMPARE polls because the window system may apply the geometry asynchronously.
        QTRY_COMPARE(window->geometry(), chosen);
        QVERIFY(window->close());
    }
    // The frame must be in the standard store once the block has closed and destroyed the window.
    QVERIFY(QSettings().contains(SettingsWindow::frameSettingsKey(name)));

    std::unique_ptr<SettingsWindow> again(SettingsWindowFactory::makeWindow(
        QSize(400, 300), QStringLiteral("Settings"), allStyles, nullptr, name, nullptr));
    // A kept frame overrides both the requested 400×300 size and centring.
    QCOMPARE(again->geometry(), chosen);

    // Another name has no kept frame: centred.
    std::unique_ptr<SettingsWindow> other(SettingsWindowFactory::makeWindow(
        QSize(400, 300), QStringLiteral("Settings"), allStyles, nullptr, QStringLiteral("Other"), nullptr));
    // Frames are kept per name, so "Other" finds nothing and is centred.
    QCOMPARE(QRect(other->pos(), other->size()).center(), other->screen()->availableGeometry().center());
}

void TestSettingsWindow::frameIsWrittenOnceTheMoveSettles()
{
    const QString name = QStringLiteral("SettleFrame");
    const QString key = SettingsWindow::frameSettingsKey(name);
    const QRect chosen(80, 90, 410, 320);
    {
        std::unique_ptr<SettingsWindow> window(SettingsWindowFactory::makeWindow(
            QSize(400, 300), QStringLiteral("Settings"), allStyles, nullptr, name, nullptr));
        // The one-minute delay stops the timed write from firing during the test. Any frame found
        // later must therefore come from the write done at destruction.
        window->setFrameSaveDelay(60000);
        SettingsWindowFactory::present(window.get());
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->setGeometry(chosen);
        QTRY_COMPARE(window->geometry(), chosen);
        QVERIFY(!QSettings().contains(key)); // not on every move

        // Going away with a write still pending keeps the last frame.
    }
    // Reading the frame back proves that destruction flushed the pending write.
    std::unique_ptr<SettingsWindow> again(SettingsWindowFactory::makeWindow(
        QSize(400, 300), QStringLiteral("Settings"), allStyles, nullptr, name, nullptr));
    QCOMPARE(again->geometry(), chosen);

    // With a short delay the frame is written while the window stays open.
    QSettings().remove(key);
    again->setFrameSaveDelay(10);
    SettingsWindowFactory::present(again.get());
    QVERIFY(QTest::qWaitForWindowExposed(again.get()));
    again->move(100, 110);
    // QTRY_VERIFY polls for up to its default timeout, far longer than the 10 ms delay.
    QTRY_VERIFY(QSettings().contains(key));
    QVERIFY(again->isVisible());
}

void TestSettingsWindow::fixedSizeWithoutResizable()
{
    std::unique_ptr<SettingsWindow> window(SettingsWindowFactory::makeWindow(
        QSize(300, 200), QStringLiteral("Fixed"), WindowStyle::Titled | WindowStyle::Closable, nullptr,
        QString(), nullptr));
    // Without Resizable, the minimum and maximum sizes are both pinned to the requested 300×200.
    QCOMPARE(window->minimumSize(), QSize(300, 200));
    QCOMPARE(window->maximumSize(), QSize(300, 200));
}

void TestSettingsWindow::presentBringsAMinimisedWindowBack()
{
    std::unique_ptr<SettingsWindow> window(SettingsWindowFactory::makeWindow(
        QSize(300, 200), QStringLiteral("Settings"), allStyles, nullptr, QString(), nullptr));
    // A second top-level window takes activation away from the minimised one.
    QWidget other;
    other.resize(100, 100);
    SettingsWindowFactory::present(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->showMinimized();
    SettingsWindowFactory::present(&other);
    QVERIFY(QTest::qWaitForWindowActive(&other));

    // present must undo the minimised state and activate the window, not just show it.
    SettingsWindowFactory::present(window.get());
    QVERIFY(!window->isMinimized());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void TestSettingsWindow::sizeStoreLoad_data()
{
    QTest::addColumn<QVariant>("width");
    QTest::addColumn<QVariant>("height");
    QTest::addColumn<QSizeF>("expected");
    const QVariant none;
    // Limits: width 400...1600, height 300...1000; default 900 × 200.
    QTest::newRow("nothing stored: default, clamped") << none << none << QSizeF(900, 300);
    QTest::newRow("both stored") << QVariant(700.5) << QVariant(650) << QSizeF(700.5, 650);
    // 5000 is lowered to the 1600 maximum, and 500 is already inside the limits.
    QTest::newRow("width too large") << QVariant(5000) << QVariant(500) << QSizeF(1600, 500);
    QTest::newRow("only height stored") << none << QVariant(2000.0) << QSizeF(900, 1000);
    // Non-numeric text and a boolean both count as missing, so each side takes its default and the
    // height is then raised to 300.
    QTest::newRow("not numbers") << QVariant(QStringLiteral("wide")) << QVariant(true) << QSizeF(900, 300);
    // Numeric text is accepted because INI files hold numbers as text.
    QTest::newRow("numeric text") << QVariant(QStringLiteral("812")) << QVariant(QStringLiteral("640.25"))
                                  << QSizeF(812, 640.25);
    // NaN and infinity are rejected like non-numbers, so both sides fall back.
    QTest::newRow("not finite") << QVariant(qQNaN()) << QVariant(QStringLiteral("inf")) << QSizeF(900, 300);
}

void TestSettingsWindow::sizeStoreLoad()
{
    QFETCH(QVariant, width);
    QFETCH(QVariant, height);
    QFETCH(QSizeF, expected);
    // For an invalid QVariant row the key is left unwritten, rather than written as an empty
    // value.
    if (width.isValid())
        m_settings->setValue(QStringLiteral("w"), width);
    if (height.isValid())
        m_settings->setValue(QStringLiteral("h"), height);
    const WindowSizeStore store(m_settings.get(), QStringLiteral("w"), QStringLiteral("h"), 400, 1600, 300,
                                1000);
    QCOMPARE(store.load(QSizeF(900, 200)), expected);
}

void TestSettingsWindow::sizeStoreSaveClamps()
{
    const WindowSizeStore store(m_settings.get(), QStringLiteral("w"), QStringLiteral("h"), 400, 1600, 300,
                                1000);
    // 100 rises to the 400 minimum and 5000 falls to the 1000 maximum before anything is written.
    store.save(QSizeF(100, 5000));
    QCOMPARE(m_settings->value(QStringLiteral("w")).toDouble(), 400.0);
    QCOMPARE(m_settings->value(QStringLiteral("h")).toDouble(), 1000.0);

    // Crossed limits: the maximum wins.
    const WindowSizeStore crossed(m_settings.get(), QStringLiteral("w"), QStringLiteral("h"), 800, 600, 500,
                                  400);
    // The width limits are 800 and 600: 100 is raised to 800, then lowered to 600. The height 9000
    // stays 9000 after the 500 floor and is then lowered to 400.
    QCOMPARE(crossed.clamped(QSizeF(100, 9000)), QSizeF(600, 400));
    // Even values between the crossed limits end at the maximum: 700 becomes 800, then 600, and
    // 450 becomes 500, then 400.
    QCOMPARE(crossed.clamped(QSizeF(700, 450)), QSizeF(600, 400));
}

void TestSettingsWindow::sizeStoreReadsNumbersFromFile()
{
    // A value written in one run is read as text from the file in the next.
    const QString path = m_dir->filePath(QStringLiteral("file.ini"));
    {
        // The writer's destructor flushes to the file before the reader opens it, so the reader
        // sees text values.
        QSettings writer(path, QSettings::IniFormat);
        WindowSizeStore(&writer, QStringLiteral("w"), QStringLiteral("h"), 0, 5000, 0, 5000)
            .save(QSizeF(1234.5, 777));
    }
    QSettings reader(path, QSettings::IniFormat);
    const WindowSizeStore store(&reader, QStringLiteral("w"), QStringLiteral("h"), 0, 5000, 0, 5000);
    QCOMPARE(store.load(QSizeF(1, 1)), QSizeF(1234.5, 777));

    // The application's standard settings when none are given.
    const WindowSizeStore standard(nullptr, QStringLiteral("sw"), QStringLiteral("sh"), 0, 5000, 0, 5000);
    standard.save(QSizeF(640, 480));
    QCOMPARE(QSettings().value(QStringLiteral("sw")).toDouble(), 640.0);
    QCOMPARE(standard.load(QSizeF(1, 1)), QSizeF(640, 480));
}

void TestSettingsWindow::positionStoreSavedValues_data()
{
    QTest::addColumn<QVariant>("x");
    QTest::addColumn<QVariant>("top");
    QTest::addColumn<bool>("present");
    const QVariant none;
    // A position counts as saved only when both keys hold numbers. One key missing, or holding a
    // non-number, empties both savedValues and load.
    QTest::newRow("nothing") << none << none << false;
    QTest::newRow("only x") << QVariant(10.0) << none << false;
    QTest::newRow("only top") << none << QVariant(10.0) << false;
    QTest::newRow("top not a number") << QVariant(10.0) << QVariant(QStringLiteral("high")) << false;
    QTest::newRow("both") << QVariant(10.0) << QVariant(20.0) << true;
}

void TestSettingsWindow::positionStoreSavedValues()
{
    QFETCH(QVariant, x);
    QFETCH(QVariant, top);
    QFETCH(bool, present);
    if (x.isValid())
        m_settings->setValue(QStringLiteral("x"), x);
    if (top.isValid())
        m_settings->setValue(QStringLiteral("top"), top);
    const WindowPositionStore store(m_settings.get(), QStringLiteral("x"), QStringLiteral("top"));
    QCOMPARE(store.savedValues().has_value(), present);
    // load gives nothing exactly when savedValues does, whatever size and visible area are passed.
    QCOMPARE(store.load(QSizeF(100, 100), QRectF(0, 0, 1000, 1000)).has_value(), present);
    if (present)
        QCOMPARE(*store.savedValues(), (WindowPositionStore::SavedValues { 10, 20 }));
}

void TestSettingsWindow::positionStoreKeepsTopEdge()
{
    const WindowPositionStore store(m_settings.get(), QStringLiteral("x"), QStringLiteral("top"));
    // With Qt's downward y axis, this frame's top edge is its y of 300. Loading a taller 800×600
    // window therefore keeps the origin at 300 instead of moving it by the 200 pixels of growth.
    store.save(QRectF(120, 300, 800, 400));
    // The window grew since: its top edge stays where it was.
    QCOMPARE(store.load(QSizeF(800, 600), QRectF(0, 0, 1920, 1080)), QPointF(120, 300));
}

void TestSettingsWindow::positionStoreClamped_data()
{
    QTest::addColumn<QPointF>("origin");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QPointF>("expected");
    // Visible frame: x 100...1100, y 50...850.
    QTest::newRow("inside") << QPointF(200, 100) << QSizeF(400, 300) << QPointF(200, 100);
    // The origin is raised to the frame's left and top edges.
    QTest::newRow("left of and above") << QPointF(-50, 0) << QSizeF(400, 300) << QPointF(100, 50);
    // The origin is lowered until the far edges meet: 1100 − 400 = 700 and 850 − 300 = 550.
    QTest::newRow("right of and below") << QPointF(1000, 800) << QSizeF(400, 300) << QPointF(700, 550);
    // A window larger than the frame is placed at the frame's left and top edges, 100,50.
    QTest::newRow("wider and taller than the frame")
        << QPointF(500, 500) << QSizeF(1500, 1000) << QPointF(100, 50);
}

void TestSettingsWindow::positionStoreClamped()
{
    QFETCH(QPointF, origin);
    QFETCH(QSizeF, size);
    QFETCH(QPointF, expected);
    const WindowPositionStore store(m_settings.get(), QStringLiteral("x"), QStringLiteral("top"));
    QCOMPARE(store.clamped(origin, size, QRectF(100, 50, 1000, 800)), expected);
}

void TestSettingsWindow::positionStoreSave()
{
    const WindowPositionStore store(m_settings.get(), QStringLiteral("x"), QStringLiteral("top"));
    // The fractional x of 33.5 is stored as it is, without rounding to whole pixels.
    store.save(QRectF(33.5, 44, 500, 400));
    QCOMPARE(m_settings->value(QStringLiteral("x")).toDouble(), 33.5);
    QCOMPARE(m_settings->value(QStringLiteral("top")).toDouble(), 44.0);
    // Loading with the same size inside a larger area returns the saved origin unchanged.
    QCOMPARE(store.load(QSizeF(500, 400), QRectF(0, 0, 1000, 1000)), QPointF(33.5, 44));
}

QUORVANE_TEST_MAIN(TestSettingsWindow)
#include "tst_settings_window.moc"
