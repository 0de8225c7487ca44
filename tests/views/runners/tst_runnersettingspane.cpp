/*
 * Drives the runner settings pane against a real scanner and monitor, checking what each control
 * stores, saves to the configuration file and triggers. Fixture first deletes any saved
 * configuration. It then gives a stub gh runner lists for two repositories, configures only the
 * web repository with prefix ci and a 10 s interval, and waits until the monitor is not
 * refreshing. Unlike the other runner fixtures, it leaves autoStart at its default. The tests read
 * back the scanner's configuration, the saved file, the monitor's timer and runners, and the slugs
 * gh was asked to list.
 */
#include "common/GhStub.h"
#include "common/TestHome.h"
#include "services/core/BackgroundTasks.h"
#include "services/runners/RunnerMonitor.h"
#include "services/runners/RunnerScanner.h"
#include "services/scanning/RepositoryScanner.h"
#include "views/common/QuorvaneStyle.h"
#include "views/common/SettingsSwitch.h"
#include "views/runners/RunnerSettingsPane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// One real second per configured second, so the 10 s fixture interval shows up as a 10000 ms timer
// in the checks.
constexpr int millisecondsPerSecond = 1000;

QString runnersKey(const QString &slug)
{
    return GhStub::apiKey(QLatin1String("repos/") + slug + QLatin1String("/actions/runners"));
}

// Wraps runner objects in a list reply whose total_count is their number; an empty list gives
// total_count 0 and an empty runners array.
QByteArray runnersJson(const QList<QByteArray> &runners)
{
    QByteArray joined;
    for (const QByteArray &runner : runners)
        joined += (joined.isEmpty() ? "" : ",") + runner;
    return "{\"total_count\": " + QByteArray::number(runners.size()) + ", \"runners\": [" + joined + "]}";
}

// One runner with an empty label list; online maps to status online or offline, and busy maps to a
// JSON bool.
QByteArray runnerJson(int id, const char *name, bool online, bool busy)
{
    return QStringLiteral(R"({"id":%1,"name":"%2","os":"Linux","status":"%3","busy":%4,"labels":[]})")
        .arg(id)
        .arg(QLatin1String(name), online ? QStringLiteral("online") : QStringLiteral("offline"),
             busy ? QStringLiteral("true") : QStringLiteral("false"))
        .toUtf8();
}

// Reads the configuration file back as a JSON object; a missing or unreadable file gives an empty
// object.
QJsonObject savedConfiguration()
{
    QFile file(AppConfiguration::configFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A real scanner (never scanning) and a real monitor whose scans run the real runner scan
// against a stub gh; systemd and ps are left out.
struct Fixture
{
    GhStub gh;
    std::unique_ptr<RepositoryScanner> scanner;
    std::unique_ptr<RunnerMonitor> monitor;

    Fixture()
    {
        // Removes any saved file so each fixture starts without one, and the tests can tell
        // whether an action wrote it.
        QFile::remove(AppConfiguration::configFilePath());
        // The web repository has three runners whose names start with ci: two online, one of them
        // busy, and one offline. That gives the 2/3 online and 1 busy summary.
        gh.reply(runnersKey(QStringLiteral("acme/web")),
                 runnersJson({ runnerJson(1, "ci-1", true, true), runnerJson(2, "ci-2", true, false),
                               runnerJson(3, "ci-3", false, false) }));
        // The api repository's only runner, api-1, is hidden by the ci prefix and appears only
        // once the prefix is cleared.
        gh.reply(runnersKey(QStringLiteral("acme/api")),
                 runnersJson({ runnerJson(7, "api-1", true, false) }));
        AppConfiguration configuration;
        configuration.scanDirectories.clear();
        configuration.runnerRepoSlugs = { QStringLiteral("acme/web") };
        configuration.runnerNamePrefix = QStringLiteral("ci");
        configuration.runnerRefreshIntervalSeconds = 10;
        scanner = std::make_unique<RepositoryScanner>(
            configuration, false, [](const QString &) { return std::nullopt; },
            [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 5, 0,
            RepositoryScanner::Timing());
        RunnerMonitor::Dependencies dependencies;
        dependencies.millisecondsPerSecond = millisecondsPerSecond;
        dependencies.cacheLoader = nullptr;
        RunnerScanner::Tools tools;
        tools.ghCandidates = { gh.executable() };
        tools.systemdRunning = [] {
            return false;
        };
        dependencies.scanHandler = [tools](const QStringList &slugs, const std::optional<QString> &prefix) {
            return RunnerScanner::scan(slugs, prefix, tools);
        };
        // A raw pointer is captured so the monitor reads the scanner's current configuration; the
        // destructor resets the monitor before the scanner goes away.
        RepositoryScanner *s = scanner.get();
        monitor = std::make_unique<RunnerMonitor>([s] { return s->configuration(); }, dependencies);
        // Leaves the fixture with a settled monitor, so each test starts with its runners loaded
        // and no scan under way.
        waitForIdle();
    }

    ~Fixture()
    {
        // Destroys the monitor, then waits for every background task, so no scan is still using gh
        // or the scanner when the members are destroyed.
        monitor.reset();
        BackgroundTasks::waitForAll();
    }

    // Polls for up to 20 s. As a QTRY check, a timeout records a failure but returns only from
    // this helper.
    void waitForIdle() { QTRY_VERIFY_WITH_TIMEOUT(!monitor->isRefreshing(), 20000); }

    // The slugs that the runner list requests since run `from` asked for.
    QStringList listedSlugs(int from)
    {
        QStringList slugs;
        // Runs are numbered up to runCount(), so a from taken as runCount() + 1 before an action
        // selects just the runs that action caused. A two-argument run ending in /actions/runners
        // yields sections 1 and 2 of its path, e.g. repos/acme/web/actions/runners gives acme/web.
        for (int run = from; run <= gh.runCount(); ++run) {
            const QStringList args = gh.arguments(run);
            if (args.size() == 2 && args.at(1).endsWith(QLatin1String("/actions/runners")))
                slugs.append(args.at(1).section(QLatin1Char('/'), 1, 2));
        }
        return slugs;
    }
};

} // namespace

class TestRunnerSettingsPane : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QuorvaneStyle::apply(*qApp); }

    // Checks the static helpers without any widget. The interval options and titles: 0 is Off,
    // others in seconds. Slug parsing, which trims each line and drops blank ones but keeps
    // duplicates and case. And the summary text, ordered online, busy, total, which yields nothing
    // for zero runners.
    void pureRules()
    {
        QCOMPARE(RunnerSettingsPane::intervalOptions(), (QList<int> { 0, 5, 10, 15, 30, 60 }));
        QCOMPARE(RunnerSettingsPane::intervalTitle(0), QStringLiteral("Off"));
        QCOMPARE(RunnerSettingsPane::intervalTitle(15), QStringLiteral("15s"));
        QCOMPARE(
            RunnerSettingsPane::parseRepoSlugs(QStringLiteral("  acme/web \n\n \t\nacme/web\nOwner/Repo\n")),
            (QStringList { "acme/web", "acme/web", "Owner/Repo" }));
        QCOMPARE(RunnerSettingsPane::parseRepoSlugs(QStringLiteral(" \n \n")), QStringList());
        QCOMPARE(RunnerSettingsPane::summaryText(2, 1, 3),
                 QString::fromUtf8("Current: 2/3 online \u00B7 1 busy"));
        QVERIFY(!RunnerSettingsPane::summaryText(0, 0, 0));
    }

    void showsTheConfigurationAndTheRunners()
    {
        Fixture f;
        // Three runners from the web repository, all matching the ci prefix.
        QCOMPARE(f.monitor->runners().size(), 3);
        RunnerSettingsPane pane(f.scanner.get(), f.monitor.get());
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QVERIFY(pane.enableSwitch()->isChecked());
        // The same switch as every other on/off row of the settings, no check box.
        QCOMPARE(pane.findChildren<SettingsSwitch *>(), QList<SettingsSwitch *> { pane.enableSwitch() });
        QVERIFY(pane.findChildren<QCheckBox *>().isEmpty());
        QCOMPARE(pane.intervalPicker()->currentText(), QStringLiteral("10s"));
        QCOMPARE(pane.prefixField()->text(), QStringLiteral("ci"));
        QCOMPARE(pane.slugEditor()->toPlainText(), QStringLiteral("acme/web"));
        QVERIFY(pane.summaryLabel()->isVisible());
        QCOMPARE(pane.summaryLabel()->text(), QString::fromUtf8("Current: 2/3 online \u00B7 1 busy"));
        // With QUORVANE_SHOTS_DIR set, the card is kept there for a look by eye.
        if (const QString dir = qEnvironmentVariable("QUORVANE_SHOTS_DIR"); !dir.isEmpty()) {
            pane.resize(760, pane.sizeHint().height());
            QVERIFY(pane.grab().save(QDir(dir).filePath(QStringLiteral("runners-settings-card.png"))));
        }

        // An interval that is not on offer selects nothing.
        AppConfiguration configuration = f.scanner->configuration();
        // 7 is not among intervalOptions, so the picker must end at index -1 rather than keep
        // showing 10s.
        configuration.runnerRefreshIntervalSeconds = 7;
        f.scanner->setConfiguration(configuration);
        // Hiding and showing again makes the pane reload the changed configuration.
        pane.hide();
        pane.show();
        QCOMPARE(pane.intervalPicker()->currentIndex(), -1);
    }

    void intervalRestartsTheMonitorAtOnce()
    {
        Fixture f;
        RunnerSettingsPane pane(f.scanner.get(), f.monitor.get());
        pane.show();
        // The fixture's 10 s interval as a timer in milliseconds.
        QCOMPARE(f.monitor->refreshTimerInterval(), std::optional<int>(10 * millisecondsPerSecond));
        const int before = f.gh.runCount();

        QComboBox *picker = pane.intervalPicker();
        picker->setCurrentIndex(picker->findText(QStringLiteral("5s")));
        // setCurrentIndex alone does not emit activated, which Qt emits only for a user choice, so
        // the test emits it by hand to run the pane's handler.
        Q_EMIT picker->activated(picker->currentIndex());
        QCOMPARE(f.scanner->configuration().runnerRefreshIntervalSeconds, 5);
        QCOMPARE(savedConfiguration().value(QStringLiteral("runnerRefreshIntervalSeconds")).toInt(), 5);
        QCOMPARE(f.monitor->refreshTimerInterval(), std::optional<int>(5 * millisecondsPerSecond));
        // Restarted: a forced scan is under way.
        QVERIFY(f.monitor->isRefreshing());
        f.waitForIdle();
        QVERIFY(f.gh.runCount() > before);

        // Off stores and saves 0 and leaves the monitor with no timer.
        picker->setCurrentIndex(picker->findText(QStringLiteral("Off")));
        Q_EMIT picker->activated(picker->currentIndex());
        QCOMPARE(savedConfiguration().value(QStringLiteral("runnerRefreshIntervalSeconds")).toInt(), 0);
        QVERIFY(!f.monitor->refreshTimerInterval());
        f.waitForIdle();
    }

    void slugsTakeEffectAtOnce()
    {
        Fixture f;
        RunnerSettingsPane pane(f.scanner.get(), f.monitor.get());
        pane.show();
        pane.slugEditor()->setPlainText(QStringLiteral("  acme/api \n\n acme/web\n"));
        // Typing alone stores nothing.
        QCOMPARE(f.scanner->configuration().runnerRepoSlugs, QStringList { "acme/web" });

        // Marks the first gh run after the save, for listedSlugs below.
        int from = f.gh.runCount() + 1;
        // Saving stores the parsed slugs in order and writes them to the file. It also rewrites
        // the editor in trimmed, one-per-line form, and the following refresh asks gh for both
        // runner lists.
        pane.saveReposButton()->click();
        QCOMPARE(f.scanner->configuration().runnerRepoSlugs, (QStringList { "acme/api", "acme/web" }));
        QCOMPARE(savedConfiguration().value(QStringLiteral("runnerRepoSlugs")).toArray(),
                 (QJsonArray { "acme/api", "acme/web" }));
        QCOMPARE(pane.slugEditor()->toPlainText(), QStringLiteral("acme/api\nacme/web"));
        f.waitForIdle();
        QCOMPARE(f.listedSlugs(from), (QStringList { "acme/api", "acme/web" }));
        // The prefix "ci" hides api-1.
        QCOMPARE(f.monitor->runners().size(), 3);

        // The prefix: trimmed on Return, then a refresh without it.
        from = f.gh.runCount() + 1;
        // Two blanks trim to an empty prefix; Return applies it, and the refresh then lists all
        // four runners, api-1 included.
        pane.prefixField()->setText(QStringLiteral("  "));
        QTest::keyClick(pane.prefixField(), Qt::Key_Return);
        QCOMPARE(f.scanner->configuration().runnerNamePrefix, QString());
        QCOMPARE(pane.prefixField()->text(), QString());
        f.waitForIdle();
        QCOMPARE(f.listedSlugs(from), (QStringList { "acme/api", "acme/web" }));
        QCOMPARE(f.monitor->runners().size(), 4);
        // The same prefix again writes nothing and keeps the blanks typed.
        QFile::remove(AppConfiguration::configFilePath());
        // The file was removed just before, so its absence afterwards shows nothing was written
        // for an unchanged prefix.
        pane.prefixField()->setText(QStringLiteral(" "));
        QTest::keyClick(pane.prefixField(), Qt::Key_Return);
        QVERIFY(!QFile::exists(AppConfiguration::configFilePath()));
        QCOMPARE(pane.prefixField()->text(), QStringLiteral(" "));
        QVERIFY(!f.monitor->isRefreshing());

        // Use Monitored Repos: no slugs stored, so they are derived (here: none at all).
        pane.useMonitoredReposButton()->click();
        QCOMPARE(f.scanner->configuration().runnerRepoSlugs, QStringList());
        QCOMPARE(pane.slugEditor()->toPlainText(), QString());
        // With the slug list now empty, the refresh leaves the monitor with no runners.
        f.waitForIdle();
        QVERIFY(f.monitor->runners().isEmpty());
    }

    void prefixAppliesWhenTheFieldLosesFocus()
    {
        Fixture f;
        RunnerSettingsPane pane(f.scanner.get(), f.monitor.get());
        pane.show();
        // Needs an active window; without one the focus changes below would not reach the fields.
        QVERIFY(QTest::qWaitForWindowActive(&pane));
        pane.prefixField()->setFocus();
        QTRY_VERIFY(pane.prefixField()->hasFocus());
        // The surrounding blanks are trimmed when focus leaves, and the prefix ci-2 then matches
        // only the runner named ci-2, not ci-1 or ci-3.
        pane.prefixField()->setText(QStringLiteral(" ci-2 "));
        pane.slugEditor()->setFocus();
        QTRY_COMPARE(f.scanner->configuration().runnerNamePrefix, QStringLiteral("ci-2"));
        QCOMPARE(pane.prefixField()->text(), QStringLiteral("ci-2"));
        f.waitForIdle();
        QCOMPARE(f.monitor->runners().size(), 1);
    }

    void switchingOffEmptiesAndHidesTheSummary()
    {
        Fixture f;
        RunnerSettingsPane pane(f.scanner.get(), f.monitor.get());
        pane.show();
        QVERIFY(pane.summaryLabel()->isVisible());
        // A real mouse click on the switch turns monitoring off at once: the setting is stored and
        // saved, the timer is gone, the runners are cleared, and the summary is hidden.
        QTest::mouseClick(pane.enableSwitch(), Qt::LeftButton);
        QVERIFY(!f.scanner->configuration().showRunnerMonitoring);
        QCOMPARE(savedConfiguration().value(QStringLiteral("showRunnerMonitoring")), QJsonValue(false));
        QVERIFY(!f.monitor->refreshTimerInterval());
        QVERIFY(f.monitor->runners().isEmpty());
        QVERIFY(!pane.summaryLabel()->isVisible());
        QVERIFY(!pane.enableSwitch()->isChecked());

        pane.enableSwitch()->click();
        QVERIFY(f.scanner->configuration().showRunnerMonitoring);
        // Switching back on restores the 10 s timer straight away, even though the runners arrive
        // only with the next scan.
        QCOMPARE(f.monitor->refreshTimerInterval(), std::optional<int>(10 * millisecondsPerSecond));
        // The summary comes back only with the next synchronisation after runners arrived.
        QVERIFY(!pane.summaryLabel()->isVisible());
        f.waitForIdle();
        QCOMPARE(f.monitor->runners().size(), 3);
        QVERIFY(!pane.summaryLabel()->isVisible());

        // Refresh Now forces a scan and writes nothing.
        QFile::remove(AppConfiguration::configFilePath());
        // Records gh's run count, so a higher count after the click shows that a scan really ran.
        const int before = f.gh.runCount();
        pane.refreshNowButton()->click();
        f.waitForIdle();
        QVERIFY(f.gh.runCount() > before);
        QVERIFY(!QFile::exists(AppConfiguration::configFilePath()));
    }
};

QUORVANE_TEST_MAIN(TestRunnerSettingsPane)
#include "tst_runnersettingspane.moc"
