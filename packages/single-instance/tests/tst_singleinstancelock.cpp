/*
 * Tests SingleInstanceController::start and SingleInstanceStartup::start inside one process. It
 * checks where a configuration puts its lock file, request folder and signal name, and that taking
 * the lock writes this process's id into the lock file and keeps one descriptor open on it. A
 * second start against a held lock reports AlreadyRunning and wakes the holder, while a lock error
 * gives Failed with an exact message yet still sends the signal. The allowMultipleInstances
 * setting can turn the lock off entirely, and destroying or releasing a controller frees both lock
 * and listener. An activation that arrives before a handler is set waits as pending and is
 * delivered once when the handler is set.
 */
#include "DuplicateLaunchSignal.h"
#include "SingleInstanceController.h"
#include "SingleInstanceStartup.h"
#include "common/TestHome.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // Returns empty bytes when the file cannot be opened, so a missing lock file compares unequal
    // to any pid line.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // A failed open is recorded by QVERIFY, which returns from this helper only.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// Descriptors of this process that refer to `path`.
int openDescriptorsOn(const QString &path)
{
    // Entries under /proc/self/fd are symlinks to resolved paths, so `path` is made canonical
    // before comparing; each matching descriptor counts once.
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        count += QFile::symLinkTarget(fds.filePath(fd)) == target ? 1 : 0;
    return count;
}

QByteArray pidLine()
{
    // Expected lock file content: the decimal process id and one line feed.
    return QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
}

SingleInstanceConfiguration configIn(const QString &dir, const QString &id)
{
    return SingleInstanceConfiguration(id, SingleInstancePolicy::alwaysSingle(),
                                       SingleInstanceLockLocation::directory(QUrl::fromLocalFile(dir)));
}

DuplicateLaunchRequest emptyRequest()
{
    // An empty request is only signalled, never stored, so its timestamp does not matter here.
    return DuplicateLaunchRequest({}, {}, QDateTime::currentDateTimeUtc());
}

} // namespace

class TestSingleInstanceLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void configurationPaths();
    void emptyIdentifierFallsBackToApplicationName();
    void acquireRecordsProcessId_data();
    void acquireRecordsProcessId();
    void heldLockReportsAlreadyRunningAndWakesHolder();
    void lockErrorsFailAndStillSignal_data();
    void lockErrorsFailAndStillSignal();
    void allowMultipleInstancesPolicy_data();
    void allowMultipleInstancesPolicy();
    void launchBeforeHandlerIsDeliveredOnceWhenSet();
    void destroyedControllerReleasesLockAndListener();
    void releasedControllerLetsTheNextLaunchRun();
};

void TestSingleInstanceLock::configurationPaths()
{
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // The comparisons below expect XDG_DATA_HOME to be set, since applicationSupport places the
    // lock folder under it.
    QVERIFY(!dataHome.isEmpty());
    const SingleInstanceConfiguration app(
        QStringLiteral("com.local.Quorvane"),
        SingleInstancePolicy::userDefaults(nullptr, QStringLiteral("allowMultipleInstances")),
        SingleInstanceLockLocation::applicationSupport());
    // By default the lock file is the identifier plus .lock, inside a folder named after the
    // identifier; the request folder DuplicateLaunchRequests sits beside it.
    QCOMPARE(app.lockUrl().toLocalFile(),
             dataHome + QStringLiteral("/com.local.Quorvane/com.local.Quorvane.lock"));
    QCOMPARE(app.duplicateLaunchRequestsUrl().toLocalFile(),
             dataHome + QStringLiteral("/com.local.Quorvane/DuplicateLaunchRequests"));
    // The default signal name appends .single-instance.activate to the identifier.
    QCOMPARE(app.activationSignalName(), QStringLiteral("com.local.Quorvane.single-instance.activate"));

    const SingleInstanceConfiguration custom(
        QStringLiteral("org.example.Tool"), SingleInstancePolicy::alwaysSingle(),
        SingleInstanceLockLocation::directory(QUrl::fromLocalFile(QStringLiteral("/base"))),
        QStringLiteral("tool.pid"), QStringLiteral("wake-up"));
    // An explicit lock file name and signal name replace the defaults, while the folder is still
    // named after the identifier.
    QCOMPARE(custom.lockUrl().toLocalFile(), QStringLiteral("/base/org.example.Tool/tool.pid"));
    QCOMPARE(custom.duplicateLaunchRequestsUrl().toLocalFile(),
             QStringLiteral("/base/org.example.Tool/DuplicateLaunchRequests"));
    QCOMPARE(custom.activationSignalName(), QStringLiteral("wake-up"));
}

void TestSingleInstanceLock::emptyIdentifierFallsBackToApplicationName()
{
    // The application name is changed only while the configuration is built and restored at once,
    // so the checks after the restore show the fallback is read at construction.
    const QString before = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("Sample"));
    const SingleInstanceConfiguration config(
        QString(), SingleInstancePolicy::alwaysSingle(),
        SingleInstanceLockLocation::directory(QUrl::fromLocalFile(QStringLiteral("/b"))));
    QCoreApplication::setApplicationName(before);
    QCOMPARE(config.bundleIdentifier(), QStringLiteral("Sample"));
    QCOMPARE(config.lockUrl().toLocalFile(), QStringLiteral("/b/Sample/Sample.lock"));
    QCOMPARE(config.activationSignalName(), QStringLiteral("Sample.single-instance.activate"));
}

// Old content from an earlier copy must be wholly replaced: the longer id checks that the file is
// truncated, and the one without a line feed checks that the new content ends with exactly one.
void TestSingleInstanceLock::acquireRecordsProcessId_data()
{
    QTest::addColumn<QByteArray>("previousContent");
    QTest::newRow("new lock file") << QByteArray();
    QTest::newRow("longer id of an ended copy") << QByteArray("123456789012345678901234\n");
    QTest::newRow("id without line feed") << QByteArray("7");
}

void TestSingleInstanceLock::acquireRecordsProcessId()
{
    QFETCH(QByteArray, previousContent);
    QTemporaryDir dir;
    const SingleInstanceConfiguration config = configIn(dir.path(), QStringLiteral("id.pid"));
    const QString lockPath = config.lockUrl().toLocalFile();
    // Empty content means no lock file exists beforehand.
    if (!previousContent.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(lockPath).path()));
        writeFile(lockPath, previousContent);
    }

    SingleInstanceStartupResult result = SingleInstanceController::start(config, emptyRequest());
    QCOMPARE(result.kind, SingleInstanceStartupResult::Kind::Run);
    QVERIFY(result.controller->isEnforcingSingleInstance());
    // The whole file equals this pid and a newline, so no byte of the longer old content survives.
    QCOMPARE(readAll(lockPath), pidLine());
    // Mode is checked only on a file that start created: owner read and write, nothing for group
    // or others.
    if (previousContent.isEmpty()) {
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(lockPath).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
    }
    // The controller keeps exactly one descriptor open on the lock file.
    QCOMPARE(openDescriptorsOn(lockPath), 1);
    // An empty request leaves no request folder behind.
    QVERIFY(!QFileInfo::exists(config.duplicateLaunchRequestsUrl().toLocalFile()));

    // Destroying the controller closes that descriptor but leaves the lock file on disk.
    result.controller.reset();
    QCOMPARE(openDescriptorsOn(lockPath), 0);
    QVERIFY(QFileInfo::exists(lockPath));
}

void TestSingleInstanceLock::heldLockReportsAlreadyRunningAndWakesHolder()
{
    // flock() locks belong to the open file, so a second open in this process competes like a
    // second process would.
    QTemporaryDir dir;
    const SingleInstanceConfiguration config = configIn(dir.path(), QStringLiteral("id.held"));
    SingleInstanceStartupResult first = SingleInstanceController::start(config, emptyRequest());
    QCOMPARE(first.kind, SingleInstanceStartupResult::Kind::Run);
    int activations = 0;
    first.controller->setActivationHandler([&] { ++activations; });

    bool failureReported = false;
    // The startup wrapper returns an empty result when this launch should not run; its callback is
    // for lock failures, and a held lock is not one.
    const auto second = SingleInstanceStartup::start(config, emptyRequest(),
                                                     [&](const QString &) { failureReported = true; });
    QVERIFY(!second);
    QVERIFY(!failureReported);
    // The losing attempt closed its own descriptor, leaving only the holder's.
    QCOMPARE(openDescriptorsOn(config.lockUrl().toLocalFile()), 1);
    QTRY_COMPARE(activations, 1);
    // The file still holds the holder's pid: a losing attempt does not rewrite it.
    QCOMPARE(readAll(config.lockUrl().toLocalFile()), pidLine());

    // The controller-level API reports AlreadyRunning with no controller and wakes the holder a
    // second time.
    const SingleInstanceStartupResult third = SingleInstanceController::start(config, emptyRequest());
    QCOMPARE(third.kind, SingleInstanceStartupResult::Kind::AlreadyRunning);
    QVERIFY(!third.controller);
    QTRY_COMPARE(activations, 2);
}

void TestSingleInstanceLock::lockErrorsFailAndStillSignal_data()
{
    // %DIR% in the expected text is replaced by the temporary folder's path in the test; folder
    // errors carry the strerror text, open errors only the errno number inside openFailed.
    QTest::addColumn<QString>("obstacle"); // what stands in the lock's way
    QTest::addColumn<QString>("expectedError");

    QTest::newRow("directory at the lock file's path")
        << QStringLiteral("lock-is-dir") << QStringLiteral("openFailed(%1)").arg(EISDIR);
    QTest::newRow("plain file at the lock folder's path")
        << QStringLiteral("folder-is-file")
        << QStringLiteral("Could not create the folder \"%DIR%/id.err\": ")
            + QString::fromLocal8Bit(std::strerror(EEXIST));
    QTest::newRow("plain file above the lock folder")
        << QStringLiteral("base-is-file")
        << QStringLiteral("Could not create the folder \"%DIR%/base/id.err\": ")
            + QString::fromLocal8Bit(std::strerror(ENOTDIR));
    // Root can create files regardless of mode bits, so the read-only row is only added for other
    // users.
    if (::geteuid() != 0) {
        QTest::newRow("lock folder not writable")
            << QStringLiteral("read-only-folder") << QStringLiteral("openFailed(%1)").arg(EACCES);
    }
}

void TestSingleInstanceLock::lockErrorsFailAndStillSignal()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, expectedError);
    QTemporaryDir dir;
    const QString id = QStringLiteral("id.err");
    QString base = dir.path();
    if (obstacle == QLatin1String("lock-is-dir")) {
        QVERIFY(QDir().mkpath(base + QStringLiteral("/id.err/id.err.lock")));
    } else if (obstacle == QLatin1String("folder-is-file")) {
        writeFile(base + QStringLiteral("/id.err"), "x");
    } else if (obstacle == QLatin1String("base-is-file")) {
        // With a plain file named base, the configured base path runs through a file, so creating
        // the lock folder fails with ENOTDIR.
        writeFile(base + QStringLiteral("/base"), "x");
        base += QStringLiteral("/base");
    } else if (obstacle == QLatin1String("read-only-folder")) {
        QVERIFY(QDir().mkpath(base + QStringLiteral("/id.err")));
        // The owner may list and enter this folder but not create the lock file in it.
        QVERIFY(QFile::setPermissions(base + QStringLiteral("/id.err"), QFile::ReadOwner | QFile::ExeOwner));
    }
    expectedError.replace(QStringLiteral("%DIR%"), dir.path());
    const SingleInstanceConfiguration config = configIn(base, id);

    // A running copy is still woken by a copy that failed to lock.
    int received = 0;
    const auto observation
        = DuplicateLaunchSignal::observe(config.activationSignalName(), [&] { ++received; });
    // The listener is up before start so the failing launch has someone to signal.
    QVERIFY(observation->isListening());

    const SingleInstanceStartupResult result = SingleInstanceController::start(config, emptyRequest());
    QCOMPARE(result.kind, SingleInstanceStartupResult::Kind::Failed);
    QVERIFY(!result.controller);
    // The error text must match exactly, with %DIR% already filled in.
    QCOMPARE(result.error, expectedError);
    QTRY_COMPARE(received, 1);

    QString reported;
    // The startup wrapper reports the same error through its callback and returns an empty result.
    QVERIFY(!SingleInstanceStartup::start(config, emptyRequest(), [&](const QString &e) { reported = e; }));
    QCOMPARE(reported, expectedError);

    const QString message
        = QStringLiteral("Quorvane failed to acquire the single-instance lock: ") + expectedError;
    // The message is the error behind a fixed prefix; logLockFailure emits it as a warning, which
    // ignoreMessage expects exactly once.
    QCOMPARE(SingleInstanceStartup::lockFailureMessage(expectedError), message);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(message));
    SingleInstanceStartup::logLockFailure(expectedError);

    // Restores write permission so QTemporaryDir can delete the tree; in the other rows this path
    // is a file or a folder already writable, and the call changes nothing that matters.
    QFile::setPermissions(dir.path() + QStringLiteral("/id.err"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestSingleInstanceLock::allowMultipleInstancesPolicy_data()
{
    QTest::addColumn<bool>("userDefaultsPolicy");
    QTest::addColumn<QVariant>("storedValue"); // invalid: key missing
    QTest::addColumn<bool>("enforcing");

    // Enforcement is off only when the policy reads the switch and the stored value is true.
    QTest::newRow("switch on") << true << QVariant(true) << false;
    QTest::newRow("switch off") << true << QVariant(false) << true;
    QTest::newRow("switch missing") << true << QVariant() << true;
    QTest::newRow("always single ignores the switch") << false << QVariant(true) << true;
}

void TestSingleInstanceLock::allowMultipleInstancesPolicy()
{
    QFETCH(bool, userDefaultsPolicy);
    QFETCH(QVariant, storedValue);
    QFETCH(bool, enforcing);
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    // Leaving the key unset covers the missing switch, which counts as off.
    if (storedValue.isValid())
        settings.setValue(QStringLiteral("allowMultipleInstances"), storedValue);
    const QString base = dir.filePath(QStringLiteral("locks"));
    const SingleInstanceConfiguration config(
        QStringLiteral("id.policy"),
        userDefaultsPolicy
            ? SingleInstancePolicy::userDefaults(&settings, QStringLiteral("allowMultipleInstances"))
            : SingleInstancePolicy::alwaysSingle(),
        SingleInstanceLockLocation::directory(QUrl::fromLocalFile(base)));

    SingleInstanceStartupResult first = SingleInstanceController::start(config, emptyRequest());
    QCOMPARE(first.kind, SingleInstanceStartupResult::Kind::Run);
    QCOMPARE(first.controller->isEnforcingSingleInstance(), enforcing);
    // A lock file exists exactly when the policy enforces a single instance.
    QCOMPARE(QFileInfo::exists(config.lockUrl().toLocalFile()), enforcing);
    // Without the lock nobody listens, and nothing at all is created on disk.
    QCOMPARE(DuplicateLaunchSignal::post(config.activationSignalName()), enforcing);
    if (!enforcing) {
        // Without enforcement the lock base folder is not even created, and a second start also
        // runs instead of seeing the first.
        QVERIFY(!QFileInfo::exists(base));
        const SingleInstanceStartupResult second = SingleInstanceController::start(config, emptyRequest());
        QCOMPARE(second.kind, SingleInstanceStartupResult::Kind::Run);
        QVERIFY(!QFileInfo::exists(base));
    }
}

void TestSingleInstanceLock::launchBeforeHandlerIsDeliveredOnceWhenSet()
{
    QTemporaryDir dir;
    const SingleInstanceConfiguration config = configIn(dir.path(), QStringLiteral("id.pending"));
    SingleInstanceStartupResult result = SingleInstanceController::start(config, emptyRequest());
    QCOMPARE(result.kind, SingleInstanceStartupResult::Kind::Run);
    SingleInstanceController &controller = *result.controller;

    // The signal is sent before any handler is set.
    QVERIFY(DuplicateLaunchSignal::post(config.activationSignalName()));
    // Waits until the controller has taken the signal and marked it pending.
    QTRY_VERIFY(controller.isActivationPending());

    int activations = 0;
    // Setting the handler delivers the pending activation synchronously, once, on the
    // application's main thread.
    controller.setActivationHandler([&] {
        QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
        ++activations;
    });
    QCOMPARE(activations, 1);
    QVERIFY(!controller.isActivationPending());

    // Once a handler is set, each new signal calls it through the event loop.
    QVERIFY(DuplicateLaunchSignal::post(config.activationSignalName()));
    QTRY_COMPARE(activations, 2);
}

void TestSingleInstanceLock::destroyedControllerReleasesLockAndListener()
{
    QTemporaryDir dir;
    const SingleInstanceConfiguration config = configIn(dir.path(), QStringLiteral("id.gone"));
    SingleInstanceStartupResult first = SingleInstanceController::start(config, emptyRequest());
    QCOMPARE(first.kind, SingleInstanceStartupResult::Kind::Run);
    int activations = 0;
    first.controller->setActivationHandler([&] { ++activations; });
    // A signal accepted but not yet handled must not reach a controller that is gone.
    QVERIFY(DuplicateLaunchSignal::post(config.activationSignalName()));
    // Destroying the controller stops the listener at once, so the next post is refused.
    first.controller.reset();
    QVERIFY(!DuplicateLaunchSignal::post(config.activationSignalName()));

    // A fresh start takes the freed lock and listens anew; the old handler never fires, not even
    // for the signal accepted before the reset.
    SingleInstanceStartupResult next = SingleInstanceController::start(config, emptyRequest());
    QCOMPARE(next.kind, SingleInstanceStartupResult::Kind::Run);
    int nextActivations = 0;
    next.controller->setActivationHandler([&] { ++nextActivations; });
    QVERIFY(DuplicateLaunchSignal::post(config.activationSignalName()));
    QTRY_COMPARE(nextActivations, 1);
    QCOMPARE(activations, 0);
}

// A quitting copy gives both up while it still lives: the next launch runs instead of handing
// over to it.
void TestSingleInstanceLock::releasedControllerLetsTheNextLaunchRun()
{
    QTemporaryDir dir;
    const SingleInstanceConfiguration config = configIn(dir.path(), QStringLiteral("id.quitting"));
    SingleInstanceStartupResult first = SingleInstanceController::start(config, emptyRequest());
    QCOMPARE(first.kind, SingleInstanceStartupResult::Kind::Run);
    int activations = 0;
    first.controller->setActivationHandler([&] { ++activations; });
    // release gives up the lock and the listener while the controller object stays alive.
    first.controller->release();
    QVERIFY(!first.controller->isEnforcingSingleInstance());
    QVERIFY(!DuplicateLaunchSignal::post(config.activationSignalName()));

    // The next start runs instead of handing over to the still-existing first controller.
    SingleInstanceStartupResult next = SingleInstanceController::start(config, emptyRequest());
    QCOMPARE(next.kind, SingleInstanceStartupResult::Kind::Run);
    QVERIFY(next.controller->isEnforcingSingleInstance());
    int nextActivations = 0;
    next.controller->setActivationHandler([&] { ++nextActivations; });
    QVERIFY(DuplicateLaunchSignal::post(config.activationSignalName()));
    QTRY_COMPARE(nextActivations, 1);
    // The released controller's handler was never called.
    QCOMPARE(activations, 0);
}

QUORVANE_TEST_GUILESS_MAIN(TestSingleInstanceLock)
#include "tst_singleinstancelock.moc"
