// The real application binary: on a real X server (the test starts its own Xvfb, with no tray
// host on it), and without any display; always as a child process with a temporary home.
#include "common/TestHome.h"
#include "common/VirtualDisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

// main passes in the virtual display and, when that display failed to start, the reason it failed.
// m_xdotool is looked up once in initTestCase; it is empty when xdotool is not on PATH, which
// skips the window test.
class TestQuorvaneLaunch : public QObject
{
    Q_OBJECT

public:
    TestQuorvaneLaunch(QString display, QString unavailable)
        : m_display(std::move(display))
        , m_unavailable(std::move(unavailable))
    { }

private:
    QString m_display;
    QString m_unavailable;
    QString m_xdotool;

    // Built from this process's HOME, which environment() passes on unchanged, so the file written
    // here is the one the child reads.
    static QString configPath() { return QDir::homePath() + QStringLiteral("/.config/quorvane/config.json"); }

    // Starts from the test's own environment, so the child shares its home, then points it at the
    // virtual display through xcb.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Warnings on stderr rather than in the journal.
        environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        // No session bus, so no tray can be offered over it either.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + QDir::homePath() + QStringLiteral("/no-bus"));
        // libxkbcommon-x11 hands strndup() names without a terminating zero.
        QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
        // Only an exact "strict_string_checks=1" is changed. When ASAN_OPTIONS was unset, an empty
        // value is inserted instead.
        sanitizer.replace(QStringLiteral("strict_string_checks=1"), QStringLiteral("strict_string_checks=0"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), sanitizer);
        return environment;
    }

    // Ids of the mapped windows titled exactly `title`.
    QByteArray visibleWindowsTitled(const QString &title) const
    {
        // xdotool --name takes a pattern, so the title is anchored. "Quorvane" then cannot match a
        // window called "Quorvane Settings".
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(m_xdotool,
                      { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                        QLatin1Char('^') + title + QLatin1Char('$') });
        // A timeout reads as "no window yet", and the QTRY loop in the caller simply asks again.
        if (!process.waitForFinished(5000))
            return {};
        // xdotool prints one window id per line, and nothing when no window matches.
        return process.readAllStandardOutput().trimmed();
    }

private Q_SLOTS:
    void initTestCase() { m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool")); }

    void helpAndVersionAnswerWithoutStarting_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("printed");
        // Output must begin with the usage line, may contain any number of lines after it, and
        // must end with the line for --version.
        const QString help = QStringLiteral("^Usage: quorvane \\[options\\]\n(.*\n)*  --version .*\n$");
        // A name, a dotted number such as 1.2.3, and a parenthesised word, all on one line, so
        // nothing else may be printed.
        const QString version = QStringLiteral("^Quorvane \\d+(\\.\\d+)* \\(\\w+\\)\n$");
        QTest::newRow("--help") << QStringList { QStringLiteral("--help") } << help;
        QTest::newRow("-h") << QStringList { QStringLiteral("-h") } << help;
        QTest::newRow("--version") << QStringList { QStringLiteral("--version") } << version;
        // --version must win even when it follows a launch mode.
        QTest::newRow("--version with a launch mode")
            << QStringList { QStringLiteral("--app-mode=menubar"), QStringLiteral("--version") } << version;
    }

    // Printed and done before anything starts: no display, and nothing written to the home, no
    // settings file and no instance lock or socket.
    void helpAndVersionAnswerWithoutStarting()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, printed);
        QTemporaryDir home;
        // Made owner-only, as XDG_RUNTIME_DIR must be. It is also the single entry the listing at
        // the end allows.
        const QString runtime = home.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With no display variables left, any attempt to open a window has no display to reach.
        for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
            environment.remove(QString::fromLatin1(name));
        // Every XDG directory points inside the temporary home, so anything the app writes lands
        // where the listing below will find it.
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral(".local/state")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

        QProcess app;
        app.setProcessEnvironment(environment);
        // Runs in the child after fork. If the test process dies, the app is killed too instead of
        // running on.
        app.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        app.start(QStringLiteral(QUORVANE_APP_EXECUTABLE), arguments);
        QVERIFY(app.waitForStarted(5000));
        const bool finished = app.waitForFinished(30000);
        // The child is killed and reaped before the verify fails, so it cannot outlive this row.
        if (!finished) {
            app.kill();
            app.waitForFinished(5000);
        }
        QVERIFY2(finished, "still running");
        // stderr is read first so it can serve as the message when the exit code is not zero.
        const QByteArray errors = app.readAllStandardError();
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QVERIFY2(app.exitCode() == 0, errors.constData());
        const QString output = QString::fromUtf8(app.readAllStandardOutput());
        QVERIFY2(QRegularExpression(printed).match(output).hasMatch(), qPrintable(output));

        // The walk is recursive and includes hidden and system entries. A .config directory, a
        // settings file or a lock would each add a path and fail the compare.
        QStringList written;
        QDirIterator entries(home.path(),
                             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext())
            written.append(entries.next());
        QCOMPARE(written, QStringList { runtime });
    }

    void trayModeWithoutATrayShowsTheMainWindow()
    {
        if (!m_unavailable.isEmpty())
            QSKIP(qPrintable(m_unavailable));
        if (m_xdotool.isEmpty())
            QSKIP("xdotool is not installed");
        // The file's appMode is menuBarOnly, and the end of the test checks that this value is
        // unchanged.
        QDir().mkpath(QFileInfo(configPath()).path());
        QFile config(configPath());
        QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(
            R"({"appMode": "menuBarOnly", "keepAwakeOnLaunch": false, "repoPaths": ["/nonexistent/repo"],
                         "showIssues": false, "showRunnerMonitoring": false, "scanIntervalMinutes": 0})");
        config.close();

        QProcess app;
        app.setProcessEnvironment(environment());
        app.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        app.start(QStringLiteral(QUORVANE_APP_EXECUTABLE), { QStringLiteral("--app-mode=menubar") });
        QVERIFY(app.waitForStarted(5000));
        // Waits until a mapped window titled exactly Quorvane appears or the app exits. The state
        // check that follows tells these two cases apart.
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowsTitled(QStringLiteral("Quorvane")).isEmpty()
                                     || app.state() == QProcess::NotRunning,
                                 30000);
        QCOMPARE(app.state(), QProcess::Running);
        QByteArray errors;
        // readAllStandardError returns only new bytes, so they are collected across polls in case
        // the message arrives in pieces.
        QTRY_VERIFY_WITH_TIMEOUT(
            (errors += app.readAllStandardError())
                .contains("No system tray available; showing the main window for this run"),
            5000);

        // The app is ended before the config file is read back, so anything it writes while
        // shutting down is included in the check.
        app.terminate();
        if (!app.waitForFinished(10000)) {
            app.kill();
            app.waitForFinished(5000);
        }
        // Only this run fell back: the configured mode is still the tray.
        QVERIFY(config.open(QIODevice::ReadOnly));
        QCOMPARE(
            QJsonDocument::fromJson(config.readAll()).object().value(QStringLiteral("appMode")).toString(),
            QStringLiteral("menuBarOnly"));
    }
};

// When the display fails to start, its error string is passed on so that only the test needing it
// skips. The inner scope destroys the test and the application object before the display is
// stopped.
int main(int argc, char **argv)
{
    TestHome home;
    VirtualDisplay display;
    const QString unavailable = display.start() ? QString() : display.errorString();
    int result = 0;
    {
        QCoreApplication app(argc, argv);
        TestQuorvaneLaunch test(display.display(), unavailable);
        QTEST_SET_MAIN_SOURCE_PATH
        result = QTest::qExec(&test, argc, argv);
    }
    display.stop();
    return result;
}

#include "tst_quorvanelaunch.moc"
