/*
 * Drives the settings view against a real RepositoryScanner and checks, for each control, that it
 * writes its key and sets off only its own follow-ups: a scan, a bridge client restart, a scan or
 * issue timer restart, or an extra change notification. init saves a configuration with one
 * fixture repository and bridge monitoring on. It then builds the scanner with stubbed GitHub and
 * dependency scans and a recording bridge client factory, and shows a SettingsView over it;
 * cleanup tears these down in reverse once the scanner is idle. observe snapshots the scanner's
 * timers, bridge counters and signals around one action and folds the differences into a FollowUps
 * value that the data-driven rows compare. The remaining tests cover repository paths (trimming,
 * duplicates through links, moved folders, removal), git and keyring error text shown as plain
 * text, and the bridge URL and credential rules.
 */
#include "common/GitFixture.h"
#include "common/SettingsAddAnswer.h"
#include "common/ShownText.h"
#include "common/TestHome.h"
#include "models/HomePath.h"
#include "platform/KeyringSecretStore.h"
#include "platform/MemorySecretStore.h"
#include "services/core/RepositoryIdentities.h"
#include "services/scanning/RepositoryScanner.h"
#include "views/common/ElidedLabel.h"
#include "views/common/SettingsSwitch.h"
#include "views/main/StatusBar.h"
#include "views/settings/SettingsBridgePane.h"
#include "views/settings/SettingsCard.h"
#include "views/settings/SettingsDisplayPane.h"
#include "views/settings/SettingsModel.h"
#include "views/settings/SettingsRepositoriesPane.h"
#include "views/settings/SettingsView.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Counts what the scanner does with its bridge clients; no network is involved.
struct BridgeLog
{
    // Incremented by RecordingBridgeClient::start; init expects exactly one start once monitoring
    // begins.
    int started = 0;
    // Only this counter feeds FollowUps::bridgeRestart: any change in it between before and after
    // an action counts as a restart.
    int stopped = 0;
};

// Stands in for the scanner's bridge client: start and stop only bump the shared log, so restarts
// can be counted without any connection.
class RecordingBridgeClient : public BridgeEventClient
{
public:
    explicit RecordingBridgeClient(std::shared_ptr<BridgeLog> log)
        : m_log(std::move(log))
    { }
    void start() override { ++m_log->started; }
    void stop() override { ++m_log->stopped; }

private:
    // Shared with the fixture and the factory lambda, so the log outlives each client the scanner
    // discards.
    std::shared_ptr<BridgeLog> m_log;
};

// A keyring that refuses every write with words of its own.
class RefusingSecretStore : public SecretStore
{
public:
    // The reason is stored as given and handed back unchanged on every refused write.
    explicit RefusingSecretStore(QString reason)
        : m_reason(std::move(reason))
    { }
    // Nothing is ever stored, so every read comes back empty.
    std::optional<QByteArray> read(const QString &, const QString &) override { return std::nullopt; }
    // Fails every write and reports the reason given at construction, which
    // keyringMessageShowsLiterally expects the pane to show.
    bool write(const QString &, const QString &, const QByteArray &, QString *error) override
    {
        // The error pointer is optional; with a null one the caller only gets the false result.
        if (error)
            *error = m_reason;
        return false;
    }
    void remove(const QString &, const QString &) override { }

private:
    QString m_reason;
};

// Reads the configuration file straight from disk, so checks see what was saved and not what the
// scanner holds in memory. A missing or unreadable file gives an empty object, and so does text
// that is not a JSON object.
QJsonObject savedConfiguration()
{
    QFile file(AppConfiguration::configFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// What one control set going besides writing its key.
struct FollowUps
{
    // Set when isScanningChanged fired while the action ran.
    bool scan = false;
    bool bridgeRestart = false;
    // Set when the scan timer found before the action is gone afterwards, or when a scan timer
    // exists where none did.
    bool scanTimerRestart = false;
    bool issueTimerRestart = false;
    // A second change notification after the one of the configuration itself.
    bool extraChange = false;

    // The defaulted comparison lets QCOMPARE compare whole FollowUps values field by field.
    friend bool operator==(const FollowUps &, const FollowUps &) = default;
};

// QTest uses this overload to print both sides when a FollowUps comparison fails; the text is
// copied with qstrdup because QTest frees the returned string with delete[].
char *toString(const FollowUps &f)
{
    return qstrdup(QStringLiteral("scan=%1 bridge=%2 scanTimer=%3 issueTimer=%4 extraChange=%5")
                       .arg(f.scan)
                       .arg(f.bridgeRestart)
                       .arg(f.scanTimerRestart)
                       .arg(f.issueTimerRestart)
                       .arg(f.extraChange)
                       .toUtf8()
                       .constData());
}

} // namespace

using DisplayAction = std::function<void(SettingsDisplayPane *)>;
// Registered so lambdas and FollowUps values can be columns of QTest data tables.
Q_DECLARE_METATYPE(DisplayAction)
Q_DECLARE_METATYPE(FollowUps)

class TestSettingsFollowUps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and every data row, so each row starts from a fresh
    // configuration file, fixture repository, scanner and view.
    void init();
    // Runs after each row and destroys the view before the scanner it was given.
    void cleanup();

    void displayControlWritesItsKeyAndStartsOnlyItsFollowUp_data();
    void displayControlWritesItsKeyAndStartsOnlyItsFollowUp();
    void sliderClampsAndSavesEveryValue();
    void addAndRemoveRepositorySaveWatchAndScan_data();
    void addAndRemoveRepositorySaveWatchAndScan();
    void customPathIsTrimmedAndUnreadablePathsAreMarked();
    void addingAMonitoredRepositoryAgainSaysWhere_data();
    void addingAMonitoredRepositoryAgainSaysWhere();
    void secondStoredPathToARepositoryIsOneCard();
    void movedOrReplacedRepositoryIsAddedUnderItsNewPath_data();
    void movedOrReplacedRepositoryIsAddedUnderItsNewPath();
    void removingARowKeepsTheListAndTheFileInStep_data();
    void removingARowKeepsTheListAndTheFileInStep();
    void gitsMessageShowsLiterally_data();
    void gitsMessageShowsLiterally();
    void keyringMessageShowsLiterally();
    void bridgeSwitchSavesAndRestartsTheClient();
    void bridgeCredentialsAreSavedToAndClearedFromTheStore();
    void bridgeCredentialsStayWhenNoKeyringIsAvailable_data();
    void bridgeCredentialsStayWhenNoKeyringIsAvailable();
    void bridgeUrlRuleIsTheClientsRule_data();
    void bridgeUrlRuleIsTheClientsRule();

private:
    // Runs `action` and reports what the scanner did meanwhile.
    FollowUps observe(const std::function<void()> &action);
    // Blocks until the scanner has no background work left, so signals from one step do not leak
    // into the next observe call.
    void waitUntilIdle();

    // The one repository init configures; its path is at first the only entry of repoPaths.
    std::unique_ptr<GitFixture> m_repo;
    // Shared with the bridge client factory in init so starts and stops can be counted.
    std::shared_ptr<BridgeLog> m_bridge;
    // In-memory secret store behind the view's credential store; tests query it directly to see
    // what was saved or cleared.
    std::shared_ptr<MemorySecretStore> m_secrets;
    // Declared before m_view, so as members the view is destroyed first; cleanup also resets them
    // in that order explicitly.
    std::unique_ptr<RepositoryScanner> m_scanner;
    std::unique_ptr<SettingsView> m_view;
};

void TestSettingsFollowUps::init()
{
    // Removing any leftover file keeps an earlier row's saved settings out of this one.
    QFile::remove(AppConfiguration::configFilePath());
    // A git repository named app under ~/projects, the path later tests type as ~/projects/app.
    m_repo
        = std::make_unique<GitFixture>(QStringLiteral("app"), QDir::homePath() + QStringLiteral("/projects"));
    AppConfiguration configuration;
    configuration.repoPaths = { m_repo->path() };
    configuration.gitHubBridgeMonitoringEnabled = true;
    // Saved first so the scanner loads exactly this configuration and savedConfiguration has a
    // baseline to compare against.
    QVERIFY(configuration.save());

    m_bridge = std::make_shared<BridgeLog>();
    m_secrets = std::make_shared<MemorySecretStore>();
    // The real engine with its file watcher and timers; only the gh and package-manager scans
    // are replaced.
    m_scanner = std::make_unique<RepositoryScanner>(
        AppConfiguration::load(), true,
        [](const QString &path) { return RepositoryScanner::scanRepositoryImpl(path, 0); },
        [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 5.0, 300.0,
        RepositoryScanner::Timing());
    // Dependency scans return an empty summary so no package manager is run.
    m_scanner->setDependencyScanHandler([](const QString &, bool) { return DependencySummary(); });
    // Copied to a local so the factory lambda captures the shared pointer by value rather than
    // this.
    const std::shared_ptr<BridgeLog> log = m_bridge;
    m_scanner->setBridgeClientFactory(
        [log](auto, auto) { return std::make_unique<RecordingBridgeClient>(log); });
    // Starts the bridge client through the factory above, because the saved configuration has
    // bridge monitoring enabled.
    m_scanner->startBridgeMonitoringIfEnabled();
    QCOMPARE(m_bridge->started, 1);
    // The first scan runs in the background; waiting keeps its signals out of the tests' first
    // observe call.
    waitUntilIdle();

    // Built over the memory store; tests that need another secret store build a SettingsView of
    // their own.
    m_view = std::make_unique<SettingsView>(m_scanner.get(), nullptr, GitHubBridgeCredentialStore(m_secrets));
    m_view->resize(920, 620);
    // Shown so isVisibleTo checks reflect a real layout and the view's sync on appearance runs.
    m_view->show();
}

void TestSettingsFollowUps::cleanup()
{
    // The view goes first because it was handed the scanner's raw pointer.
    m_view.reset();
    // m_scanner is null if init failed before creating it; otherwise a running scan is allowed to
    // finish before the scanner is destroyed.
    if (m_scanner)
        waitUntilIdle();
    m_scanner.reset();
    // The fixture goes last, once no scan can still be reading its repository.
    m_repo.reset();
}

void TestSettingsFollowUps::waitUntilIdle()
{
    // Polls the event loop until no scan, queued refresh, issue scan or dependency scan remains,
    // failing the test after 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!m_scanner->isScanning() && !m_scanner->queuedRefreshRequest()
                                 && !m_scanner->issueScanInProgress()
                                 && !m_scanner->dependencyScanInProgress(),
                             20000);
}

FollowUps TestSettingsFollowUps::observe(const std::function<void()> &action)
{
    // QPointer turns null when its timer is deleted, which is how a replaced timer is noticed
    // after the action.
    QPointer<QTimer> scanTimer;
    QPointer<QTimer> issueTimer;
    // The scan timer is told apart by the scanner's reported interval and the issue timer by an
    // interval of 300000 ms.
    const int scanInterval = m_scanner->scanTimerIntervalMs();
    // Only direct children of the scanner are searched.
    const QList<QTimer *> timers = m_scanner->findChildren<QTimer *>(Qt::FindDirectChildrenOnly);
    for (QTimer *timer : timers) {
        // Inactive timers are skipped; a timer matching both intervals is taken as the scan timer
        // because that branch is tested first.
        if (timer->isActive() && timer->interval() == scanInterval)
            scanTimer = timer;
        else if (timer->isActive() && timer->interval() == 300000)
            issueTimer = timer;
    }
    // Whether each timer exists before the action, for actions that create or remove one rather
    // than replace it.
    const bool hadScanTimer = m_scanner->hasScanTimer();
    const bool hadIssueTimer = m_scanner->hasIssueRefreshTimer();
    // A copy, so the counts after the action can be compared with these.
    const BridgeLog bridgeBefore = *m_bridge;
    // The spies only record what is emitted while the action runs, because nothing here spins the
    // event loop afterwards.
    QSignalSpy scanning(m_scanner.get(), &RepositoryScanner::isScanningChanged);
    QSignalSpy changes(m_scanner.get(), &RepositoryScanner::changed);
    QSignalSpy configurationChanges(m_scanner.get(), &RepositoryScanner::configurationChanged);

    action();

    FollowUps seen;
    seen.scan = !scanning.isEmpty();
    seen.bridgeRestart = m_bridge->stopped != bridgeBefore.stopped;
    // A restart is the old timer having been deleted, or a timer existing now where none did.
    // Example: with a timer before, a deleted old one gives scanTimer null and so true; a timer
    // merely restarted in place keeps the pointer set and gives false.
    seen.scanTimerRestart = (hadScanTimer && !scanTimer) || (!hadScanTimer && m_scanner->hasScanTimer());
    seen.issueTimerRestart
        = (hadIssueTimer && !issueTimer) || (!hadIssueTimer && m_scanner->hasIssueRefreshTimer());
    // Scans publish changes of their own; only controls that do not scan are counted.
    seen.extraChange = !seen.scan && changes.count() > configurationChanges.count();
    return seen;
}

void TestSettingsFollowUps::displayControlWritesItsKeyAndStartsOnlyItsFollowUp_data()
{
    // Each row pairs an action on the Display pane with the JSON key it should write, the value
    // expected both on disk and in the scanner, and the exact follow-ups it should cause.
    QTest::addColumn<DisplayAction>("act");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("expected");
    QTest::addColumn<FollowUps>("followUps");

    using Act = DisplayAction;
    // An empty FollowUps means the switch writes its key and sets off nothing else; one click
    // gives false because the switch starts on.
    QTest::newRow("remote branches") << Act([](auto *p) { p->remoteBranchesSwitch()->click(); })
                                     << "showRemoteBranches" << QJsonValue(false) << FollowUps {};
    QTest::newRow("tags") << Act([](auto *p) { p->tagsSwitch()->click(); }) << "showTags" << QJsonValue(false)
                          << FollowUps {};
    // Turning issues off both stops the bridge client and drops the issue timer; the test then
    // checks neither remains.
    QTest::newRow("issues off") << Act([](auto *p) { p->issuesSwitch()->click(); }) << "showIssues"
                                << QJsonValue(false)
                                << FollowUps { .bridgeRestart = true, .issueTimerRestart = true };
    // setCurrentIndex alone does not emit activated, which Qt emits only on user interaction, so
    // the row emits it by hand to reach the pane's handler.
    QTest::newRow("scan interval") << Act([](auto *p) {
        QComboBox *picker = p->scanIntervalPicker();
        // findData returns -1 when no item carries 15, and the row would then fail on the saved
        // value.
        const int index = picker->findData(15);
        picker->setCurrentIndex(index);
        Q_EMIT picker->activated(index);
    }) << "scanIntervalMinutes" << QJsonValue(15)
                                   << FollowUps { .scanTimerRestart = true };
    // Zero turns the interval off; the test then expects no scan timer at all.
    QTest::newRow("scan interval off") << Act([](auto *p) {
        QComboBox *picker = p->scanIntervalPicker();
        const int index = picker->findData(0);
        picker->setCurrentIndex(index);
        Q_EMIT picker->activated(index);
    }) << "scanIntervalMinutes" << QJsonValue(0)
                                       << FollowUps { .scanTimerRestart = true };
    // Picker buttons are looked up by their id in the button group, which is the enum value cast
    // to int; the choice saves as the string regular.
    QTest::newRow("app mode") << Act(
        [](auto *p) { p->appModePicker()->button(int(AppConfiguration::AppMode::Regular))->click(); })
                              << "appMode" << QJsonValue("regular") << FollowUps { .extraChange = true };
    QTest::newRow("keep awake") << Act([](auto *p) { p->keepAwakeSwitch()->click(); }) << "keepAwakeOnLaunch"
                                << QJsonValue(false) << FollowUps {};
    // setValue emits valueChanged as a drag would; 250 saves as 0.25, so the slider's steps are
    // thousandths of the opacity.
    QTest::newRow("window background")
        << Act([](auto *p) { p->appBackdropSlider()->setValue(250); }) << "appBackdropOpacity"
        << QJsonValue(0.25) << FollowUps { .extraChange = true };
    // 1000 saves as 1.0, the full opacity.
    QTest::newRow("popover background")
        << Act([](auto *p) { p->popoverBackdropSlider()->setValue(1000); }) << "popoverBackdropOpacity"
        << QJsonValue(1.0) << FollowUps { .extraChange = true };
}

void TestSettingsFollowUps::displayControlWritesItsKeyAndStartsOnlyItsFollowUp()
{
    QFETCH(DisplayAction, act);
    QFETCH(QString, key);
    QFETCH(QJsonValue, expected);
    QFETCH(FollowUps, followUps);

    // Switches the view to the Display pane; a failed cast gives null and stops the row at the
    // QVERIFY.
    m_view->setSelectedPane(SettingsPane::Display);
    auto *pane = qobject_cast<SettingsDisplayPane *>(m_view->currentPane());
    QVERIFY(pane);
    const FollowUps seen = observe([&] { act(pane); });
    // Checked both on disk and in the scanner's configuration, so a write that reaches only one of
    // them fails.
    QCOMPARE(savedConfiguration().value(key), expected);
    QCOMPARE(m_scanner->configuration().toJson().value(key), expected);
    QCOMPARE(seen, followUps);
    // Turning the interval off leaves no timer at all.
    if (key == QLatin1String("scanIntervalMinutes"))
        QCOMPARE(m_scanner->hasScanTimer(), expected.toInt() > 0);
    // Issues off must leave neither an issue refresh timer nor a bridge client.
    if (key == QLatin1String("showIssues")) {
        QVERIFY(!m_scanner->hasIssueRefreshTimer());
        QVERIFY(!m_scanner->hasBridgeClient());
    }
}

void TestSettingsFollowUps::sliderClampsAndSavesEveryValue()
{
    m_view->setSelectedPane(SettingsPane::Display);
    auto *pane = qobject_cast<SettingsDisplayPane *>(m_view->currentPane());
    QVERIFY(pane);
    // The label shows the opacity as a whole percent followed by a space and the sign.
    QCOMPARE(pane->appBackdropLabel()->text(), QStringLiteral("98 %"));
    QSignalSpy configurationChanges(m_scanner.get(), &RepositoryScanner::configurationChanged);
    // Each value differs from the one before, so each saves and emits configurationChanged once,
    // three in all; the last, 1000, ends as 1.0 and 100 %.
    for (int value : { 900, 950, 1000 })
        pane->appBackdropSlider()->setValue(value);
    QCOMPARE(configurationChanges.count(), 3);
    QCOMPARE(savedConfiguration().value("appBackdropOpacity").toDouble(), 1.0);
    QCOMPARE(pane->appBackdropLabel()->text(), QStringLiteral("100 %"));
    // Values from outside the slider are clamped.
    m_view->model()->setAppBackdropOpacity(-0.5);
    QCOMPARE(savedConfiguration().value("appBackdropOpacity").toDouble(), 0.0);
    // percentText is static, so the label format for the clamped value is checked without the
    // pane.
    QCOMPARE(SettingsDisplayPane::percentText(0.0), QStringLiteral("0 %"));
}

void TestSettingsFollowUps::addAndRemoveRepositorySaveWatchAndScan_data()
{
    // The same path is added once with the Add button and once with Return in the field.
    QTest::addColumn<bool>("withReturn");
    QTest::newRow("Add") << false;
    QTest::newRow("Return in the field") << true;
}

void TestSettingsFollowUps::addAndRemoveRepositorySaveWatchAndScan()
{
    QFETCH(bool, withReturn);
    // No pane was chosen, so the view starts on the Repositories pane, as this cast requires.
    auto *pane = qobject_cast<SettingsRepositoriesPane *>(m_view->currentPane());
    QVERIFY(pane);
    // The Add button stays off while the field is empty.
    QVERIFY(!pane->addButton()->isEnabled());
    // Return in an empty field adds nothing.
    QTest::keyClick(pane->customPathField(), Qt::Key_Return);
    // Still only the fixture repository.
    QCOMPARE(m_scanner->configuration().repoPaths.size(), 1);
    // The typed ~ is expanded to the home folder, so the stored path is the full one.
    const QString added = QDir::homePath() + QStringLiteral("/code/tool");
    // Only folders that exist are watched.
    QVERIFY(QDir().mkpath(added));
    // keyClicks types character by character, which turns the Add button on.
    QTest::keyClicks(pane->customPathField(), QStringLiteral("~/code/tool"));

    // A failed QVERIFY inside the lambdas is recorded by QTest but only returns from the lambda,
    // so the checks below still run.
    FollowUps seen = observe([&] {
        QVERIFY(addAnswered(m_view->model(), [&] {
            if (withReturn)
                QTest::keyClick(pane->customPathField(), Qt::Key_Return);
            else
                pane->addButton()->click();
        }));
    });
    // Adding a path scans and sets off nothing else: no timer or bridge restart and no extra
    // change.
    QCOMPARE(seen, FollowUps { .scan = true });
    // The new folder is watched and appended last to repoPaths, both in the file and in the
    // model's state.
    QVERIFY(m_scanner->watchedPaths().contains(added));
    QCOMPARE(savedConfiguration().value("repoPaths").toArray().last().toString(), added);
    QCOMPARE(m_view->model()->state().configuredRepoPaths.last(), added);
    // A successful add empties the field.
    QVERIFY(pane->customPathField()->text().isEmpty());
    // The scan the add started must end before the subtitle is read and before removal is
    // observed.
    waitUntilIdle();

    // subtitle returns an optional, so it is compared with one; two stored paths read as 2
    // configured.
    QVERIFY(pane->repositoriesCard()->subtitle() == std::optional<QString>(QStringLiteral("2 configured")));

    QToolButton *remove = nullptr;
    // Rows are found by object name and matched on their path property; rows not visible in the
    // pane are skipped.
    for (QToolButton *button : pane->findChildren<QToolButton *>(QStringLiteral("removeRepoButton"))) {
        if (button->isVisibleTo(pane) && button->parentWidget()->property("path").toString() == added)
            remove = button;
    }
    QVERIFY(remove);
    // Removing also only scans, and the path leaves the watch list and the file.
    seen = observe([&] { remove->click(); });
    QCOMPARE(seen, FollowUps { .scan = true });
    QVERIFY(!m_scanner->watchedPaths().contains(added));
    QVERIFY(!savedConfiguration().value("repoPaths").toArray().contains(added));
    QVERIFY(pane->repositoriesCard()->subtitle() == std::optional<QString>(QStringLiteral("1 configured")));
    waitUntilIdle();
}

void TestSettingsFollowUps::customPathIsTrimmedAndUnreadablePathsAreMarked()
{
    auto *pane = qobject_cast<SettingsRepositoriesPane *>(m_view->currentPane());
    QVERIFY(pane);
    // Lists each visible row as its path abbreviated with ~ and its problem text, empty when the
    // row has no problem label, joined by a bar.
    const auto problemTexts = [pane] {
        QStringList texts;
        for (QWidget *row : pane->findChildren<QWidget *>(QStringLiteral("repoRow"))) {
            if (!row->isVisibleTo(pane))
                continue;
            const auto *label = row->findChild<ElidedLabel *>(QStringLiteral("repoProblemLabel"));
            texts.append(HomePath::abbreviate(row->property("path").toString()) + QLatin1String(" | ")
                         + (label ? label->text() : QString()));
        }
        return texts;
    };
    // A status bar over the same scanner, so its tooltip can be checked for the count of
    // unreadable repositories.
    StatusBar bar(m_scanner.get(), nullptr);

    // Blanks alone are no path: the button stays off and adding does nothing.
    QTest::keyClicks(pane->customPathField(), QStringLiteral("   "));
    QVERIFY(!pane->addButton()->isEnabled());
    // Called on the model directly, past the disabled button, to show the model itself ignores a
    // blank path.
    m_view->model()->addCustomPath();
    QCOMPARE(m_scanner->configuration().repoPaths, QStringList { m_repo->path() });
    QCOMPARE(m_view->model()->state().configuredRepoPaths, QStringList { m_repo->path() });

    // A path that does not exist yet is added, trimmed, and marked once scanned.
    pane->customPathField()->clear();
    // Blanks on both sides are trimmed and ~ expanded, so the stored path is the home folder plus
    // /code/not-yet.
    QTest::keyClicks(pane->customPathField(), QStringLiteral("  ~/code/not-yet  "));
    QVERIFY(pane->addButton()->isEnabled());
    QVERIFY(addAnswered(m_view->model(), [&] { pane->addButton()->click(); }));
    const QString added = QDir::homePath() + QStringLiteral("/code/not-yet");
    QCOMPARE(m_scanner->configuration().repoPaths, (QStringList { m_repo->path(), added }));
    waitUntilIdle();
    // The fixture row has an empty problem text; the missing folder's row reports it once the scan
    // has run.
    QCOMPARE(problemTexts(),
             (QStringList { QStringLiteral("~/projects/app | "),
                            QStringLiteral("~/code/not-yet | Missing: the folder does not exist") }));
    // The tooltip is split into lines and one of them must give the unreadable count; on failure
    // the whole tooltip is printed.
    QVERIFY2(bar.toolTip()
                 .split(QLatin1Char('\n'))
                 .contains(QStringLiteral("1 configured repository could not be read")),
             qPrintable(bar.toolTip()));

    // A folder that is no repository says so.
    QVERIFY(QDir().mkpath(added));
    // Making the folder is not enough on its own: a manual full refresh rescans, and the row then
    // says it is no git repository.
    m_scanner->requestRefresh(RepositoryRefreshRequest::manualFull());
    waitUntilIdle();
    QCOMPARE(problemTexts().last(), QStringLiteral("~/code/not-yet | Not a git repository"));
    // The folder is removed again before the test ends.
    QVERIFY(QDir(added).removeRecursively());
}

void TestSettingsFollowUps::addingAMonitoredRepositoryAgainSaysWhere_data()
{
    // Each row types another spelling of the fixture's path: the ~ form, the full form with a
    // trailing slash, and two forms through a link to ~/projects.
    QTest::addColumn<QString>("typed");
    QTest::newRow("same path") << QStringLiteral("~/projects/app");
    QTest::newRow("full path, trailing slash") << QDir::homePath() + QStringLiteral("/projects/app/");
    QTest::newRow("through a link") << QStringLiteral("~/linked/app");
    // The dot-dot and double slashes must lead to the same repository as the plain link form.
    QTest::newRow("through a link, untidy") << QStringLiteral("~/linked/../linked//app/");
}

// A repository is one repository whatever path leads to it: adding it again adds nothing
// and says where it is monitored.
void TestSettingsFollowUps::addingAMonitoredRepositoryAgainSaysWhere()
{
    QFETCH(QString, typed);
    const QString link = QDir::homePath() + QStringLiteral("/linked");
    // ~/linked points at ~/projects, so ~/linked/app reaches the fixture under another path;
    // QFile::link fails if the link already exists.
    QVERIFY(QFile::link(QDir::homePath() + QStringLiteral("/projects"), link));
    // The guard removes the link however the test ends, a failed check included.
    const auto removeLink = qScopeGuard([link] { QFile::remove(link); });
    auto *pane = qobject_cast<SettingsRepositoriesPane *>(m_view->currentPane());
    QVERIFY(pane);
    QVERIFY(!pane->addMessageLabel()->isVisibleTo(pane));
    // Kept to show afterwards that nothing was written to the file.
    const QJsonObject saved = savedConfiguration();

    QTest::keyClicks(pane->customPathField(), typed);
    const FollowUps seen
        = observe([&] { QVERIFY(addAnswered(m_view->model(), [&] { pane->addButton()->click(); })); });
    // A duplicate sets off nothing at all.
    QCOMPARE(seen, FollowUps {});
    QCOMPARE(m_scanner->configuration().repoPaths, QStringList { m_repo->path() });
    QCOMPARE(m_view->model()->state().configuredRepoPaths, QStringList { m_repo->path() });
    QCOMPARE(savedConfiguration(), saved);
    // The message quotes the path the repository is stored under, abbreviated with ~, whatever
    // spelling was typed.
    QCOMPARE(pane->addMessageLabel()->text(), QStringLiteral("Already monitored as ~/projects/app"));
    // Plain text, so markup in a stored path is shown as characters and never rendered.
    QCOMPARE(pane->addMessageLabel()->textFormat(), Qt::PlainText);
    QVERIFY(pane->addMessageLabel()->isVisibleTo(pane));
    // The field is emptied as after an add: the next path typed is a path of its own.
    QVERIFY(pane->customPathField()->text().isEmpty());
    QVERIFY(!pane->addButton()->isEnabled());
    QVERIFY(pane->repositoriesCard()->subtitle() == std::optional<QString>(QStringLiteral("1 configured")));

    // Another repository through the same link is added as written, and the message goes.
    QTest::keyClicks(pane->customPathField(), QStringLiteral("~/linked/other"));
    // A repository not yet monitored is stored with the link kept in its path, not resolved to
    // ~/projects/other.
    QVERIFY(addAnswered(m_view->model(), [&] { pane->addButton()->click(); }));
    QCOMPARE(m_scanner->configuration().repoPaths,
             (QStringList { m_repo->path(), link + QStringLiteral("/other") }));
    // A successful add hides the earlier duplicate message.
    QVERIFY(!pane->addMessageLabel()->isVisibleTo(pane));
    QVERIFY(pane->customPathField()->text().isEmpty());
    waitUntilIdle();
}

// An earlier version may have stored a second path to a repository: it is read and shown once,
// under the first path; the file keeps both, and the second's row says where it is monitored.
void TestSettingsFollowUps::secondStoredPathToARepositoryIsOneCard()
{
    const QString link = QDir::homePath() + QStringLiteral("/linked");
    QVERIFY(QFile::link(QDir::homePath() + QStringLiteral("/projects"), link));
    const auto removeLink = qScopeGuard([link] { QFile::remove(link); });
    AppConfiguration configuration = m_scanner->configuration();
    // Two spellings of the fixture: first through the link with a trailing slash, then the plain
    // full path.
    const QStringList stored { QStringLiteral("~/linked/app/"), m_repo->path() };
    configuration.repoPaths = stored;
    // Set on the scanner directly, past the settings view and its duplicate check.
    m_scanner->setConfiguration(configuration);
    m_scanner->requestRefresh(RepositoryRefreshRequest::manualFull());
    waitUntilIdle();
    // Both paths reach one repository, listed under the first path in its full form,
    // home/linked/app, without ~ or trailing slash.
    QCOMPARE(m_scanner->repositories().size(), 1);
    QCOMPARE(m_scanner->repositories().first().path(), link + QStringLiteral("/app"));
    QVERIFY(m_scanner->unreadableRepositories().isEmpty());

    // The list tells the second path by what the scanner looked up, without asking the file
    // system as it is built; opening it looks the stored paths up once more, in the background,
    // as folders may have moved since.
    const quint64 lookUps = RepositoryIdentities::fileSystemLookups();
    // Lists each visible row as its stored path and its monitored-as text, joined by a bar.
    const auto rows = [this] {
        auto *pane = qobject_cast<SettingsRepositoriesPane *>(m_view->currentPane());
        QStringList texts;
        for (QWidget *row : pane->findChildren<QWidget *>(QStringLiteral("repoRow"))) {
            if (!row->isVisibleTo(pane))
                continue;
            const auto *label = row->findChild<ElidedLabel *>(QStringLiteral("repoMonitoredAsLabel"));
            texts.append(row->property("path").toString() + QLatin1String(" | ")
                         + (label ? label->text() : QString()));
        }
        return texts;
    };
    // Hiding and showing again rebuilds the list and starts the background look-ups.
    m_view->hide();
    m_view->show();
    QVERIFY(qobject_cast<SettingsRepositoriesPane *>(m_view->currentPane()));
    // Rows keep the stored spelling; only the second says where the repository is monitored,
    // quoting the first stored path as written.
    QCOMPARE(rows(),
             (QStringList { QStringLiteral("~/linked/app/ | "),
                            m_repo->path() + QStringLiteral(" | Already monitored as ~/linked/app/") }));
    // Polled because the look-ups run in the background; one per stored path, so two more here.
    QTRY_COMPARE(RepositoryIdentities::fileSystemLookups(), lookUps + stored.size());
    // Saving after both paths were read must keep both, in their order, though only one repository
    // is shown.
    m_scanner->saveConfiguration();
    QCOMPARE(savedConfiguration().value("repoPaths").toArray(), QJsonArray::fromStringList(stored));

    // Moved away while the app runs, the two paths lead nowhere alike: once Settings is open
    // again, neither row says it is monitored as the other.
    const QString moved = m_repo->path() + QStringLiteral("-v2");
    // Renaming the real folder leaves neither stored path leading anywhere.
    QVERIFY(QDir().rename(m_repo->path(), moved));
    // Renamed back however the test ends, so cleanup finds the fixture where it made it.
    const auto moveBack = qScopeGuard([this, moved] { QDir().rename(moved, m_repo->path()); });
    m_view->hide();
    m_view->show();
    // Polled because the fresh look-ups run in the background; until they finish the old
    // monitored-as text may still show.
    QTRY_COMPARE(
        rows(), (QStringList { QStringLiteral("~/linked/app/ | "), m_repo->path() + QStringLiteral(" | ") }));
    waitUntilIdle();
}

// A monitored folder renamed, or deleted and another made (which may get the freed inode), is
// no longer the repository it was: its new path is added, and the old entry stays as it is.
void TestSettingsFollowUps::movedOrReplacedRepositoryIsAddedUnderItsNewPath_data()
{
    // True renames the folder to app-v2; false deletes it and makes an empty folder at app-v2.
    QTest::addColumn<bool>("renamed");
    QTest::newRow("renamed") << true;
    QTest::newRow("deleted, another made") << false;
}

void TestSettingsFollowUps::movedOrReplacedRepositoryIsAddedUnderItsNewPath()
{
    QFETCH(bool, renamed);
    auto *pane = qobject_cast<SettingsRepositoriesPane *>(m_view->currentPane());
    QVERIFY(pane);
    // The first scan must finish so the fixture is known before its folder changes.
    waitUntilIdle();
    // The fixture's identity key before the change, to tell whether the new folder came out under
    // the same one.
    const QString key = RepositoryIdentities::key(m_repo->path());
    const QString newPath = QDir::homePath() + QStringLiteral("/projects/app-v2");
    const auto cleanUp = qScopeGuard([newPath] { QDir(newPath).removeRecursively(); });
    if (renamed) {
        QVERIFY(QDir().rename(m_repo->path(), newPath));
    } else {
        QVERIFY(QDir(m_repo->path()).removeRecursively());
        QVERIFY(QDir().mkpath(newPath));
        // Only logged: the test must pass whether or not the new folder got the same key.
        if (RepositoryIdentities::key(newPath) != key)
            qInfo("the file system gave the new folder another inode");
    }
    QTest::keyClicks(pane->customPathField(), QStringLiteral("~/projects/app-v2"));
    QVERIFY(addAnswered(m_view->model(), [&] { pane->addButton()->click(); }));
    // No duplicate message: the new path is added even when the file system reused the old
    // folder's key.
    QCOMPARE(pane->addMessageLabel()->text(), QString());
    QVERIFY(!pane->addMessageLabel()->isVisibleTo(pane));
    const QStringList both { m_repo->path(), newPath };
    QCOMPARE(m_scanner->configuration().repoPaths, both);
    QCOMPARE(m_view->model()->state().configuredRepoPaths, both);
    QCOMPARE(savedConfiguration().value("repoPaths").toArray(), QJsonArray::fromStringList(both));
    waitUntilIdle();
    // After the scan the old path is missing; the new path has a problem only when it is an empty
    // folder rather than the renamed repository.
    QCOMPARE(m_scanner->readProblemFor(m_repo->path())->kind(), RepositoryReadProblem::Kind::Missing);
    QCOMPARE(m_scanner->readProblemFor(newPath).has_value(), !renamed);
    // The renamed folder is moved back for cleanup; in the other case the fixture is gone and the
    // guard removes the empty folder.
    if (renamed)
        QVERIFY(QDir().rename(newPath, m_repo->path()));
}

void TestSettingsFollowUps::removingARowKeepsTheListAndTheFileInStep_data()
{
    // Each row removes one of three stored spellings of the fixture and gives the repoPaths
    // expected afterwards and whether the repository is still monitored.
    QTest::addColumn<int>("removedRow");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<bool>("stillMonitored");
    const QString tilde = QStringLiteral("~/projects/app");
    const QString full = QDir::homePath() + QStringLiteral("/projects/app/");
    const QString linked = QStringLiteral("~/linked/app");
    // The row of the path the repository is monitored under stands for the repository.
    QTest::newRow("the monitored path") << 0 << QStringList {} << false;
    // A later path to it goes alone; the repository stays under the first.
    QTest::newRow("a later spelling") << 1 << QStringList { tilde, linked } << true;
    // Row 2 is the link spelling; the ~ and full forms stay, and the repository stays under the ~
    // form.
    QTest::newRow("a later path through a link") << 2 << QStringList { tilde, full } << true;
}

// One repository stored under three spellings: whichever row is removed, the list shows what the
// file holds afterwards, and removing the row it is monitored under ends its monitoring.
void TestSettingsFollowUps::removingARowKeepsTheListAndTheFileInStep()
{
    QFETCH(int, removedRow);
    QFETCH(QStringList, remaining);
    QFETCH(bool, stillMonitored);
    const QString link = QDir::homePath() + QStringLiteral("/linked");
    QVERIFY(QFile::link(QDir::homePath() + QStringLiteral("/projects"), link));
    const auto removeLink = qScopeGuard([link] { QFile::remove(link); });
    AppConfiguration configuration = m_scanner->configuration();
    // Three spellings of one repository: the ~ form, the full form with a trailing slash, and the
    // form through the link.
    configuration.repoPaths
        = { QStringLiteral("~/projects/app"), QDir::homePath() + QStringLiteral("/projects/app/"),
            QStringLiteral("~/linked/app") };
    m_scanner->setConfiguration(configuration);
    // Saved so the file holds all three before any row is removed.
    m_scanner->saveConfiguration();
    m_scanner->requestRefresh(RepositoryRefreshRequest::manualFull());
    waitUntilIdle();
    // One repository despite three stored paths.
    QCOMPARE(m_scanner->repositories().size(), 1);
    // Shown again so the list is rebuilt from this configuration.
    m_view->hide();
    m_view->show();
    auto *pane = qobject_cast<SettingsRepositoriesPane *>(m_view->currentPane());
    QVERIFY(pane);
    // Returns the visible rows in widget order, which the data rows index into.
    const auto rows = [pane] {
        QList<QWidget *> shown;
        for (QWidget *row : pane->findChildren<QWidget *>(QStringLiteral("repoRow"))) {
            if (row->isVisibleTo(pane))
                shown.append(row);
        }
        return shown;
    };
    QCOMPARE(rows().size(), 3);

    // Clicks the remove button inside the row at the data row's index.
    rows().at(removedRow)->findChild<QToolButton *>(QStringLiteral("removeRepoButton"))->click();
    waitUntilIdle();
    QStringList listed;
    for (const QWidget *row : rows())
        listed.append(row->property("path").toString());
    // The scanner, the file, the listed rows and the model's state must all hold the same
    // remaining paths.
    QCOMPARE(m_scanner->configuration().repoPaths, remaining);
    QCOMPARE(savedConfiguration().value("repoPaths").toArray(), QJsonArray::fromStringList(remaining));
    QCOMPARE(listed, remaining);
    QCOMPARE(m_view->model()->state().configuredRepoPaths, remaining);
    QVERIFY(pane->repositoriesCard()->subtitle()
            == std::optional<QString>(QStringLiteral("%1 configured").arg(remaining.size())));
    // The repository stays scanned and watched only when a later spelling was removed.
    QCOMPARE(m_scanner->repositories().size(), stillMonitored ? 1 : 0);
    QCOMPARE(m_scanner->watchedPaths().contains(m_repo->path()), stillMonitored);
}

void TestSettingsFollowUps::gitsMessageShowsLiterally_data()
{
    // Each row writes content into one file of a fresh repository, then gives the problem text
    // expected on its row and the tooltip as shown.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("shownTip");
    // git quotes the value in its error; the value may hold markup and directional controls.
    const QString value
        = QStringLiteral("<h1 style=\"color:red\">Big</h1> pay\u061C100-999\u061C \u202Eevil");
    // %1 takes the value as written for the label and a changed form of it for the tooltip.
    const QString reason = QStringLiteral("git failed: fatal: bad boolean config value '%1' for 'core.bare'");
    QTest::newRow("markup and directional controls")
        << QStringLiteral(".git/config")
        << (QByteArray("[core]\n\trepositoryformatversion = 0\n\tbare = \"")
            + value.toUtf8().replace("\"", "\\\"") + QByteArray("\"\n"))
        << reason.arg(value)
        // The tooltip breaks its long line at the last blank before 80 characters.
        << reason.arg(QStringLiteral("<h1 style=\"color:red\">Big</h1>\npay\uFFFD100-999\uFFFD \uFFFDevil"));
    // HEAD resolves with a corrupt index; the status the scan reads does not.
    QTest::newRow("corrupt index") << QStringLiteral(".git/index") << QByteArray(64, 'x')
                                   << QStringLiteral("git failed: error: bad signature 0x78787878")
                                   << QStringLiteral("git failed: error: bad signature 0x78787878\n"
                                                     "fatal: index file corrupt");
}

// What git says of a repository it cannot read is its own text: shown as it stands, the
// tooltip with all of it.
void TestSettingsFollowUps::gitsMessageShowsLiterally()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, problem);
    QFETCH(QString, shownTip);
    auto *pane = qobject_cast<SettingsRepositoriesPane *>(m_view->currentPane());
    QVERIFY(pane);
    // A second repository next to the fixture; one of its files is overwritten right after
    // creation.
    GitFixture broken(QStringLiteral("broken"), QDir::homePath() + QStringLiteral("/projects"));
    broken.writeFile(file, content);
    QTest::keyClicks(pane->customPathField(), QStringLiteral("~/projects/broken"));
    // Added through the pane so the scan reports the problem on its row.
    QVERIFY(addAnswered(m_view->model(), [&] { pane->addButton()->click(); }));
    waitUntilIdle();

    const ElidedLabel *label = nullptr;
    for (QWidget *row : pane->findChildren<QWidget *>(QStringLiteral("repoRow"))) {
        if (row->isVisibleTo(pane) && row->property("path").toString() == broken.path())
            label = row->findChild<ElidedLabel *>(QStringLiteral("repoProblemLabel"));
    }
    QVERIFY(label);
    // The label text is git's message as produced, markup and controls unchanged.
    QCOMPARE(label->text(), problem);
    // The tooltip is compared as ShownText::ofAutoText renders it, and the text the label displays
    // must carry no directional control.
    QCOMPARE(ShownText::ofAutoText(label->toolTip()), shownTip);
    QVERIFY(!ShownText::hasDirectionalControl(label->displayedText()));
}

void TestSettingsFollowUps::bridgeSwitchSavesAndRestartsTheClient()
{
    m_view->setSelectedPane(SettingsPane::Bridge);
    auto *pane = qobject_cast<SettingsBridgePane *>(m_view->currentPane());
    QVERIFY(pane);
    // Bridge monitoring starts on, as init saved it.
    QVERIFY(pane->enableSwitch()->isChecked());
    FollowUps seen = observe([&] { pane->enableSwitch()->click(); });
    // Turning it off stops the client, seen as a bridge restart, and saves false.
    QCOMPARE(seen, FollowUps { .bridgeRestart = true });
    QCOMPARE(savedConfiguration().value("gitHubBridgeMonitoringEnabled"), QJsonValue(false));
    QVERIFY(!m_scanner->hasBridgeClient());

    const int started = m_bridge->started;
    // Turning it back on only starts a client: nothing stops, so observe reports nothing, while
    // started goes up by one.
    seen = observe([&] { pane->enableSwitch()->click(); });
    QCOMPARE(seen, FollowUps {});
    QCOMPARE(m_bridge->started, started + 1);
    QVERIFY(m_scanner->hasBridgeClient());
}

void TestSettingsFollowUps::bridgeCredentialsAreSavedToAndClearedFromTheStore()
{
    // A second handle on the same memory store the view uses.
    const GitHubBridgeCredentialStore store(m_secrets);
    // A token stored before the view appears, to check that the pane never puts it in the field.
    store.upsert(GitHubBridgeCredentialStore::kTokenAccount, QStringLiteral("old-secret"));
    // Shown again: the sync runs on every appearance.
    m_view->hide();
    m_view->show();
    m_view->setSelectedPane(SettingsPane::Bridge);
    auto *pane = qobject_cast<SettingsBridgePane *>(m_view->currentPane());
    QVERIFY(pane);
    // The field stays empty although a token is stored; the placeholder and the note say one is
    // kept.
    QVERIFY(pane->tokenField()->text().isEmpty());
    QCOMPARE(pane->tokenField()->echoMode(), QLineEdit::Password);
    QCOMPARE(pane->tokenField()->placeholderText(), QStringLiteral("Stored token unchanged"));
    QVERIFY(pane->storedTokenNote()->isVisibleTo(pane));
    QVERIFY(!pane->saveButton()->isEnabled());

    // A rejected URL stores nothing, restarts nothing.
    pane->urlField()->setText(QStringLiteral("bridge.example.org"));
    pane->tokenField()->setText(QStringLiteral("new-secret"));
    FollowUps seen = observe([&] { pane->saveButton()->click(); });
    QCOMPARE(seen, FollowUps {});
    QVERIFY(pane->validationLabel()->isVisibleTo(pane));
    QCOMPARE(pane->validationLabel()->text(),
             QStringLiteral("Use HTTPS for the bridge URL. HTTP is only allowed for localhost."));
    // The old token stays and no URL is stored.
    QCOMPARE(store.read(GitHubBridgeCredentialStore::kTokenAccount), QStringLiteral("old-secret"));
    QVERIFY(!store.read(GitHubBridgeCredentialStore::kUrlAccount));

    // Saved trimmed; an empty token field would keep the old token, a typed one replaces it.
    pane->urlField()->setText(QStringLiteral("  https://bridge.example.org/events \n"));
    seen = observe([&] { pane->saveButton()->click(); });
    // A successful save stops the client, seen as a restart.
    QCOMPARE(seen, FollowUps { .bridgeRestart = true });
    QCOMPARE(store.read(GitHubBridgeCredentialStore::kUrlAccount),
             QStringLiteral("https://bridge.example.org/events"));
    QCOMPARE(store.read(GitHubBridgeCredentialStore::kTokenAccount), QStringLiteral("new-secret"));
    QCOMPARE(pane->urlField()->text(), QStringLiteral("https://bridge.example.org/events"));
    QVERIFY(pane->tokenField()->text().isEmpty());
    QVERIFY(!pane->validationLabel()->isVisibleTo(pane));
    QVERIFY(pane->storedTokenNote()->isVisibleTo(pane));
    // The credentials live only in the store: the configuration has no url key and its text holds
    // no token.
    QVERIFY(!savedConfiguration().contains(QStringLiteral("url")));
    QFile file(AppConfiguration::configFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("new-secret"));

    // Saving again with an empty token field keeps the stored token and still restarts the client.
    seen = observe([&] { pane->saveButton()->click(); });
    QCOMPARE(seen, FollowUps { .bridgeRestart = true });
    QCOMPARE(store.read(GitHubBridgeCredentialStore::kTokenAccount), QStringLiteral("new-secret"));

    // Clearing empties the store, the URL field and the note, and restarts the client.
    seen = observe([&] { pane->clearButton()->click(); });
    QCOMPARE(seen, FollowUps { .bridgeRestart = true });
    QCOMPARE(m_secrets->itemCount(), 0);
    QVERIFY(pane->urlField()->text().isEmpty());
    QVERIFY(!pane->storedTokenNote()->isVisibleTo(pane));
    QCOMPARE(pane->tokenField()->placeholderText(), QStringLiteral("Bridge client token"));
}

void TestSettingsFollowUps::bridgeCredentialsStayWhenNoKeyringIsAvailable_data()
{
    QTest::addColumn<bool>("withBus");
    QTest::newRow("no session bus") << false;
    QTest::newRow("session bus without a Secret Service") << true;
}

void TestSettingsFollowUps::bridgeCredentialsStayWhenNoKeyringIsAvailable()
{
    QFETCH(bool, withBus);
    QTemporaryDir busDir;
    QProcess daemon;
    // An address under a folder that does not exist, so connecting to a session bus fails.
    QByteArray address = "unix:path=/nonexistent/quorvane-test-bus";
    if (withBus) {
        // A session bus of its own that offers no service at all.
        QFile config(busDir.filePath(QStringLiteral("session.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(
            "<busconfig><type>session</type><listen>unix:tmpdir=" + busDir.path().toUtf8()
            + "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
              "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
        config.close();
        // --nofork keeps the daemon a child of the QProcess, and --print-address writes the bus
        // address as its first line.
        daemon.start(QStringLiteral("dbus-daemon"),
                     { QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address") });
        QVERIFY2(daemon.waitForStarted(), qPrintable(daemon.errorString()));
        // Waits up to 10 seconds per read until a whole line has arrived.
        while (!daemon.canReadLine())
            QVERIFY(daemon.waitForReadyRead(10000));
        address = daemon.readLine().trimmed();
    }
    const QByteArray oldAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Changed for this test only; the guard writes the old value back however the test ends.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    const auto restore = qScopeGuard([&] { qputenv("DBUS_SESSION_BUS_ADDRESS", oldAddress); });

    // A view of its own over a real keyring store, which finds no Secret Service on either bus.
    SettingsView view(m_scanner.get(), nullptr,
                      GitHubBridgeCredentialStore(std::make_shared<KeyringSecretStore>()));
    view.show();
    view.setSelectedPane(SettingsPane::Bridge);
    auto *pane = qobject_cast<SettingsBridgePane *>(view.currentPane());
    QVERIFY(pane);
    pane->urlField()->setText(QStringLiteral("https://bridge.example.org/events"));
    pane->tokenField()->setText(QStringLiteral("typed-secret-7c1e"));
    // The spies must see nothing: a failed store neither scans nor restarts the client.
    const FollowUps seen = observe([&] { pane->saveButton()->click(); });

    // Said in the pane, what was typed is still there, and nothing restarts.
    QCOMPARE(seen, FollowUps {});
    QVERIFY(pane->validationLabel()->isVisibleTo(pane));
    QCOMPARE(pane->validationLabel()->text(),
             QStringLiteral("Could not store the credentials: no keyring (Secret Service) is available"));
    // The keyring's own words, when it gives some, are shown as they are.
    QCOMPARE(pane->validationLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(pane->urlField()->text(), QStringLiteral("https://bridge.example.org/events"));
    QCOMPARE(pane->tokenField()->text(), QStringLiteral("typed-secret-7c1e"));
    QVERIFY(!pane->storedTokenNote()->isVisibleTo(pane));
    // Nor is it kept in a file instead.
    QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains("typed-secret-7c1e"), qPrintable(file.fileName()));
    }
}

void TestSettingsFollowUps::keyringMessageShowsLiterally()
{
    // The refusing store gives markup and directional controls as its reason.
    SettingsView view(m_scanner.get(), nullptr,
                      GitHubBridgeCredentialStore(std::make_shared<RefusingSecretStore>(
                          QStringLiteral("<b>locked</b> by \u202Eresu\u061C"))));
    view.show();
    view.setSelectedPane(SettingsPane::Bridge);
    auto *pane = qobject_cast<SettingsBridgePane *>(view.currentPane());
    QVERIFY(pane);
    pane->urlField()->setText(QStringLiteral("https://bridge.example.org/events"));
    // No token is typed; the save still tries to write and meets the refusal.
    pane->saveButton()->click();
    QCOMPARE(pane->validationLabel()->textFormat(), Qt::PlainText);
    // The markup stays as characters in the plain-text label, and the directional controls are
    // replaced by U+FFFD.
    QCOMPARE(pane->validationLabel()->text(),
             QStringLiteral("Could not store the credentials: <b>locked</b> by \uFFFDresu\uFFFD"));
}

void TestSettingsFollowUps::bridgeUrlRuleIsTheClientsRule_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://bridge.example.org/events" << true;
    QTest::newRow("http localhost with port and path") << "http://localhost:8080/stream" << true;
    QTest::newRow("capitals") << "HTTP://LOCALHOST:8080/stream" << true;
    QTest::newRow("http loopback address") << "http://127.0.0.1:9000" << true;
    QTest::newRow("http other host") << "http://bridge.example.org" << false;
    QTest::newRow("no scheme") << "bridge.example.org" << false;
    QTest::newRow("other scheme") << "ftp://bridge.example.org" << false;
    // A scheme with no host is refused.
    QTest::newRow("no host") << "https://" << false;
}

void TestSettingsFollowUps::bridgeUrlRuleIsTheClientsRule()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    // The rule is a static function, checked without any view.
    QCOMPARE(SettingsModel::isAllowedGitHubBridgeURL(url), allowed);
}

QUORVANE_TEST_MAIN(TestSettingsFollowUps)
#include "tst_settingsfollowups.moc"
