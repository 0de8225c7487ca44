/*
 * Tests how DependencyScanner chooses between reporting "not applicable", serving a cached summary
 * and running its ecosystem checks again. Harness installs the scanner's global test seams: a
 * DependencyCache whose clock reads a field the test moves, a ProjectMarkersCache that counts tree
 * walks, and, unless real checks are asked for, stub Node and Python checks that count calls and
 * report a chosen health. Tests with real checks talk to a local npm registry, a package index
 * stub or a closed port, and scan on a worker thread through scanWhileServing so this thread can
 * answer. ChildProcessGroups' counter shows whether a scan started any process. Each Harness
 * replaces the seams and clears them when destroyed, so one Harness at a time is in force.
 */
#include "common/HttpTestServer.h"
#include "common/LocalNpmRegistry.h"
#include "common/PackageIndexStub.h"
#include "common/PythonVenvFixture.h"
#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "common/Watchdog.h"
#include "platform/ChildProcessGroups.h"
#include "services/dependencies/ChangeFingerprint.h"
#include "services/dependencies/DependencyCache.h"
#include "services/dependencies/DependencyScanner.h"
#include "services/dependencies/NodeManagerDetection.h"
#include "services/dependencies/PackageIndexCheck.h"
#include "services/dependencies/ProjectMarkersCache.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The cache entry a decisionTable row sets up: nothing, a good summary under the current
// fingerprint ("Fresh") or under a different one ("Older"), an error or unknown summary under the
// current fingerprint, or the not-applicable summary under a different fingerprint.
enum class Prior { None, FreshGood, OlderGood, FreshError, FreshUnknown, OlderNotApplicable };
// Which summary a scan returns, or leaves in the cache: the not-applicable one, the prior one set
// up by the row, or the one the stub check builds.
enum class Outcome { NotApplicable, Prior, New };

// A good Node summary stamped with a fixed past time, so a comparison can tell it apart from any
// summary checked during the test.
DependencySummary goodPrior()
{
    return DependencySummary(
        { DependencyEcosystemResult(DependencyEcosystem::Node, QStringLiteral("."), QStringLiteral("pnpm"),
                                    DependencyHealth::UpToDate, {}, QStringLiteral("earlier")) },
        QDateTime::fromSecsSinceEpoch(1600000000, QTimeZone::utc()));
}

// A scan on a thread of its own while this one serves the local registry.
DependencySummary scanWhileServing(const QString &repoPath)
{
    // The worker sets done only after assigning summary; the join below makes that assignment
    // visible here before it is returned.
    std::atomic_bool done = false;
    DependencySummary summary;
    std::thread worker([&] {
        summary = DependencyScanner::scan(repoPath, false);
        done = true;
    });
    // QTest::qWait runs this thread's event loop while polling, so registry and index servers
    // created on this thread can answer the scan's requests; a plain join here would leave them
    // unserved until the check gave up.
    while (!done)
        QTest::qWait(10);
    worker.join();
    return summary;
}

// On a failed open or short write the QtTest macros mark the test failed and return from this
// helper only, so the caller carries on with a broken file.
void writeWhole(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(content), content.size());
}

// package.json with these packages at "^1.0.0"; node_modules holds those given with a version.
void writeNodeProject(const QString &dir, const QList<std::pair<QString, QString>> &installed,
                      const QStringList &declared)
{
    // Each declared name goes into "dependencies" with the same "^1.0.0" range.
    QJsonObject ranges;
    for (const QString &name : declared)
        ranges.insert(name, QStringLiteral("^1.0.0"));
    // Each installed pair gets node_modules/<name>/package.json holding just its name and version;
    // a scoped name such as "@acme/zeta" becomes two nested folders. Nothing already in
    // node_modules is removed, so a later call with no installed pairs keeps earlier installs.
    for (const auto &[name, version] : installed) {
        TestFiles::makeDirs(dir, { QStringLiteral("node_modules/") + name });
        writeWhole(dir + QStringLiteral("/node_modules/") + name + QStringLiteral("/package.json"),
                   QJsonDocument(QJsonObject { { QStringLiteral("name"), name },
                                               { QStringLiteral("version"), version } })
                       .toJson());
    }
    // The top-level manifest is rewritten on every call, which is how tests add a declared package
    // between scans.
    writeWhole(dir + QStringLiteral("/package.json"),
               QJsonDocument(QJsonObject { { QStringLiteral("name"), QStringLiteral("app") },
                                           { QStringLiteral("version"), QStringLiteral("1.0.0") },
                                           { QStringLiteral("dependencies"), ranges } })
                   .toJson());
}

// Test caches and counted checks for the scanner, restored when the object goes away.
struct Harness
{
    // Declared before cache so the directory exists when cache is built from its path; members are
    // initialised in declaration order.
    QTemporaryDir dir;
    // The only time the cache sees; tests step it with addSecs instead of waiting.
    QDateTime now = QDateTime::currentDateTimeUtc();
    // The cache file lives in the harness's temporary directory, and its clock lambda returns now,
    // so a store records h.now as its storedAt.
    DependencyCache cache { dir.filePath(QStringLiteral("cache.json")), { 1h, [this] {
                                                                             return now;
                                                                         } } };
    // Atomic because scans run on a worker thread in the tests that use scanWhileServing.
    std::atomic<int> walks = 0;
    // Wraps the real marker discovery and counts each call, so a test can tell a cached marker
    // lookup from a new walk of the tree.
    ProjectMarkersCache markers { {}, [this](const QString &repoPath) {
                                     ++walks;
                                     return ProjectMarkersCache::discoverMarkers(repoPath);
                                 } };
    // Counts stub check calls across both ecosystems; for example a repository with two Node
    // projects and one Python project adds three per checking scan.
    std::atomic<int> checks = 0;
    // The health every stub check reports; editDuringACheckIsCheckedAgain changes it from inside
    // duringCheck.
    DependencyHealth status = DependencyHealth::UpToDate;
    // Run inside each check before its result is made; what each check reports it read.
    std::function<void()> duringCheck;
    // Copied into each stub outcome, so a test can make the scanner believe a check read extra
    // files.
    QStringList filesRead;

    // With realChecks the node and python check seams stay empty, and the tests that pass true
    // expect real npm, pip and registry traffic.
    explicit Harness(bool realChecks = false)
    {
        DependencyScanner::ScanSeams seams;
        seams.cache = &cache;
        seams.markersCache = &markers;
        if (!realChecks) {
            // Makes one stub per ecosystem; the project is "." for the repository root and
            // otherwise only the last path component, so repo/api is reported as "api".
            const auto check = [this](DependencyEcosystem ecosystem) {
                return [this, ecosystem](const QString &repoPath, const QString &projectPath) {
                    ++checks;
                    if (duringCheck)
                        duringCheck();
                    // A project nested two levels deep, say repo/a/b, would be reported as "b"
                    // here.
                    const QString relative
                        = projectPath == repoPath ? QStringLiteral(".") : QFileInfo(projectPath).fileName();
                    // Manager "npm" and no message for both ecosystems, matching the fresh summary
                    // decisionTable expects.
                    DependencyScanner::ProjectCheckOutcome outcome(DependencyEcosystemResult(
                        ecosystem, relative, QStringLiteral("npm"), status, {}, std::nullopt));
                    outcome.filesRead = filesRead;
                    return outcome;
                };
            };
            seams.nodeCheck = check(DependencyEcosystem::Node);
            seams.pythonCheck = check(DependencyEcosystem::Python);
        }
        // The seams are global to DependencyScanner, so every scan in the test, on any thread,
        // uses these caches and stubs.
        DependencyScanner::setScanSeamsForTesting(seams);
    }
    // Clears the seams rather than restoring earlier ones, so a test that swaps in other seams
    // mid-way still ends with none set.
    ~Harness() { DependencyScanner::setScanSeamsForTesting({}); }
};

} // namespace

// Lets QTest::addColumn and QFETCH carry the two local enums.
Q_DECLARE_METATYPE(Prior)
Q_DECLARE_METATYPE(Outcome)

class TestDependencyScanner : public QObject
{
    Q_OBJECT

private:
    // Holds the pip-made template environment for the life of the test object, so it is built at
    // most once per successful creation and later tests only copy it.
    QTemporaryDir m_venvs;
    QString m_venvTemplate;

    // A copy of one environment made with pip for the whole run, holding these distributions.
    bool makeEnvironment(const QString &venv, const QString &indexURL, const QStringList &installed)
    {
        // A failed creation leaves m_venvTemplate empty, so the next call tries to build the
        // template again.
        if (m_venvTemplate.isEmpty()) {
            const QString made = m_venvs.filePath(QStringLiteral("template"));
            if (!PythonVenvFixture::create(made))
                return false;
            m_venvTemplate = made;
        }
        // Each environment is a copy of the template with its own pip configuration pointing at
        // indexURL, then each named distribution added at version "1.0"; the first failing step
        // ends it with false.
        if (!PythonVenvFixture::copy(m_venvTemplate, venv)
            || !PythonVenvFixture::writePipConfig(venv, indexURL))
            return false;
        for (const QString &name : installed) {
            if (!PythonVenvFixture::addDistribution(venv, name, QStringLiteral("1.0")))
                return false;
        }
        return true;
    }

private Q_SLOTS:
    // Each row gives whether the scan is forced, whether the repository holds a package.json, the
    // prior cache entry, the stub's health, what the scan should return and leave stored, and how
    // many checks it should run.
    void decisionTable_data()
    {
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("projects");
        QTest::addColumn<Prior>("prior");
        QTest::addColumn<DependencyHealth>("checkStatus");
        QTest::addColumn<Outcome>("returned");
        QTest::addColumn<Outcome>("stored");
        QTest::addColumn<int>("checks");
        // clang-format off
        QTest::newRow("no projects")                     << false << false << Prior::FreshGood          << DependencyHealth::UpToDate << Outcome::NotApplicable << Outcome::Prior << 0;
        QTest::newRow("no projects, forced")             << true  << false << Prior::FreshGood          << DependencyHealth::UpToDate << Outcome::NotApplicable << Outcome::Prior << 0;
        // With no projects both rows return not applicable without a check, whether forced or not,
        // and the prior entry stays as it was. A fresh good entry is served only on a plain scan;
        // forcing it runs one check.
        QTest::newRow("fresh entry")                     << false << true  << Prior::FreshGood          << DependencyHealth::UpToDate << Outcome::Prior         << Outcome::Prior << 0;
        QTest::newRow("fresh entry, forced")             << true  << true  << Prior::FreshGood          << DependencyHealth::UpToDate << Outcome::New           << Outcome::New   << 1;
        QTest::newRow("changed, results")                << false << true  << Prior::OlderGood          << DependencyHealth::UpToDate << Outcome::New           << Outcome::New   << 1;
        QTest::newRow("first scan")                      << false << true  << Prior::None               << DependencyHealth::Unknown  << Outcome::New           << Outcome::New   << 1;
        // An error or unknown summary is checked again even under the current fingerprint.
        QTest::newRow("error entry is never fresh")      << false << true  << Prior::FreshError         << DependencyHealth::UpToDate << Outcome::New           << Outcome::New   << 1;
        QTest::newRow("unknown entry is never fresh")    << false << true  << Prior::FreshUnknown       << DependencyHealth::UpToDate << Outcome::New           << Outcome::New   << 1;
        // A failure is shown as such, never as the earlier good result.
        QTest::newRow("all failed, good known")          << false << true  << Prior::OlderGood          << DependencyHealth::Error    << Outcome::New           << Outcome::New   << 1;
        // Even when the prior good summary is fresh, a forced scan whose check fails returns and
        // stores the error.
        QTest::newRow("forced, all failed, good known")  << true  << true  << Prior::FreshGood          << DependencyHealth::Error    << Outcome::New           << Outcome::New   << 1;
        QTest::newRow("all failed, nothing known")       << false << true  << Prior::None               << DependencyHealth::Error    << Outcome::New           << Outcome::New   << 1;
        QTest::newRow("all failed, known has errors")    << false << true  << Prior::FreshError         << DependencyHealth::Error    << Outcome::New           << Outcome::New   << 1;
        QTest::newRow("all failed, known not applicable")<< false << true  << Prior::OlderNotApplicable << DependencyHealth::Error    << Outcome::New           << Outcome::New   << 1;
        // clang-format on
    }

    // Sets up the row's prior entry, moves the clock a minute on, scans once, and then checks both
    // the returned summary and whether the cache entry was rewritten.
    void decisionTable()
    {
        QFETCH(bool, force);
        QFETCH(bool, projects);
        QFETCH(Prior, prior);
        QFETCH(DependencyHealth, checkStatus);
        QFETCH(Outcome, returned);
        QFETCH(Outcome, stored);
        QFETCH(int, checks);

        Harness h;
        h.status = checkStatus;
        QTemporaryDir repo;
        // A package.json at the root makes the repository itself the one Node project; without it
        // the scan finds nothing.
        if (projects)
            TestFiles::writeFile(repo.filePath(QStringLiteral("package.json")));
        // Built from markers naming the root as the only Node project and no Python project, so a
        // "Fresh" prior stored under it matches what the scan computes.
        const QString fingerprint
            = DependencyScanner::buildFingerprint(repo.path(), DependencyMarkers { { repo.path() }, {} });

        DependencySummary priorSummary = goodPrior();
        QString priorFingerprint = fingerprint;
        switch (prior) {
        case Prior::None:
            break;
        case Prior::FreshGood:
            break;
        case Prior::OlderGood:
            // Any string other than the current fingerprint makes the prior count as changed; this
            // value only has to differ.
            priorFingerprint = QStringLiteral("v17|node-projects:.|node:package.json:1");
            break;
        case Prior::FreshError:
            // Error health under the current fingerprint, checked now, so only its health can make
            // the scan run again.
            priorSummary
                = DependencySummary({ DependencyEcosystemResult(
                                        DependencyEcosystem::Node, QStringLiteral("."), QStringLiteral("npm"),
                                        DependencyHealth::Error, {}, QStringLiteral("earlier failure")) },
                                    QDateTime::currentDateTimeUtc());
            break;
        case Prior::FreshUnknown:
            priorSummary
                = DependencySummary({ DependencyEcosystemResult(
                                        DependencyEcosystem::Node, QStringLiteral("."), QStringLiteral("npm"),
                                        DependencyHealth::Unknown, {}, QStringLiteral("no answer")) },
                                    QDateTime::currentDateTimeUtc());
            break;
        case Prior::OlderNotApplicable:
            // The not-applicable summary under an older fingerprint, for the row where a check
            // then fails.
            priorSummary = DependencySummary::notApplicable();
            priorFingerprint = QStringLiteral("v17|node-projects:.|node:package.json:1");
            break;
        }
        // Prior::None leaves the cache empty, so the row is a first scan.
        if (prior != Prior::None)
            h.cache.store(priorSummary, repo.path(), priorFingerprint);
        // Snapshot taken before the clock moves, so a rewrite shows up as a different storedAt.
        const std::optional<DependencyCache::Entry> before = h.cache.entry(repo.path());
        // One minute later, so an entry written by this scan carries h.now, distinct from any
        // stored earlier.
        h.now = h.now.addSecs(60);

        // The column checks is compared with the stub's counter right after, so a served entry
        // must run none.
        const DependencySummary result = DependencyScanner::scan(repo.path(), force);
        QCOMPARE(h.checks.load(), checks);

        // What the stub check yields; checkedAt is taken from result because the scanner stamps
        // it, and project "." with manager "npm" match the stub.
        const DependencySummary fresh(
            { DependencyEcosystemResult(DependencyEcosystem::Node, QStringLiteral("."), QStringLiteral("npm"),
                                        checkStatus, {}, std::nullopt) },
            result.checkedAt());
        switch (returned) {
        case Outcome::NotApplicable:
            QCOMPARE(result, DependencySummary::notApplicable());
            break;
        case Outcome::Prior:
            QCOMPARE(result, priorSummary);
            break;
        case Outcome::New:
            QCOMPARE(result, fresh);
            QVERIFY(result.checkedAt().has_value());
            break;
        }

        const std::optional<DependencyCache::Entry> after = h.cache.entry(repo.path());
        // Unchanged means both snapshots lack an entry, or both have one with the same storedAt
        // and fingerprint; the summary itself is not compared.
        const bool unchanged = before.has_value() == after.has_value()
            && (!before
                || (before->storedAt == after->storedAt && before->fingerprint == after->fingerprint));
        // A not-applicable result or a served prior must leave the cache as it was; every other
        // row must rewrite it.
        if (returned == Outcome::NotApplicable || (returned == Outcome::Prior && checks == 0)) {
            QVERIFY(unchanged);
            return;
        }
        // A rewrite stores the current fingerprint at the moved clock, holding the prior or the
        // fresh summary as the row says.
        QVERIFY(after.has_value());
        QCOMPARE(after->fingerprint, fingerprint);
        QCOMPARE(after->storedAt, h.now);
        QCOMPARE(after->summary, stored == Outcome::Prior ? priorSummary : fresh);
    }

    // A good real check is followed by one against a dead registry; the failure must be shown and
    // stored in place of the good result, and a plain scan after the registry returns must check
    // again.
    void deadRegistryAfterAGoodCheckShowsTheFailure()
    {
        LocalNpmRegistry registry;
        QVERIFY(registry.listen());
        // The local registry offers version 1.0.0 of both packages the test will declare.
        registry.publish(QStringLiteral("alpha"), { "1.0.0" }, QStringLiteral("1.0.0"));
        registry.publish(QStringLiteral("eps"), { "1.0.0" }, QStringLiteral("1.0.0"));
        Harness h(true);
        QTemporaryDir repo;
        // eps is declared and installed at a version the registry serves, so the first scan is up
        // to date.
        writeNodeProject(repo.path(), { { QStringLiteral("eps"), QStringLiteral("1.0.0") } },
                         { QStringLiteral("eps") });
        registry.writeNpmrc(repo.path());
        const DependencySummary good = scanWhileServing(repo.path());
        QCOMPARE(good.status(), DependencyHealth::UpToDate);

        // A new dependency, and npm pointed at a registry that is gone.
        writeNodeProject(repo.path(), {}, { QStringLiteral("eps"), QStringLiteral("alpha") });
        QTemporaryDir npmCache;
        // Listening and then closing leaves a local port number that nothing serves, which the
        // ECONNREFUSED check below relies on.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString deadURL = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
        closed.close();
        // Points npm at the dead URL, with the empty npmCache directory passed as the third
        // argument.
        LocalNpmRegistry::writeNpmrc(repo.path(), deadURL, npmCache.path());
        h.now = h.now.addSecs(60);
        const DependencySummary failed = scanWhileServing(repo.path());
        QCOMPARE(failed.status(), DependencyHealth::Error);
        QCOMPARE(failed.inlineSummary(), std::optional<QString>(QStringLiteral("dependency check failed")));
        QVERIFY2(
            failed.ecosystems().first().message().value_or(QString()).contains(QLatin1String("ECONNREFUSED")),
            qPrintable(failed.ecosystems().first().message().value_or(QStringLiteral("<none>"))));
        // The failure carries a later check time than the good scan and replaces it in the cache.
        QVERIFY(failed.checkedAt() > good.checkedAt());
        const std::optional<DependencyCache::Entry> entry = h.cache.entry(repo.path());
        QVERIFY(entry);
        QCOMPARE(entry->summary, failed);

        // The registry is back: the next plain scan checks again at once.
        registry.writeNpmrc(repo.path());
        const DependencySummary retried = scanWhileServing(repo.path());
        QCOMPARE(retried.status(), DependencyHealth::SyncNeeded);
        QVERIFY(retried.ecosystems().first().message().value_or(QString()).contains(QLatin1String("alpha")));
    }

    void removedNodeModulesAreCheckedAgain()
    {
        LocalNpmRegistry registry;
        QVERIFY(registry.listen());
        registry.publish(QStringLiteral("eps"), { "1.0.0" }, QStringLiteral("1.0.0"));
        registry.publish(QStringLiteral("@acme/zeta"), { "1.0.0" }, QStringLiteral("1.0.0"));
        Harness h(true);
        QTemporaryDir repo;
        writeNodeProject(repo.path(),
                         { { QStringLiteral("eps"), QStringLiteral("1.0.0") },
                           { QStringLiteral("@acme/zeta"), QStringLiteral("1.0.0") } },
                         { QStringLiteral("eps"), QStringLiteral("@acme/zeta") });
        registry.writeNpmrc(repo.path());
        QCOMPARE(scanWhileServing(repo.path()).status(), DependencyHealth::UpToDate);

        // A restart reads the stored fingerprint back, and nothing changed: no check runs.
        h.cache.flush();
        DependencyCache restarted(h.cache.filePath());
        DependencyScanner::ScanSeams seams;
        seams.cache = &restarted;
        seams.markersCache = &h.markers;
        DependencyScanner::setScanSeamsForTesting(seams);
        const int started = ChildProcessGroups::addedCountForTesting();
        QCOMPARE(DependencyScanner::scan(repo.path(), false).status(), DependencyHealth::UpToDate);
        QCOMPARE(ChildProcessGroups::addedCountForTesting(), started);

        // One package folder removed by hand: the installer's records stay as they were.
        QVERIFY(QDir(repo.filePath(QStringLiteral("node_modules/@acme/zeta"))).removeRecursively());
        const DependencySummary oneRemoved = scanWhileServing(repo.path());
        QCOMPARE(oneRemoved.status(), DependencyHealth::SyncNeeded);
        QCOMPARE(
            oneRemoved.ecosystems().first().message(),
            std::optional<QString>("1 declared package not installed: @acme/zeta. Run install to sync."));

        // With the whole folder gone, the message has to mention eps too.
        QVERIFY(QDir(repo.filePath(QStringLiteral("node_modules"))).removeRecursively());
        const DependencySummary removed = scanWhileServing(repo.path());
        QCOMPARE(removed.status(), DependencyHealth::SyncNeeded);
        QVERIFY2(removed.ecosystems().first().message().value_or(QString()).contains(QLatin1String("eps")),
                 qPrintable(removed.ecosystems().first().message().value_or(QStringLiteral("<none>"))));
    }

    // Three repositories are scanned with stubs, then scanned again; the second pass must run no
    // check and no walk until a scan is forced or a cache entry is invalidated.
    void unchangedRepositoriesAreNotCheckedAgainUnlessForced()
    {
        Harness h;
        QTemporaryDir root;
        QStringList repos;
        // Each repository holds Node projects a and b and a Python project in a, so one plain scan
        // runs three checks and one walk: 9 checks and 3 walks for three repositories.
        for (int i = 0; i < 3; ++i) {
            const QString repo = root.filePath(QStringLiteral("repo%1").arg(i));
            TestFiles::makeDirs(repo, { QStringLiteral("b"), QStringLiteral("a") });
            TestFiles::writeFile(repo + QStringLiteral("/b/package.json"));
            TestFiles::writeFile(repo + QStringLiteral("/a/package.json"));
            TestFiles::writeFile(repo + QStringLiteral("/a/requirements.txt"));
            repos.append(repo);
        }

        QList<DependencySummary> first;
        for (const QString &repo : repos)
            first.append(DependencyScanner::scan(repo, false));
        QCOMPARE(h.checks.load(), 9);
        QCOMPARE(h.walks.load(), 3);
        // Node a, Node b, then Python a.
        QCOMPARE(first.first().ecosystems().size(), 3);
        QCOMPARE(first.first().ecosystems().at(0).project(), QStringLiteral("a"));
        QCOMPARE(first.first().ecosystems().at(1).project(), QStringLiteral("b"));
        QCOMPARE(first.first().ecosystems().at(2).ecosystem(), DependencyEcosystem::Python);

        for (qsizetype i = 0; i < repos.size(); ++i)
            QCOMPARE(DependencyScanner::scan(repos.at(i), false), first.at(i));
        QCOMPARE(h.checks.load(), 9);
        QCOMPARE(h.walks.load(), 3);

        // A forced scan walks the tree again and checks, within the markers' lifetime.
        const DependencySummary forced = DependencyScanner::scan(repos.first(), true);
        QCOMPARE(h.checks.load(), 12);
        QCOMPARE(h.walks.load(), 4);
        QCOMPARE(h.cache.lastKnownSummary(repos.first(), false), forced);

        // After an invalidation the next plain scan checks again.
        DependencyScanner::invalidateCache(repos.last());
        QVERIFY(!h.cache.entry(repos.last()));
        DependencyScanner::scan(repos.last(), false);
        QCOMPARE(h.checks.load(), 15);
        QCOMPARE(h.walks.load(), 5);
    }

    // A good summary stored under the current fingerprint is returned by both scan and
    // initialSummary, with real checks installed, while the child-process counter stays put.
    void warmScanWithTheRealChecksStartsNoProcess()
    {
        Harness h(true);
        QTemporaryDir repo;
        TestFiles::writeFile(repo.filePath(QStringLiteral("package.json")), "{}");
        TestFiles::writeFile(repo.filePath(QStringLiteral("requirements.txt")), "requests\n");
        // The root is both a Node and a Python project; reading markers here also fills the
        // markers cache before the fingerprint is built.
        const DependencyMarkers markers { { repo.path() }, { repo.path() } };
        QCOMPARE(h.markers.markers(repo.path()), markers);
        const DependencySummary good = goodPrior();
        h.cache.store(good, repo.path(), DependencyScanner::buildFingerprint(repo.path(), markers));

        const int started = ChildProcessGroups::addedCountForTesting();
        QCOMPARE(DependencyScanner::scan(repo.path(), false), good);
        QCOMPARE(DependencyScanner::initialSummary(repo.path()), good);
        QCOMPARE(ChildProcessGroups::addedCountForTesting(), started);
    }

    // Each row names the file edited during checks, the runs in a row that edit it, the total runs
    // the forced scan should make, and whether the next plain scan is served from the cache.
    void editDuringACheckIsCheckedAgain_data()
    {
        QTest::addColumn<QString>("edited");
        // Whether the check reports reading the edited file, and an earlier scan did already.
        QTest::addColumn<bool>("reported");
        QTest::addColumn<bool>("knownBefore");
        // How many runs in a row see the file change under them.
        QTest::addColumn<int>("editedRuns");
        QTest::addColumn<int>("runs");
        QTest::addColumn<bool>("servedNext");
        // clang-format off
        QTest::newRow("nothing edited")                      << "requirements.txt"      << false << false << 0 << 1 << true;
        // One edited run then one clean run: 2 runs; the included base.txt is noticed only in rows
        // where the stub reports reading it.
        QTest::newRow("manifest edited")                     << "requirements.txt"      << false << false << 1 << 2 << true;
        QTest::newRow("include edited at its first reading") << "requirements/base.txt" << true  << false << 1 << 2 << true;
        QTest::newRow("known include edited")                << "requirements/base.txt" << true  << true  << 1 << 2 << true;
        QTest::newRow("include edited twice")                << "requirements/base.txt" << true  << true  << 2 << 3 << true;
        // The last run's result is shown, but the next scan checks again.
        QTest::newRow("edited at every run")                 << "requirements.txt"      << false << false << 3 << 3 << false;
        // clang-format on
    }

    // A forced scan whose check sees the file change under it must run the check again until a run
    // sees no change or the retries end.
    void editDuringACheckIsCheckedAgain()
    {
        QFETCH(QString, edited);
        QFETCH(bool, reported);
        QFETCH(bool, knownBefore);
        QFETCH(int, editedRuns);
        QFETCH(int, runs);
        QFETCH(bool, servedNext);

        Harness h;
        QTemporaryDir repo;
        TestFiles::makeDirs(repo.path(), { QStringLiteral("requirements") });
        TestFiles::writeFile(repo.filePath(QStringLiteral("requirements.txt")), "-r requirements/base.txt\n");
        TestFiles::writeFile(repo.filePath(QStringLiteral("requirements/base.txt")), "alpha\n");
        // Makes the stub report reading base.txt, the only way the scanner learns of that include
        // here.
        if (reported)
            h.filesRead = { repo.filePath(QStringLiteral("requirements/base.txt")) };
        // An earlier forced scan stores the reported files, so the include is known before the
        // measured scan starts.
        if (knownBefore) {
            DependencyScanner::scan(repo.path(), true);
            QCOMPARE(h.cache.filesRead(repo.path()), h.filesRead);
        }

        // Each edited run sees the file as it was and shows a stale result; the file then changes,
        // after the check read it and before its result is stored.
        int run = 0;
        // Runs up to editedRuns report UpToDate and then append to the file, pushing its
        // modification time 60 seconds per run ahead so each edit has a new, later time; later
        // runs report UpdatesAvailable untouched. With editedRuns 1: run 1 edits, run 2 gives
        // UpdatesAvailable, 2 runs.
        h.duringCheck = [&] {
            ++run;
            h.status = run <= editedRuns ? DependencyHealth::UpToDate : DependencyHealth::UpdatesAvailable;
            if (run > editedRuns)
                return;
            QFile file(repo.filePath(edited));
            QVERIFY(file.open(QIODevice::Append));
            file.write("zeta\n");
            QVERIFY(file.flush());
            QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60 * run),
                                     QFileDevice::FileModificationTime));
        };
        const int before = h.checks.load();
        const DependencySummary summary = DependencyScanner::scan(repo.path(), true);
        QCOMPARE(h.checks.load() - before, runs);
        QCOMPARE(summary.ecosystems().first().status(),
                 runs > editedRuns ? DependencyHealth::UpdatesAvailable : DependencyHealth::UpToDate);
        // Whatever the last run yields is both returned and stored, stale or not.
        QCOMPARE(h.cache.entry(repo.path())->summary, summary);

        // Without the hook and a minute later, a plain scan is served unless the final run had
        // also seen an edit.
        h.duringCheck = {};
        h.now = h.now.addSecs(60);
        DependencyScanner::scan(repo.path(), false);
        QCOMPARE(h.checks.load() - before, servedNext ? runs : runs + 1);
    }

    // Real Python check against a local index serving gamma 1.0, with gamma installed; only the
    // included file changes between scans, and that alone must trigger a new check.
    void editedIncludeIsCheckedAgain()
    {
        PackageIndexStub index({ { QStringLiteral("gamma"), QStringLiteral("1.0") } });
        QVERIFY(index.listen());
        Harness h(true);
        QTemporaryDir repo;
        QVERIFY(makeEnvironment(repo.filePath(QStringLiteral(".venv")), index.simpleURL(),
                                { QStringLiteral("gamma") }));
        // The index URL is global to the scanner; the scope guard puts the previous value back
        // even when a QVERIFY returns early.
        const QString previousIndex = DependencyScanner::pythonPackageIndexURL();
        DependencyScanner::setPythonPackageIndexURL(index.baseURL());
        const auto restoreIndex
            = qScopeGuard([&] { DependencyScanner::setPythonPackageIndexURL(previousIndex); });
        TestFiles::makeDirs(repo.path(), { QStringLiteral("requirements") });
        TestFiles::writeFile(repo.filePath(QStringLiteral("requirements.txt")), "-r requirements/base.txt\n");
        const QString base = repo.filePath(QStringLiteral("requirements/base.txt"));
        TestFiles::writeFile(base, "gamma\n");

        const DependencySummary first = scanWhileServing(repo.path());
        QCOMPARE(first.status(), DependencyHealth::UpToDate);
        h.now = h.now.addSecs(60);
        // A second plain scan of the unchanged repository is served without any process.
        int started = ChildProcessGroups::addedCountForTesting();
        QCOMPARE(scanWhileServing(repo.path()), first);
        QCOMPARE(ChildProcessGroups::addedCountForTesting(), started);

        // Only the included file changes; the toolbar's scan must not serve the earlier result.
        TestFiles::writeFile(base, "zeta\n");
        h.now = h.now.addSecs(60);
        const DependencySummary edited = scanWhileServing(repo.path());
        QCOMPARE(edited.status(), DependencyHealth::SyncNeeded);
        QVERIFY2(edited.ecosystems().first().message().value_or(QString()).contains(QLatin1String("zeta")),
                 qPrintable(edited.ecosystems().first().message().value_or(QStringLiteral("<none>"))));
        h.now = h.now.addSecs(60);
        started = ChildProcessGroups::addedCountForTesting();
        QCOMPARE(scanWhileServing(repo.path()), edited);
        QCOMPARE(ChildProcessGroups::addedCountForTesting(), started);
    }

    void unreachableIndexResultIsCheckedAgain()
    {
        QString deadURL;
        {
            HttpTestServer closed([](int, const HttpTestServer::Request &, QTcpSocket *) {});
            QVERIFY(closed.listen());
            deadURL = closed.url().toString(QUrl::StripTrailingSlash);
        }
        Harness h(true);
        QTemporaryDir repo;
        // pip in the environment and the scanner both use the dead address; alpha is installed and
        // zeta is not.
        QVERIFY(makeEnvironment(repo.filePath(QStringLiteral(".venv")), deadURL + QStringLiteral("/simple/"),
                                { QStringLiteral("alpha") }));
        const QString previousIndex = DependencyScanner::pythonPackageIndexURL();
        DependencyScanner::setPythonPackageIndexURL(deadURL);
        const auto restoreIndex
            = qScopeGuard([&] { DependencyScanner::setPythonPackageIndexURL(previousIndex); });
        TestFiles::writeFile(repo.filePath(QStringLiteral("requirements.txt")), "alpha\nzeta\n");

        // The missing package is known without the index, so this reads "sync needed", not
        // "unknown"; what is outdated is still open.
        const DependencySummary first = scanWhileServing(repo.path());
        QCOMPARE(first.status(), DependencyHealth::SyncNeeded);
        QVERIFY2(first.ecosystems().first().message().value_or(QString()).contains(
                     QLatin1String("Could not reach the package index")),
                 qPrintable(first.ecosystems().first().message().value_or(QStringLiteral("<none>"))));
        // Since the index could not be reached, a plain scan a minute later starts processes again
        // instead of serving the stored result.
        h.now = h.now.addSecs(60);
        const int started = ChildProcessGroups::addedCountForTesting();
        const DependencySummary again = scanWhileServing(repo.path());
        QVERIFY(ChildProcessGroups::addedCountForTesting() > started);
        QCOMPARE(again.status(), DependencyHealth::SyncNeeded);
    }

    // Each row gives a kind of non-regular file and the text the result must give after the file
    // name.
    void filesThatAreNotRegularAreTheProjectsErrors_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO") << "fifo"
                              << "is not a regular file (a FIFO)";
        QTest::newRow("link to /dev/zero") << "device"
                                           << "is not a regular file (a link to a character device)";
    }

    // package.json at the root and api/requirements.txt are made non-regular, so reading them
    // could block or never end; the watchdog gives the scan 60000 ms and returns an empty value if
    // it runs longer.
    void filesThatAreNotRegularAreTheProjectsErrors()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        Harness h(true);
        QTemporaryDir root;
        const QString repo = root.path();
        TestFiles::makeNonRegular(repo + QStringLiteral("/package.json"), kind);
        TestFiles::makeDirs(repo, { QStringLiteral("api") });
        TestFiles::makeNonRegular(repo + QStringLiteral("/api/requirements.txt"), kind);

        const int started = ChildProcessGroups::addedCountForTesting();
        const auto summaries = Watchdog::runWithin(
            [repo] {
                return std::pair(DependencyScanner::initialSummary(repo),
                                 DependencyScanner::scan(repo, false));
            },
            60000);
        QVERIFY2(summaries, "the scan did not end");
        const auto &[initial, scanned] = *summaries;
        // initialSummary lists both projects as still checking; the scan then makes each an error
        // naming its file and reason, without starting any process.
        QCOMPARE(initial.ecosystems().size(), 2);
        QCOMPARE(initial.status(), DependencyHealth::Checking);
        QCOMPARE(scanned.status(), DependencyHealth::Error);
        const QList<DependencyEcosystemResult> results = scanned.ecosystems();
        QCOMPARE(results.size(), 2);
        QCOMPARE(results.at(0).status(), DependencyHealth::Error);
        QCOMPARE(results.at(0).message(), std::optional<QString>("package.json " + reason));
        QCOMPARE(results.at(1).project(), std::optional<QString>("api"));
        QCOMPARE(results.at(1).status(), DependencyHealth::Error);
        QCOMPARE(results.at(1).message(), std::optional<QString>("requirements.txt " + reason));
        // No package manager or interpreter was started on them.
        QCOMPARE(ChildProcessGroups::addedCountForTesting(), started);
    }

    // Before any check, initialSummary reports one checking result per project; a good stored
    // summary then wins over changed manifests without a walk, and a missing path is not
    // applicable.
    void initialSummary()
    {
        Harness h;
        QTemporaryDir root;
        const QString repo = root.filePath(QStringLiteral("repo"));
        TestFiles::makeDirs(repo, { QStringLiteral("api") });
        TestFiles::writeFile(repo + QStringLiteral("/package.json"));
        TestFiles::writeFile(repo + QStringLiteral("/api/uv.lock"));

        const DependencySummary initial = DependencyScanner::initialSummary(repo);
        // Node at the root with the detected manager, Python in api with "pip", both checking and
        // with no check time.
        const DependencySummary expected(
            { DependencyEcosystemResult(DependencyEcosystem::Node, QStringLiteral("."),
                                        DependencyScanner::detectNodeManager(repo),
                                        DependencyHealth::Checking, {}, std::nullopt),
              DependencyEcosystemResult(DependencyEcosystem::Python, QStringLiteral("api"),
                                        QStringLiteral("pip"), DependencyHealth::Checking, {},
                                        std::nullopt) },
            std::nullopt);
        QCOMPARE(initial, expected);
        // Building this summary runs no check and stores nothing.
        QCOMPARE(h.checks.load(), 0);
        QCOMPARE(h.cache.size(), 0);

        // A good summary wins even after the manifests changed, without a walk.
        h.cache.store(goodPrior(), repo, QStringLiteral("v17|older"));
        TestFiles::writeFile(repo + QStringLiteral("/api/pyproject.toml"));
        const int walks = h.walks.load();
        QCOMPARE(DependencyScanner::initialSummary(repo), goodPrior());
        QCOMPARE(h.walks.load(), walks);

        // A path that does not exist is not applicable for both calls, and nothing is stored for
        // it.
        const QString missing = root.filePath(QStringLiteral("gone"));
        QCOMPARE(DependencyScanner::initialSummary(missing), DependencySummary::notApplicable());
        QCOMPARE(DependencyScanner::scan(missing, false), DependencySummary::notApplicable());
        QVERIFY(!h.cache.entry(missing));
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestDependencyScanner)
#include "tst_dependencyscanner.moc"
