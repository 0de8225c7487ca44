/*
 * Tests how a later launch hands its arguments and file URLs to the running copy. A
 * DuplicateLaunchRequest is encoded as compact JSON, DuplicateLaunchRequestStore::post writes it
 * as a file in the configuration's request folder and fires the activation signal through
 * DuplicateLaunchSignal, and consumePending reads, orders and deletes those files. The checks
 * cover the exact JSON form, which malformed inputs decoding rejects, failure paths such as a file
 * blocking the folder or a full disk, and what is left on disk afterwards. The last test joins
 * these with SingleInstanceController, whose duplicate launch handler drains the folder in one
 * call when it is set and again on each later signal.
 */
#include "DuplicateLaunchRequestStore.h"
#include "DuplicateLaunchSignal.h"
#include "SingleInstanceController.h"
#include "common/FullFileSystem.h"
#include "common/TestHome.h"
#include "platform/AtomicFileWriter.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// Builds an always-single configuration whose lock folder sits under `dir`, so each test gets its
// own lock and request folder; a distinct id per test also keeps the activation signal names
// apart, since the name is derived from the id.
SingleInstanceConfiguration configIn(const QString &dir, const QString &id)
{
    return SingleInstanceConfiguration(id, SingleInstancePolicy::alwaysSingle(),
                                       SingleInstanceLockLocation::directory(QUrl::fromLocalFile(dir)));
}

// Returns a fixed UTC instant shifted by `secondsAfter` seconds, so request timestamps are whole
// seconds and compare exactly after a JSON round trip.
QDateTime at(int secondsAfter)
{
    return QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0), Qt::UTC).addSecs(secondsAfter);
}

// A failed open is recorded as a test failure by QVERIFY, which returns from this helper only, not
// from the calling test.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// Lists every entry name, hidden and system ones included (System also lists dangling symlinks),
// sorted by name, so comparisons see leftovers of any kind; a folder that does not exist yields an
// empty list.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

// Each private slot is a test case run by QtTest in declaration order; a slot with a _data twin
// runs once for each row that the twin adds.
class TestDuplicateLaunchRequests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void jsonForm();
    void decoding_data();
    void decoding();
    void postingAnEmptyRequestOnlySignals();
    void postingWritesOneUuidNamedFile();
    void postingReportsFolderErrorAfterSignalling();
    void postingOnAFullDiskLeavesNoRequest_data();
    void postingOnAFullDiskLeavesNoRequest();
    void consumingOrdersOldestFirstAndDeletesWhatItReads();
    void consumingAMissingFolderCreatesNothing();
    void signalIsDeliveredOncePerPostUntilCancelled();
    void duplicateLaunchHandlerReceivesRequests();
};

void TestDuplicateLaunchRequests::jsonForm()
{
    // The 750 ms on the timestamp tests how encoding treats a fraction of a second.
    const DuplicateLaunchRequest request({ QStringLiteral("--open"), QStringLiteral("a b") },
                                         { QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")) },
                                         at(0).addMSecs(750));
    QVERIFY(!request.isEmpty());
    const QByteArray json = request.toJson();
    // The encoding is compact: no line breaks and no space after a colon.
    QVERIFY2(!json.contains('\n') && !json.contains(": "), json.constData());
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    // Exactly these three keys and no others; QJsonObject::keys returns them sorted, so the
    // expected list is in alphabetical order.
    QCOMPARE(object.keys(),
             (QStringList { QStringLiteral("arguments"), QStringLiteral("createdAt"),
                            QStringLiteral("fileURLs") }));
    QCOMPARE(object.value(QStringLiteral("createdAt")).toString(), QStringLiteral("2024-05-01T12:00:00Z"));
    // The URL is written in encoded form, the space becoming %20.
    QCOMPARE(object.value(QStringLiteral("fileURLs")).toVariant().toStringList(),
             QStringList { QStringLiteral("file:///tmp/a%20b.txt") });
    QCOMPARE(object.value(QStringLiteral("arguments")).toVariant().toStringList(),
             (QStringList { QStringLiteral("--open"), QStringLiteral("a b") }));

    const auto decoded = DuplicateLaunchRequest::fromJson(json);
    QVERIFY(decoded);
    // Equality with a request at the whole second shows the round trip keeps arguments and URLs
    // unchanged and truncates the time rather than rounding it: 750 ms would otherwise round up to
    // the next second.
    QCOMPARE(*decoded, DuplicateLaunchRequest(request.arguments(), request.fileUrls(), at(0)));
    QVERIFY(!(*decoded == request)); // the fraction of a second is not written

    // A request is empty only when both lists are empty; a single URL alone makes it non-empty.
    QVERIFY(DuplicateLaunchRequest({}, {}, at(0)).isEmpty());
    QVERIFY(!DuplicateLaunchRequest({}, { QUrl(QStringLiteral("file:///x")) }, at(0)).isEmpty());
}

// Each row is a byte string and whether fromJson should accept it: all three keys are required
// with the right types, an extra key is ignored, each URL must parse and be non-empty, and
// createdAt must be a string in whole seconds ending in Z.
void TestDuplicateLaunchRequests::decoding_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");

    const auto row = [](const char *name, const char *json, bool decodes) {
        QTest::newRow(name) << QByteArray(json) << decodes;
    };
    row("complete", R"({"arguments":["a"],"fileURLs":["file:///x"],"createdAt":"2024-05-01T12:00:00Z"})",
        true);
    row("extra key", R"({"arguments":[],"fileURLs":[],"createdAt":"2024-05-01T12:00:00Z","x":1})", true);
    row("not JSON", "{arguments", false);
    row("array", "[]", false);
    row("no arguments", R"({"fileURLs":[],"createdAt":"2024-05-01T12:00:00Z"})", false);
    row("no fileURLs", R"({"arguments":[],"createdAt":"2024-05-01T12:00:00Z"})", false);
    row("no createdAt", R"({"arguments":[],"fileURLs":[]})", false);
    row("number argument", R"({"arguments":[1],"fileURLs":[],"createdAt":"2024-05-01T12:00:00Z"})", false);
    row("fileURLs not a list",
        R"({"arguments":[],"fileURLs":"file:///x","createdAt":"2024-05-01T12:00:00Z"})", false);
    // An unclosed IPv6 bracket gives a URL that does not parse.
    row("unparsable URL", R"({"arguments":[],"fileURLs":["http://[::1"],"createdAt":"2024-05-01T12:00:00Z"})",
        false);
    row("empty URL", R"({"arguments":[],"fileURLs":[""],"createdAt":"2024-05-01T12:00:00Z"})", false);
    // A well-formed timestamp with milliseconds is still refused, matching the whole-second form
    // that toJson writes.
    row("fraction of a second", R"({"arguments":[],"fileURLs":[],"createdAt":"2024-05-01T12:00:00.500Z"})",
        false);
    row("offset instead of Z", R"({"arguments":[],"fileURLs":[],"createdAt":"2024-05-01T12:00:00+01:00"})",
        false);
    // Month 13 fits the pattern but is not a real date, so the date itself is validated too.
    row("impossible date", R"({"arguments":[],"fileURLs":[],"createdAt":"2024-13-01T12:00:00Z"})", false);
    row("date as number", R"({"arguments":[],"fileURLs":[],"createdAt":736257600})", false);
}

// Only whether decoding succeeds is checked here; the decoded values are covered by jsonForm.
void TestDuplicateLaunchRequests::decoding()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);
    QCOMPARE(DuplicateLaunchRequest::fromJson(json).has_value(), decodes);
}

// An empty request has nothing to store, so post only fires the signal: no error, `delivered` set,
// and nothing created under the lock base.
void TestDuplicateLaunchRequests::postingAnEmptyRequestOnlySignals()
{
    QTemporaryDir dir;
    const SingleInstanceConfiguration config = configIn(dir.path(), QStringLiteral("id.empty"));
    int received = 0;
    // The observation is held for the whole test so its listener stays up to receive the post.
    const auto observation
        = DuplicateLaunchSignal::observe(config.activationSignalName(), [&] { ++received; });

    bool delivered = false;
    // post returns an optional error, so a false result means success; `delivered` comes back true
    // here because a listener is up.
    QVERIFY(!DuplicateLaunchRequestStore::post(DuplicateLaunchRequest({}, {}, at(0)), config, &delivered));
    QVERIFY(delivered);
    // Delivery to the callback is asynchronous, so QTRY_COMPARE spins the event loop until it
    // runs.
    QTRY_COMPARE(received, 1);
    QVERIFY(entriesOf(dir.path()).isEmpty());
}

void TestDuplicateLaunchRequests::postingWritesOneUuidNamedFile()
{
    QTemporaryDir dir;
    const SingleInstanceConfiguration config = configIn(dir.path(), QStringLiteral("id.write"));
    const QString folder = config.duplicateLaunchRequestsUrl().toLocalFile();
    QStringList entriesAtSignal;
    // The callback snapshots the folder at the moment the signal arrives, proving the request file
    // is already in place before the running copy is woken.
    const auto observation = DuplicateLaunchSignal::observe(config.activationSignalName(),
                                                            [&] { entriesAtSignal = entriesOf(folder); });

    const DuplicateLaunchRequest request({ QStringLiteral("x") }, {}, at(3));
    QVERIFY(!DuplicateLaunchRequestStore::post(request, config));
    QTRY_COMPARE(entriesAtSignal.size(), 1);
    const QString name = entriesAtSignal.first();
    // The file name is an upper-case hexadecimal UUID followed by .json.
    static const QRegularExpression uuidName(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.json$"));
    QVERIFY2(uuidName.match(name).hasMatch(), qPrintable(name));
    QFile file(QDir(folder).filePath(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file holds exactly the request's JSON; it decodes to an equal request because at(3) has
    // no fraction of a second.
    QCOMPARE(DuplicateLaunchRequest::fromJson(file.readAll()), std::optional(request));
}

void TestDuplicateLaunchRequests::postingReportsFolderErrorAfterSignalling()
{
    QTemporaryDir dir;
    const SingleInstanceConfiguration config = configIn(dir.path(), QStringLiteral("id.blocked"));
    const QString folder = config.duplicateLaunchRequestsUrl().toLocalFile();
    // A plain file is put where the request folder should go, so creating that folder fails.
    QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
    writeFile(folder, "in the way");
    int received = 0;
    const auto observation
        = DuplicateLaunchSignal::observe(config.activationSignalName(), [&] { ++received; });

    const auto error = DuplicateLaunchRequestStore::post(
        DuplicateLaunchRequest({ QStringLiteral("x") }, {}, at(0)), config);
    QVERIFY(error);
    // The error text names the blocked folder's path.
    QVERIFY2(error->contains(folder), qPrintable(*error));
    // The signal still went out: the running copy is woken even when the request could not be
    // stored.
    QTRY_COMPARE(received, 1);
}

// Two ways to make writes fail with ENOSPC: a small real file system mounted over the folder and
// filled, or AtomicFileWriter's writes redirected to /dev/full, which needs no mount rights.
void TestDuplicateLaunchRequests::postingOnAFullDiskLeavesNoRequest_data()
{
    QTest::addColumn<bool>("realFileSystem");
    QTest::newRow("full tmpfs") << true;
    QTest::newRow("writes fail like /dev/full") << false;
}

void TestDuplicateLaunchRequests::postingOnAFullDiskLeavesNoRequest()
{
    QFETCH(bool, realFileSystem);
    QTemporaryDir dir;
    const SingleInstanceConfiguration config = configIn(dir.path(), QStringLiteral("id.full"));
    const QString folder = config.duplicateLaunchRequestsUrl().toLocalFile();
    QVERIFY(QDir().mkpath(folder));
    std::unique_ptr<FullFileSystem> disk;
    if (realFileSystem) {
        QString why;
        // Mounting may be refused, for example without privileges; the row is then skipped rather
        // than failed.
        disk = FullFileSystem::mountOver(folder, &why);
        if (!disk)
            QSKIP(qPrintable(QStringLiteral("cannot mount a small file system here: ") + why));
        QVERIFY(disk->fill());
    } else {
        // A process-wide hook; it is reset straight after post so later writes go to disk again.
        AtomicFileWriter::setWriteDeviceForTesting(QStringLiteral("/dev/full"));
    }
    const QStringList before = entriesOf(folder);

    const auto error = DuplicateLaunchRequestStore::post(
        DuplicateLaunchRequest({ QStringLiteral("x") }, {}, at(0)), config);
    // Reset before any QVERIFY can return early, so a failing check does not leave the hook set
    // for later tests.
    AtomicFileWriter::setWriteDeviceForTesting(QString());
    QVERIFY(error);
    // The error carries the system's message for ENOSPC.
    QVERIFY2(error->contains(QStringLiteral("No space left on device")), qPrintable(*error));
    // No partial or temporary file is left behind: the folder holds just what it held before.
    QCOMPARE(entriesOf(folder), before);
    // Nothing half-written is picked up later as a request.
    QCOMPARE(DuplicateLaunchRequestStore::consumePending(config), QList<DuplicateLaunchRequest>());
}

void TestDuplicateLaunchRequests::consumingOrdersOldestFirstAndDeletesWhatItReads()
{
    QTemporaryDir dir;
    const SingleInstanceConfiguration config = configIn(dir.path(), QStringLiteral("id.consume"));
    const QString folder = config.duplicateLaunchRequestsUrl().toLocalFile();
    QVERIFY(QDir().mkpath(folder));
    const auto put = [&](const QString &name, const QByteArray &data) {
        writeFile(QDir(folder).filePath(name), data);
    };
    // Requests differ only in their one argument and whole-second time, so the expected list can
    // be rebuilt with equal values.
    const auto request = [](const char *arg, int second) {
        return DuplicateLaunchRequest({ QString::fromLatin1(arg) }, {}, at(second));
    };

    // Written newest first and named against the date order, so neither creation nor name
    // order gives the right answer by chance.
    put(QStringLiteral("A.json"), request("third", 2).toJson());
    put(QStringLiteral("C.json"), request("first", 0).toJson());
    put(QStringLiteral("B.json"), request("second", 1).toJson());
    // Bad files of each kind follow: unparsable, fractional time, dangling symlink, directory,
    // oversized, unreadable; the final listing shows each is removed without being returned.
    put(QStringLiteral("broken.json"), "{not json");
    put(QStringLiteral("fraction.json"),
        R"({"arguments":[],"fileURLs":[],"createdAt":"2024-05-01T12:00:00.250Z"})");
    QVERIFY(QFile::link(QDir(folder).filePath(QStringLiteral("missing-target")),
                        QDir(folder).filePath(QStringLiteral("dangling.json"))));
    QVERIFY(QDir(folder).mkdir(QStringLiteral("folder.json")));
    // Valid, but padded past the 16 MiB that any state file may take.
    put(QStringLiteral("huge.json"), request("huge", 3).toJson() + QByteArray(16 * 1024 * 1024, ' '));
    // Root ignores permission bits, so the unreadable file is only built when running as another
    // user.
    if (::geteuid() != 0) {
        put(QStringLiteral("unreadable.json"), request("unreadable", 0).toJson());
        QVERIFY(QFile::setPermissions(QDir(folder).filePath(QStringLiteral("unreadable.json")), {}));
    }
    // Not request files: left alone.
    put(QStringLiteral("notes.txt"), request("txt", 0).toJson());
    // The match is case sensitive, and a name that is just .json is not taken either.
    put(QStringLiteral("UPPER.JSON"), request("upper", 0).toJson());
    put(QStringLiteral(".json"), request("hidden", 0).toJson());

    // The result follows createdAt, not name or write order: C at second 0, B at 1, A at 2.
    const QList<DuplicateLaunchRequest> consumed = DuplicateLaunchRequestStore::consumePending(config);
    QCOMPARE(
        consumed,
        (QList<DuplicateLaunchRequest> { request("first", 0), request("second", 1), request("third", 2) }));
    // Only the three non-request files remain, sorted by name with the dot file first.
    QCOMPARE(
        entriesOf(folder),
        (QStringList { QStringLiteral(".json"), QStringLiteral("UPPER.JSON"), QStringLiteral("notes.txt") }));
    // A second pass finds nothing, since every request read was deleted.
    QVERIFY(DuplicateLaunchRequestStore::consumePending(config).isEmpty());
}

void TestDuplicateLaunchRequests::consumingAMissingFolderCreatesNothing()
{
    QTemporaryDir dir;
    const SingleInstanceConfiguration config = configIn(dir.path(), QStringLiteral("id.none"));
    // Consuming with no folder present must not create the request folder or the lock folder above
    // it.
    QVERIFY(DuplicateLaunchRequestStore::consumePending(config).isEmpty());
    QVERIFY(entriesOf(dir.path()).isEmpty());
}

void TestDuplicateLaunchRequests::signalIsDeliveredOncePerPostUntilCancelled()
{
    // Only the signal is exercised here; no lock or controller is involved.
    const QString name = QStringLiteral("id.signal.single-instance.activate");
    // With no listener yet, post returns false.
    QVERIFY(!DuplicateLaunchSignal::post(name));
    int received = 0;
    auto observation = DuplicateLaunchSignal::observe(name, [&] { ++received; });
    QVERIFY(observation->isListening());
    QCOMPARE(observation->name(), name);
    // Three posts give three callbacks; signals are not merged into one.
    for (int i = 0; i < 3; ++i)
        QVERIFY(DuplicateLaunchSignal::post(name));
    QTRY_COMPARE(received, 3);

    // Accepted but not yet handled when cancelled: dropped with the listener.
    QVERIFY(DuplicateLaunchSignal::post(name));
    observation->cancel();
    QVERIFY(observation->isCancelled());
    QVERIFY(!observation->isListening());
    // Cancelling removes the listening socket's file, so the next post finds nobody.
    QVERIFY(!QFileInfo::exists(DuplicateLaunchSignal::socketPath(name)));
    QVERIFY(!DuplicateLaunchSignal::post(name));
    // Dropping the observation and running the event loop shows that the post accepted just before
    // cancel never reaches the callback.
    observation.reset();
    QCoreApplication::processEvents();
    QCOMPARE(received, 3);
}

void TestDuplicateLaunchRequests::duplicateLaunchHandlerReceivesRequests()
{
    QTemporaryDir dir;
    const SingleInstanceConfiguration config = configIn(dir.path(), QStringLiteral("id.handler"));
    SingleInstanceStartupResult result
        = SingleInstanceController::start(config, DuplicateLaunchRequest({}, {}, at(0)));
    QCOMPARE(result.kind, SingleInstanceStartupResult::Kind::Run);

    // Requests waiting before the handler exists: one call with all of them, oldest first.
    // They are written without a signal (a name nobody listens to) and then woken once, so
    // exactly one activation is pending.
    const SingleInstanceConfiguration quiet(config.bundleIdentifier(), config.policy(), config.lockLocation(),
                                            config.lockFileName(), QStringLiteral("id.handler.nobody"));
    // `early` is posted first but stamped a second later than `earlier`, so the handler's order
    // must follow time, not posting order.
    const DuplicateLaunchRequest early({ QStringLiteral("early") }, {}, at(1));
    const DuplicateLaunchRequest earlier({ QStringLiteral("earlier") }, { QUrl(QStringLiteral("file:///x")) },
                                         at(0));
    QVERIFY(!DuplicateLaunchRequestStore::post(early, quiet));
    QVERIFY(!DuplicateLaunchRequestStore::post(earlier, quiet));
    QVERIFY(DuplicateLaunchSignal::post(config.activationSignalName()));
    // Waits until the controller has recorded the activation while no handler exists.
    QTRY_VERIFY(result.controller->isActivationPending());

    QList<QList<DuplicateLaunchRequest>> calls;
    // Setting the handler calls it synchronously with everything pending, so `calls` has one entry
    // right after.
    result.controller->setDuplicateLaunchHandler(
        [&](const QList<DuplicateLaunchRequest> &r) { calls.append(r); });
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first(), (QList<DuplicateLaunchRequest> { earlier, early }));
    // The requests handed over are deleted from the folder.
    QVERIFY(entriesOf(config.duplicateLaunchRequestsUrl().toLocalFile()).isEmpty());

    const DuplicateLaunchRequest late({ QStringLiteral("late") }, {}, at(5));
    // A later post with the real signal name reaches the handler now set, through the event loop,
    // carrying just that one request.
    QVERIFY(!DuplicateLaunchRequestStore::post(late, config));
    QTRY_COMPARE(calls.size(), 2);
    QCOMPARE(calls.last(), QList<DuplicateLaunchRequest> { late });
}

// Test entry point without a GUI; the moc include supplies the meta-object for the Q_OBJECT class
// defined in this source file.
QUORVANE_TEST_GUILESS_MAIN(TestDuplicateLaunchRequests)
#include "tst_duplicatelaunchrequests.moc"
