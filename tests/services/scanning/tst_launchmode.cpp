/*
 * Checks how the launch mode is chosen from the configured mode, the command-line arguments and UI
 * test mode, and how a chosen mode is written back through a RepositoryScanner into config.json.
 * The data-driven rows pair inputs with the expected mode. The write-back test first seeds a
 * hand-made config, so any rewrite shows up as a byte difference. Other tests cover UI test
 * detection from arguments and an injected environment, the process-wide forms that read the real
 * environment, and how AppRuntime dispatches a duplicate launch; init resets AppRuntime before
 * every test.
 */
#include "common/TestHome.h"
#include "services/core/AppRuntime.h"
#include "services/scanning/LaunchMode.h"
#include "services/scanning/RepositoryScanner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using AppMode = AppConfiguration::AppMode;

namespace {

// Builds a scanner whose configuration sets only the given mode. Its repository reader returns no
// repository and its GitHub scan always reports skipped, so constructing it touches no real
// repository.
std::unique_ptr<RepositoryScanner> makeScanner(AppMode configured)
{
    AppConfiguration configuration;
    configuration.appMode = configured;
    return std::make_unique<RepositoryScanner>(
        configuration, false, [](const QString &) { return std::optional<GitRepository>(); },
        [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 5.0, 300.0,
        RepositoryScanner::Timing {});
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so a missing config.json compares as
    // empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A config.json in a form save() never writes (compact, one key), so any write shows.
QByteArray writeHandMadeConfig(AppMode mode)
{
    const QString path = AppConfiguration::configFilePath();
    // The config directory may not exist yet in a fresh test home, so it is created before the
    // write.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray bytes
        = QByteArray(R"({"appMode":")") + AppConfiguration::appModeText(mode).toUtf8() + "\"}";
    QFile file(path);
    // Returns an empty array when the open fails or the write comes up short; the caller's isEmpty
    // check turns either case into a test failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return {};
    return bytes;
}

} // namespace

class TestLaunchMode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Launch mode and handlers live in process-wide AppRuntime state, so each test starts from the
    // reset state.
    void init() { AppRuntime::reset(); }

    void resolvesAndWritesBack_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("uiTestMode");
        QTest::addColumn<AppMode>("configured");
        QTest::addColumn<AppMode>("expected");

        const AppMode menu = AppMode::MenuBarOnly;
        const AppMode regular = AppMode::Regular;
        const QString app = QStringLiteral("quorvane");
        const QString toRegular = QStringLiteral("--app-mode=regular");
        const QString toMenu = QStringLiteral("--app-mode=menubar");

        QTest::newRow("no arguments, menu bar") << QStringList { app } << false << menu << menu;
        QTest::newRow("no arguments, regular") << QStringList { app } << false << regular << regular;
        QTest::newRow("regular overrides menu bar")
            << QStringList { app, toRegular } << false << menu << regular;
        QTest::newRow("menubar overrides regular") << QStringList { app, toMenu } << false << regular << menu;
        QTest::newRow("same as configured") << QStringList { app, toMenu } << false << menu << menu;
        // With both arguments regular wins whatever their order; the next row repeats this with
        // the arguments reversed.
        QTest::newRow("both: regular wins")
            << QStringList { app, toMenu, toRegular } << false << menu << regular;
        QTest::newRow("both, other order")
            << QStringList { app, toRegular, toMenu } << false << regular << regular;
        // The value is matched case-sensitively, so "Regular" is ignored and the configured menu
        // bar mode stays.
        QTest::newRow("case matters")
            << QStringList { app, QStringLiteral("--app-mode=Regular") } << false << menu << menu;
        // The value must be joined with '='; as a separate argument neither part is recognised.
        QTest::newRow("split argument")
            << QStringList { app, QStringLiteral("--app-mode"), QStringLiteral("regular") } << false << menu
            << menu;
        // A leading space keeps the argument from matching, so the configured mode stays.
        QTest::newRow("padded argument")
            << QStringList { app, QStringLiteral(" --app-mode=menubar") } << false << regular << regular;
        // UI test mode forces Regular, and the next row shows it also beats an explicit menubar
        // argument.
        QTest::newRow("ui test mode") << QStringList { app } << true << menu << regular;
        QTest::newRow("ui test mode beats menubar") << QStringList { app, toMenu } << true << menu << regular;
    }

    // The resolved mode, and a write-back to config.json exactly when it differs from the
    // configured one, so the override also holds for the next launch without the argument.
    void resolvesAndWritesBack()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, uiTestMode);
        QFETCH(AppMode, configured);
        QFETCH(AppMode, expected);

        // Resolution is checked on its own first, before any file is touched.
        QCOMPARE(LaunchMode::resolveLaunchMode(configured, arguments, uiTestMode), expected);

        const QByteArray before = writeHandMadeConfig(configured);
        QVERIFY(!before.isEmpty());
        auto scanner = makeScanner(configured);
        // writeBack receives the already resolved mode, and its return value tells whether
        // anything changed.
        const bool wrote = LaunchMode::writeBack(*scanner, expected);

        QCOMPARE(wrote, expected != configured);
        // Whether or not a write happened, the scanner's in-memory configuration ends up with the
        // expected mode.
        QCOMPARE(scanner->configuration().appMode, expected);
        const QByteArray after = readFile(AppConfiguration::configFilePath());
        if (!wrote) {
            QCOMPARE(after, before);
            return;
        }
        // A real write replaces the compact one-key form, so the bytes must differ; both
        // AppConfiguration::load and the raw JSON must then read back the new mode.
        QVERIFY(after != before);
        QCOMPARE(AppConfiguration::load().appMode, expected);
        QCOMPARE(QJsonDocument::fromJson(after).object().value(QStringLiteral("appMode")).toString(),
                 AppConfiguration::appModeText(expected));
    }

    // A scanner that keeps its configuration in memory takes the mode but writes no file.
    void writeBackWithoutPersistenceWritesNoFile()
    {
        // The file is removed first, so its absence afterwards proves that nothing wrote it.
        QFile::remove(AppConfiguration::configFilePath());
        auto scanner = makeScanner(AppMode::MenuBarOnly);
        scanner->setPersistsConfiguration(false);
        // writeBack still reports true, because the mode did change even though nothing is
        // persisted.
        QVERIFY(LaunchMode::writeBack(*scanner, AppMode::Regular));
        QCOMPARE(scanner->configuration().appMode, AppMode::Regular);
        QVERIFY(!QFileInfo::exists(AppConfiguration::configFilePath()));
    }

    void uiTestModeDetection_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("environmentValue"); // null: not set
        QTest::addColumn<bool>("expected");

        const QString app = QStringLiteral("quorvane");
        // Only the exact flag "--ui-test-fixtures", lowercase and without a value, or the variable
        // set to exactly "1" enables the mode; "true", "yes", "01", " 1" and "" do not.
        QTest::newRow("nothing") << QStringList { app } << QString() << false;
        QTest::newRow("argument") << QStringList { app, QStringLiteral("--ui-test-fixtures") } << QString()
                                  << true;
        QTest::newRow("argument with other value")
            << QStringList { app, QStringLiteral("--ui-test-fixtures=1") } << QString() << false;
        QTest::newRow("argument in other case")
            << QStringList { app, QStringLiteral("--UI-test-fixtures") } << QString() << false;
        QTest::newRow("env 1") << QStringList { app } << QStringLiteral("1") << true;
        QTest::newRow("env true") << QStringList { app } << QStringLiteral("true") << false;
        QTest::newRow("env yes") << QStringList { app } << QStringLiteral("yes") << false;
        QTest::newRow("env 01") << QStringList { app } << QStringLiteral("01") << false;
        QTest::newRow("env padded") << QStringList { app } << QStringLiteral(" 1") << false;
        QTest::newRow("env empty") << QStringList { app } << QStringLiteral("") << false;
        // The argument alone is enough: a variable set to "0" does not cancel it.
        QTest::newRow("env 0 and argument")
            << QStringList { app, QStringLiteral("--ui-test-fixtures") } << QStringLiteral("0") << true;
    }

    void uiTestModeDetection()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, environmentValue);
        QFETCH(bool, expected);

        // A default-constructed QProcessEnvironment is empty, so only PATH and the optional test
        // variable exist, and the real process environment cannot affect these rows.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin"));
        // A null QString means the variable is left unset, which differs from the "env empty" row
        // that sets it to an empty string.
        if (!environmentValue.isNull())
            environment.insert(QStringLiteral("QUORVANE_UI_TEST_MODE"), environmentValue);
        QCOMPARE(UITestLaunchMode::isEnabled(arguments, environment), expected);
    }

    // The process-wide forms read this process's environment at every call.
    void processWideFormsReadTheEnvironment()
    {
        // The variable is cleared first, so an outer environment cannot make the first checks pass
        // or fail.
        qunsetenv("QUORVANE_UI_TEST_MODE");
        QVERIFY(!UITestLaunchMode::isEnabled());
        QCOMPARE(LaunchMode::resolveLaunchMode(AppMode::MenuBarOnly), AppMode::MenuBarOnly);

        qputenv("QUORVANE_UI_TEST_MODE", "1");
        QVERIFY(UITestLaunchMode::isEnabled());
        QCOMPARE(LaunchMode::resolveLaunchMode(AppMode::MenuBarOnly), AppMode::Regular);
        // The variable is unset again so that later tests do not run in UI test mode.
        qunsetenv("QUORVANE_UI_TEST_MODE");
    }

    void duplicateLaunchActivation_data()
    {
        QTest::addColumn<AppMode>("mode");
        QTest::addColumn<int>("settingsShown");
        QTest::addColumn<int>("mainWindowRaised");
        QTest::newRow("menu bar opens settings") << AppMode::MenuBarOnly << 1 << 0;
        QTest::newRow("regular raises main window") << AppMode::Regular << 0 << 1;
    }

    void duplicateLaunchActivation()
    {
        QFETCH(AppMode, mode);
        QFETCH(int, settingsShown);
        QFETCH(int, mainWindowRaised);

        // Without handlers nothing happens, in either mode.
        AppRuntime::setLaunchMode(mode);
        AppRuntime::activateFromDuplicateLaunch();

        int settings = 0;
        int mainWindow = 0;
        // The handlers capture the local counters by reference and count how many times each one
        // is invoked.
        AppRuntime::setShowSettingsWindowHandler([&] { ++settings; });
        AppRuntime::setBringMainWindowForwardHandler([&] { ++mainWindow; });
        // In menu bar mode a duplicate launch opens settings; in regular mode it raises the main
        // window. The rows expect exactly one call to one handler.
        AppRuntime::activateFromDuplicateLaunch();
        QCOMPARE(settings, settingsShown);
        QCOMPARE(mainWindow, mainWindowRaised);

        // showSettingsWindow calls the settings handler directly in both modes, adding exactly one
        // more call.
        AppRuntime::showSettingsWindow();
        QCOMPARE(settings, settingsShown + 1);
    }

    void runtimeStartsInMenuBarModeWithoutControllers()
    {
        AppRuntime::setLaunchMode(AppMode::Regular);
        // reset sets the mode back to MenuBarOnly even after Regular was set, and leaves no
        // controllers in place.
        AppRuntime::reset();
        QCOMPARE(AppRuntime::launchMode(), AppMode::MenuBarOnly);
        QVERIFY(!AppRuntime::menuBarController());
        QVERIFY(!AppRuntime::settingsWindowController());
        QVERIFY(!AppRuntime::caffeinateController());
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestLaunchMode)
#include "tst_launchmode.moc"
