// The real application binary on a real X server: the test starts its own Xvfb (with no tray
// host on it) and runs `quorvane` as a child process with a temporary home.
#include "common/TestHome.h"
#include "common/VirtualDisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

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

    static QString configPath() { return QDir::homePath() + QStringLiteral("/.config/quorvane/config.json"); }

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
        sanitizer.replace(QStringLiteral("strict_string_checks=1"), QStringLiteral("strict_string_checks=0"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), sanitizer);
        return environment;
    }

    // Ids of the mapped windows titled exactly `title`.
    QByteArray visibleWindowsTitled(const QString &title) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(m_xdotool,
                      { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                        QLatin1Char('^') + title + QLatin1Char('$') });
        if (!process.waitForFinished(5000))
            return {};
        return process.readAllStandardOutput().trimmed();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!m_unavailable.isEmpty())
            QSKIP(qPrintable(m_unavailable));
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (m_xdotool.isEmpty())
            QSKIP("xdotool is not installed");
    }

    void trayModeWithoutATrayShowsTheMainWindow()
    {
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
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowsTitled(QStringLiteral("Quorvane")).isEmpty()
                                     || app.state() == QProcess::NotRunning,
                                 30000);
        QCOMPARE(app.state(), QProcess::Running);
        QByteArray errors;
        QTRY_VERIFY_WITH_TIMEOUT(
            (errors += app.readAllStandardError())
                .contains("No system tray available; showing the main window for this run"),
            5000);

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
