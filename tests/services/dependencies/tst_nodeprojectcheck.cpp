/*
 * Tests scanNodeProject against npm and pnpm projects built in temporary folders, with package
 * metadata served by a LocalNpmRegistry on the test's own thread. writeProject lays out a
 * package.json and, for each installed dependency, the node_modules entry an install would leave.
 * check runs the scan on a worker thread while the main thread keeps processing events in short
 * waits, so the registry can answer the tool the scan starts. Most tests share one registry filled
 * in initTestCase and point each project at it with writeNpmrc. Tests that need no requests, a
 * silent registry or different versions make their own, or point at a closed port.
 */
#include "common/LocalNpmRegistry.h"
#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "common/Watchdog.h"
#include "services/core/CommandRunner.h"
#include "services/dependencies/NodeProjectCheck.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace DependencyScanner;

namespace {

using Updates = QList<DependencyUpdate>;

// One declared package of a test project: the key and range written into package.json's
// "dependencies", and, when installed is set, the version recorded in
// node_modules/<name>/package.json.
struct Dependency
{
    // Used both as the manifest key and as the path below node_modules, so a scoped name such as
    // "@acme/beta" gives the two-level path node_modules/@acme/beta.
    QString name;
    // A semver range written as is, e.g. "^1.0.0" or "~1.0.0".
    QString range;
    // Empty: not installed.
    QString installed;
};
using Dependencies = QList<Dependency>;

// Builds an expected Node update whose origin is always Unknown, so rows differ only in name, the
// from and to versions, and the type.
DependencyUpdate update(const QString &name, const QString &from, const QString &to,
                        DependencyUpdateType type)
{
    return DependencyUpdate(DependencyEcosystem::Node, name, from, to, type, DependencyUpdateOrigin::Unknown);
}

// package.json with the dependencies, and node_modules as an install would have left it.
void writeProject(const QString &dir, const Dependencies &dependencies, const QJsonObject &extraManifest = {})
{
    // Maps each name to its range; a name given twice keeps only the last range, since
    // QJsonObject::insert replaces the earlier value.
    QJsonObject ranges;
    for (const Dependency &dependency : dependencies) {
        ranges.insert(dependency.name, dependency.range);
        // A package with no installed version is still declared in the manifest but gets no
        // node_modules entry, which is how a fresh clone looks.
        if (dependency.installed.isEmpty())
            continue;
        // For "@acme/beta" this is node_modules/@acme/beta, and its package.json records the name
        // and the installed version.
        const QString module = QStringLiteral("node_modules/") + dependency.name;
        TestFiles::makeDirs(dir, { module });
        TestFiles::writeFile(
            QDir(dir).filePath(module + QStringLiteral("/package.json")),
            QJsonDocument(QJsonObject { { QStringLiteral("name"), dependency.name },
                                        { QStringLiteral("version"), dependency.installed } })
                .toJson());
    }
    // Extra sections such as devDependencies or packageManager come from extraManifest. The
    // inserts below then overwrite any name, version or dependencies key it held.
    QJsonObject manifest = extraManifest;
    manifest.insert(QStringLiteral("name"), QStringLiteral("app"));
    manifest.insert(QStringLiteral("version"), QStringLiteral("1.0.0"));
    // Always written, as an empty object when the list is empty.
    manifest.insert(QStringLiteral("dependencies"), ranges);
    TestFiles::writeFile(QDir(dir).filePath(QStringLiteral("package.json")),
                         QJsonDocument(manifest).toJson());
}

// Binds a free localhost port, keeps its number and closes the listener again, so the URL names a
// port where nothing accepts connections and the tool gets ECONNREFUSED.
QString closedPortUrl()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
    server.close();
    return url;
}

// Runs `work` on a thread of its own while this one serves the registry.
template<typename Work> auto whileServing(Work work)
{
    // Set by the worker once work() returns and polled here. Atomic because two threads touch it.
    std::atomic_bool done = false;
    // Default-constructed here and assigned on the worker, so the work's return type must be
    // default-constructible and assignable.
    decltype(work()) result;
    // Captures by reference; result, done and work stay alive because the thread is joined before
    // this function returns.
    std::thread worker([&] {
        result = work();
        done = true;
    });
    // qWait keeps this thread's event loop running in 10 ms slices. A plain join here would block
    // the loop, the registry could not answer, and the scan would end in a timeout or a connection
    // error instead of the result under test.
    while (!done)
        QTest::qWait(10);
    // done is already set, so the join returns at once and makes the worker's write of result
    // visible before it is returned.
    worker.join();
    return result;
}

// Scans project within repo. The result reports the project relative to repo, as "." when both are
// the same folder.
DependencyEcosystemResult check(const QString &repo, const QString &project,
                                const NodeCheckTiming &timing = {})
{
    return whileServing([&] { return scanNodeProject(repo, project, timing); });
}

} // namespace

// Every test writes its project into a QTemporaryDir, so nothing carries over from one test or
// data row to the next except the shared registry's packages.
class TestNodeProjectCheck : public QObject
{
    Q_OBJECT

private:
    // Started and filled once in initTestCase. Read-only afterwards, so rows can share it.
    LocalNpmRegistry m_registry;

private Q_SLOTS:
    // Each publish gives a name, its versions and the version tagged latest. The versions are
    // chosen so that the ranges used below land in different health states.
    void initTestCase()
    {
        QVERIFY(m_registry.listen());
        // Latest 1.2.0 still fits ^1.0.0, so an install left at 1.0.0 lags behind what the range
        // wants.
        m_registry.publish(QStringLiteral("alpha"), { "1.0.0", "1.2.0" }, QStringLiteral("1.2.0"));
        // Latest 2.1.0 is a minor step above the 2.0.0 the tests install.
        m_registry.publish(QStringLiteral("@acme/beta"), { "1.0.0", "1.2.0", "2.0.0", "2.1.0" },
                           QStringLiteral("2.1.0"));
        // ~1.0.0 cannot reach 1.1.0, so the newer release is held back by the range.
        m_registry.publish(QStringLiteral("gamma"), { "1.0.0", "1.1.0" }, QStringLiteral("1.1.0"));
        // Latest 2.0.0 lies outside ^1.0.0, while 1.2.0 inside it is newer than an install at
        // 1.0.0.
        m_registry.publish(QStringLiteral("delta"), { "1.0.0", "1.2.0", "2.0.0" }, QStringLiteral("2.0.0"));
        // A single version, so eps at 1.0.0 is fully current and serves as the baseline package in
        // many rows.
        m_registry.publish(QStringLiteral("eps"), { "1.0.0" }, QStringLiteral("1.0.0"));
        // Published so that the expo dependency in expoMismatchAloneGivesBlockedUpdates resolves
        // and is itself current.
        m_registry.publish(QStringLiteral("expo"), { "50.0.0" }, QStringLiteral("50.0.0"));
    }

    // Each row is a project's dependencies and the health, update list and message (empty when
    // none) that the npm check must report for it.
    void npmReport_data()
    {
        QTest::addColumn<Dependencies>("dependencies");
        QTest::addColumn<DependencyHealth>("status");
        QTest::addColumn<Updates>("updates");
        QTest::addColumn<std::optional<QString>>("message");
        // Installed versions: beta sits at 2.0.0 although its range is ^1.0.0, and alpha, gamma
        // and delta sit at 1.0.0.
        const Dependency alpha { "alpha", "^1.0.0", "1.0.0" };
        const Dependency beta { "@acme/beta", "^1.0.0", "2.0.0" };
        const Dependency gamma { "gamma", "~1.0.0", "1.0.0" };
        const Dependency delta { "delta", "^1.0.0", "1.0.0" };
        const Dependency eps { "eps", "^1.0.0", "1.0.0" };
        // The update from the installed 2.0.0 to latest 2.1.0 is expected as a Minor one.
        const DependencyUpdate betaUpdate
            = update("@acme/beta", "2.0.0", "2.1.0", DependencyUpdateType::Minor);
        // The update 1.0.0 to 1.1.0 is typed Constrained, since ~1.0.0 keeps the wanted version at
        // 1.0.0.
        const DependencyUpdate gammaUpdate
            = update("gamma", "1.0.0", "1.1.0", DependencyUpdateType::Constrained);
        // eps has only 1.0.0, so nothing is reported and no message is set.
        QTest::newRow("up to date") << Dependencies { eps } << DependencyHealth::UpToDate << Updates()
                                    << std::optional<QString>();
        QTest::newRow("outdated") << Dependencies { beta, eps } << DependencyHealth::UpdatesAvailable
                                  << Updates { betaUpdate } << std::optional<QString>();
        // A held-back update alone gives Constraints health. The message counts it and names
        // package@latest with the wanted version.
        QTest::newRow("constrained") << Dependencies { gamma } << DependencyHealth::Constraints
                                     << Updates { gammaUpdate }
                                     << std::optional<QString>(
                                            "1 update(s) limited by current constraints: gamma@1.1.0 limited "
                                            "by current constraints (wanted 1.0.0)");
        // Lagging behind the wanted version yields no update entry, only SyncNeeded and a message.
        QTest::newRow("sync needed") << Dependencies { alpha } << DependencyHealth::SyncNeeded << Updates()
                                     << std::optional<QString>(
                                            "Local install lags behind wanted versions for 1 "
                                            "package(s): alpha. Run install to sync.");
        // A fresh clone or a changed manifest: npm lists the packages with no installed version.
        const Dependency missingAlpha { "alpha", "^1.0.0", QString() };
        // Listed before missingAlpha in the row below, yet the message names alpha first, so the
        // names are sorted.
        const Dependency missingDelta { "delta", "^1.0.0", QString() };
        // With more than one package the message uses the plural "packages".
        QTest::newRow("nothing installed")
            << Dependencies { missingDelta, missingAlpha } << DependencyHealth::SyncNeeded << Updates()
            << std::optional<QString>(
                   "2 declared packages not installed: alpha, delta. Run install to sync.");
        // eps is installed and current, so only alpha is named, with the singular wording.
        QTest::newRow("one not installed")
            << Dependencies { eps, missingAlpha } << DependencyHealth::SyncNeeded << Updates()
            << std::optional<QString>("1 declared package not installed: alpha. Run install to sync.");
        // npm leaves out of its report what the registry does not know.
        const Dependency unknown { "no-such-pkg-zz", "^1.0.0", QString() };
        // Although npm leaves the unknown package out of its report, the check still names it as
        // not installed.
        QTest::newRow("unknown to the registry, not installed")
            << Dependencies { eps, unknown } << DependencyHealth::SyncNeeded << Updates()
            << std::optional<QString>(
                   "1 declared package not installed: no-such-pkg-zz. Run install to sync.");
        // Only the first two sorted names are listed and the rest is folded into "+1 more". The
        // count still says 3.
        QTest::newRow("three not installed")
            << Dependencies { unknown, missingDelta, missingAlpha } << DependencyHealth::SyncNeeded
            << Updates()
            << std::optional<QString>(
                   "3 declared packages not installed: alpha, delta, +1 more. Run install to sync.");
        // Each kind of sync is its own sentence.
        QTest::newRow("one not installed, one behind")
            << Dependencies { alpha, missingDelta } << DependencyHealth::SyncNeeded << Updates()
            << std::optional<QString>("1 declared package not installed: delta. Run install to sync. \u2022 "
                                      "Local install lags behind wanted versions for 1 package(s): alpha. "
                                      "Run install to sync.");
        // With an available update present (beta, Minor) health is UpdatesAvailable even though
        // lagging and held-back packages are also reported. delta shows up in both the lag list
        // and the constrained list, with wanted 1.2.0 and latest 2.0.0, but it is not among the
        // updates.
        QTest::newRow("all at once")
            << Dependencies { alpha, beta, gamma, delta, eps } << DependencyHealth::UpdatesAvailable
            << Updates { betaUpdate, gammaUpdate }
            << std::optional<QString>(
                   "Local install lags behind wanted versions for 2 package(s): alpha, delta. Run install to "
                   "sync."
                   " \u2022 2 update(s) limited by current constraints: delta@2.0.0 limited by current "
                   "constraints "
                   "(wanted 1.2.0) | gamma@1.1.0 limited by current constraints (wanted 1.0.0)");
    }

    // Runs each npmReport_data row on a project with no lock file and checks the reported message,
    // health, updates, project, manager and ecosystem.
    void npmReport()
    {
        QFETCH(Dependencies, dependencies);
        QFETCH(DependencyHealth, status);
        QFETCH(Updates, updates);
        QFETCH(std::optional<QString>, message);
        QTemporaryDir repo;
        writeProject(repo.path(), dependencies);
        // Writes the project's registry settings so npm resolves every package against the shared
        // local registry.
        m_registry.writeNpmrc(repo.path());

        // Repo and project are the same folder, hence the expected project ".".
        const DependencyEcosystemResult result = check(repo.path(), repo.path());
        QCOMPARE(result.message(), message);
        QCOMPARE(result.status(), status);
        QCOMPARE(result.updates(), updates);
        QCOMPARE(result.project(), std::optional<QString>("."));
        QCOMPARE(result.manager(), QStringLiteral("npm"));
        QCOMPARE(result.ecosystem(), DependencyEcosystem::Node);
    }

    // The section gets the unknown scoped package; hoisted puts a copy of it in the repo root's
    // node_modules, one level above the project.
    void declaredPackagesMissingFromNodeModules_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("hoisted");
        QTest::addColumn<std::optional<QString>>("message");
        const std::optional<QString> named(
            "1 declared package not installed: @acme/no-such-zz. Run install to sync.");
        // A missing devDependency is named like a missing plain dependency.
        QTest::newRow("devDependencies") << "devDependencies" << false << named;
        // npm takes a failed optional install for a success.
        QTest::newRow("optionalDependencies") << "optionalDependencies" << false << std::optional<QString>();
        // An npm workspace installs its members' packages into the root's node_modules.
        QTest::newRow("installed in a parent folder") << "dependencies" << true << std::optional<QString>();
    }

    // The project is the web subfolder, with only eps installed in its own node_modules. What is
    // reported for the extra package depends on its section and on the root copy.
    void declaredPackagesMissingFromNodeModules()
    {
        QFETCH(QString, section);
        QFETCH(bool, hoisted);
        QFETCH(std::optional<QString>, message);
        QTemporaryDir repo;
        const QString web = repo.filePath(QStringLiteral("web"));
        TestFiles::makeDirs(repo.path(), { QStringLiteral("web") });
        // The extra package is added to the manifest without any node_modules entry in web.
        writeProject(web, { { "eps", "^1.0.0", "1.0.0" } },
                     QJsonObject { { section, QJsonObject { { "@acme/no-such-zz", "^1.0.0" } } } });
        // The root copy carries only a package.json naming version 1.0.0, which is all the check
        // needs to count it as installed.
        if (hoisted) {
            TestFiles::makeDirs(repo.path(), { QStringLiteral("node_modules/@acme/no-such-zz") });
            TestFiles::writeFile(repo.filePath(QStringLiteral("node_modules/@acme/no-such-zz/package.json")),
                                 R"({"name": "@acme/no-such-zz", "version": "1.0.0"})");
        }
        // The settings go into web, the folder the check runs in, not the repo root.
        m_registry.writeNpmrc(web);

        const DependencyEcosystemResult result = check(repo.path(), web);
        QCOMPARE(result.message(), message);
        // Any message means the package was reported missing, so health follows from whether the
        // row expects a message.
        QCOMPARE(result.status(), message ? DependencyHealth::SyncNeeded : DependencyHealth::UpToDate);
    }

    // Each row adds an optionalDependencies section to a project and gives the health and message
    // expected. No row produces updates.
    void optionalDependenciesNeedNoInstall_data()
    {
        QTest::addColumn<Dependencies>("dependencies");
        QTest::addColumn<QJsonObject>("optional");
        QTest::addColumn<DependencyHealth>("status");
        QTest::addColumn<std::optional<QString>>("message");
        // alpha is known to the registry, so npm's report lists it as not installed.
        const Dependency eps { "eps", "^1.0.0", "1.0.0" };
        const Dependency missingAlpha { "alpha", "^1.0.0", QString() };
        // A package for another platform, which npm never installs here.
        QTest::newRow("optional") << Dependencies { eps } << QJsonObject { { "alpha", "^1.0.0" } }
                                  << DependencyHealth::UpToDate << std::optional<QString>();
        // npm takes the optional entry for the plain one of the same name.
        QTest::newRow("in dependencies and optionalDependencies")
            << Dependencies { eps, missingAlpha } << QJsonObject { { "alpha", "^1.0.0" } }
            << DependencyHealth::UpToDate << std::optional<QString>();
        // gamma is optional and not installed, which is ignored, but plain alpha is missing and is
        // reported.
        QTest::newRow("a plain one beside an optional one")
            << Dependencies { eps, missingAlpha } << QJsonObject { { "gamma", "^1.0.0" } }
            << DependencyHealth::SyncNeeded
            << std::optional<QString>("1 declared package not installed: alpha. Run install to sync.");
    }

    // Runs each optionalDependenciesNeedNoInstall_data row through the npm check and expects no
    // updates in any of them.
    void optionalDependenciesNeedNoInstall()
    {
        QFETCH(Dependencies, dependencies);
        QFETCH(QJsonObject, optional);
        QFETCH(DependencyHealth, status);
        QFETCH(std::optional<QString>, message);
        QTemporaryDir repo;
        writeProject(repo.path(), dependencies, QJsonObject { { "optionalDependencies", optional } });
        m_registry.writeNpmrc(repo.path());

        const DependencyEcosystemResult result = check(repo.path(), repo.path());
        QCOMPARE(result.message(), message);
        QCOMPARE(result.status(), status);
        QVERIFY(result.updates().isEmpty());
    }

    // Installs a real pnpm project, where node_modules holds links rather than folders, and
    // expects both packages to count as installed.
    void pnpmLinkedPackagesCountAsInstalled()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pnpm"), toolSearchPath()).isEmpty())
            QSKIP("pnpm is not installed (scripts/install-deps.sh installs it with npm)");
        QTemporaryDir repo;
        // Neither package is marked installed. pnpm's own install fills node_modules below.
        writeProject(repo.path(), { { "eps", "^1.0.0", QString() }, { "@acme/beta", "^2.1.0", QString() } });
        // An empty pnpm-lock.yaml. With it, the check reports pnpm as the manager.
        TestFiles::writeFile(repo.filePath(QStringLiteral("pnpm-lock.yaml")));
        m_registry.writeNpmrc(repo.path(), true);
        // pnpm fetches from the registry on this thread, so the install also needs this thread's
        // event loop running.
        const CommandResult install = whileServing([&] {
            return runCommand(
                QStringLiteral("/usr/bin/env"),
                { QStringLiteral("pnpm"), QStringLiteral("install"), QStringLiteral("--no-frozen-lockfile") },
                repo.path(), 120);
        });
        QVERIFY2(install.terminationStatus == 0, qPrintable(install.standardError + install.standardOutput));
        // Confirms pnpm's linked layout is really present, so the test exercises linked packages
        // and not plain folders.
        QVERIFY(QFileInfo(repo.filePath(QStringLiteral("node_modules/@acme/beta"))).isSymLink());

        const DependencyEcosystemResult result = check(repo.path(), repo.path());
        QCOMPARE(result.manager(), QStringLiteral("pnpm"));
        QCOMPARE(result.message(), std::optional<QString>());
        QCOMPARE(result.status(), DependencyHealth::UpToDate);
    }

    // With nothing listening, the npm check must report Error with npm's connection error in the
    // message and no updates.
    void unreachableRegistryIsAnError()
    {
        // npm prints its failure as JSON on stdout; it must not read as "nothing outdated".
        QTemporaryDir repo;
        writeProject(repo.path(), { { "alpha", "^1.0.0", "1.0.0" } });
        QTemporaryDir cache;
        // Points the project at the closed port with an empty temporary cache, so no metadata can
        // come from a cache.
        LocalNpmRegistry::writeNpmrc(repo.path(), closedPortUrl(), cache.path());

        const DependencyEcosystemResult result = check(repo.path(), repo.path());
        QCOMPARE(result.status(), DependencyHealth::Error);
        QVERIFY(result.updates().isEmpty());
        QVERIFY2(result.message().value_or(QString()).contains(QLatin1String("ECONNREFUSED")),
                 qPrintable(result.message().value_or(QStringLiteral("<none>"))));
        // The message carries the error text, not the raw JSON npm printed.
        QVERIFY(!result.message()->contains(QLatin1String("\"error\"")));
    }

    // Uses a hand-written lock file instead of a real install, so pnpm has to ask the unreachable
    // registry for metadata.
    void pnpmCheckNamesTheErrorNotItsRetryWarnings()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pnpm"), toolSearchPath()).isEmpty())
            QSKIP("pnpm is not installed (scripts/install-deps.sh installs it with npm)");
        QTemporaryDir repo;
        writeProject(repo.path(), { { "alpha", "^1.0.0", "1.0.0" } });
        // What "pnpm install" writes for alpha 1.0.0; the check reads no integrity.
        TestFiles::writeFile(
            repo.filePath(QStringLiteral("pnpm-lock.yaml")),
            "lockfileVersion: '9.0'\n\nimporters:\n\n  .:\n    dependencies:\n      alpha:\n"
            "        specifier: ^1.0.0\n        version: 1.0.0\n\npackages:\n\n  alpha@1.0.0:\n"
            "    resolution: {integrity: sha512-AAAA}\n\nsnapshots:\n\n  alpha@1.0.0: {}\n");
        QTemporaryDir cache;
        // The closed-port settings are written with the same true flag the other pnpm tests use.
        LocalNpmRegistry::writeNpmrc(repo.path(), closedPortUrl(), cache.path(), true);
        // pnpm warns of each retry before the error that ends the run.
        TestFiles::writeFile(repo.filePath(QStringLiteral(".npmrc")),
                             "fetch-retries=2\nfetch-retry-mintimeout=10\nfetch-retry-maxtimeout=20\n");

        const DependencyEcosystemResult result = check(repo.path(), repo.path());
        QCOMPARE(result.manager(), QStringLiteral("pnpm"));
        QCOMPARE(result.status(), DependencyHealth::Error);
        const QString message = result.message().value_or(QString());
        // The message must start with pnpm's error code and URL and must not mention retries, so
        // the warnings pnpm prints before that error are left out.
        QVERIFY2(message.startsWith(QLatin1String("ERR_PNPM_META_FETCH_FAIL GET "))
                     && message.contains(QLatin1String("ECONNREFUSED"))
                     && !message.contains(QLatin1String("retr")),
                 qPrintable(message));
    }

    // Each row replaces one project file with a FIFO or with a link to /dev/zero, and gives the
    // manager and the message expected. Each message is the file's name followed by the kind of
    // file it is.
    void projectFileThatIsNotRegularIsAnError_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QString>("message");
        const QString fifo = QStringLiteral("is not a regular file (a FIFO)");
        const QString device = QStringLiteral("is not a regular file (a link to a character device)");
        QTest::newRow("package.json, a FIFO") << "package.json"
                                              << "fifo"
                                              << "npm"
                                              << "package.json " + fifo;
        QTest::newRow("package.json, a link to /dev/zero") << "package.json"
                                                           << "device"
                                                           << "npm"
                                                           << "package.json " + device;
        QTest::newRow("package-lock.json, a FIFO") << "package-lock.json"
                                                   << "fifo"
                                                   << "npm"
                                                   << "package-lock.json " + fifo;
        QTest::newRow("package-lock.json, a link to /dev/zero") << "package-lock.json"
                                                                << "device"
                                                                << "npm"
                                                                << "package-lock.json " + device;
        // A pnpm lock file, even a non-regular one, makes pnpm the reported manager.
        QTest::newRow("pnpm-lock.yaml, a FIFO") << "pnpm-lock.yaml"
                                                << "fifo"
                                                << "pnpm"
                                                << "pnpm-lock.yaml " + fifo;
        QTest::newRow(".npmrc, a FIFO") << ".npmrc"
                                        << "fifo"
                                        << "npm"
                                        << ".npmrc " + fifo;
    }

    // A registry of its own, so requestedPaths below counts only this test's requests.
    void projectFileThatIsNotRegularIsAnError()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(QString, manager);
        QFETCH(QString, message);
        LocalNpmRegistry registry;
        QVERIFY(registry.listen());
        registry.publish(QStringLiteral("alpha"), { "1.0.0", "1.2.0" }, QStringLiteral("1.2.0"));
        QTemporaryDir repo;
        writeProject(repo.path(), { { "alpha", "^1.0.0", "1.0.0" } });
        // In the .npmrc row the file is replaced anyway, so no registry settings are written.
        if (file != QLatin1String(".npmrc"))
            registry.writeNpmrc(repo.path());
        // Removes any regular file first so makeNonRegular can create the FIFO or link at that
        // path.
        QFile::remove(repo.filePath(file));
        TestFiles::makeNonRegular(repo.filePath(file), kind);

        const QString path = repo.path();
        // A short timeout for the outdated step. A tool that blocked on the file would time out
        // instead of failing with the expected message.
        NodeCheckTiming timing;
        // A tool that waited on the file would end as a time-out, not as the file's error.
        timing.outdatedTimeout = 20;
        // Gives up after 60000 ms and returns an empty optional. The lambda copies path and
        // timing.
        const std::optional<DependencyEcosystemResult> result
            = Watchdog::runWithin([path, timing] { return scanNodeProject(path, path, timing); }, 60000);
        QVERIFY2(result, "the check did not end");
        QCOMPARE(result->message(), std::optional<QString>(message));
        QCOMPARE(result->status(), DependencyHealth::Error);
        QCOMPARE(result->manager(), manager);
        QVERIFY(result->updates().isEmpty());
        // The tool never ran.
        QCOMPARE(registry.requestedPaths(), QStringList());
    }

    // Each row is a broken package.json and the parse error the check must report, with the
    // parser's line and column where there is one.
    void unreadableManifestIsAnError_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QString>("message");
        QTest::newRow("cut short") << QByteArray(
            "{\n  \"name\": \"app\",\n  \"dependencies\": { \"alpha\": \"^1.0.0\" }\n")
                                   << "Could not parse package.json: unterminated object (line 4, column 1)";
        QTest::newRow("trailing comma")
            << QByteArray("{\"name\": \"app\", \"dependencies\": {\"alpha\": \"^1.0.0\"},}")
            << "Could not parse package.json: object is missing after a comma (line 1, column 54)";
        QTest::newRow("not an object")
            << QByteArray("[\"alpha\"]") << "Could not parse package.json: it is not a JSON object";
        QTest::newRow("empty") << QByteArray()
                               << "Could not parse package.json: illegal value (line 1, column 1)";
    }

    // Only package.json is written: no node_modules or lock file. The parse error must come from
    // the check itself, with npm as the manager and no updates.
    void unreadableManifestIsAnError()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(QString, message);
        // No node_modules: npm prints "{}" and exits 0 for a manifest it cannot parse.
        QTemporaryDir repo;
        TestFiles::writeFile(repo.filePath(QStringLiteral("package.json")), manifest);
        m_registry.writeNpmrc(repo.path());

        const DependencyEcosystemResult result = check(repo.path(), repo.path());
        QCOMPARE(result.message().value_or(QStringLiteral("<none>")), message);
        QCOMPARE(result.status(), DependencyHealth::Error);
        QCOMPARE(result.manager(), QStringLiteral("npm"));
        QVERIFY(result.updates().isEmpty());
    }

    // A registry that accepts connections but never answers must end as a timeout, not hang.
    void silentRegistryTimesOut()
    {
        LocalNpmRegistry silent;
        QVERIFY(silent.listen());
        silent.stopAnswering();
        QTemporaryDir repo;
        writeProject(repo.path(), { { "alpha", "^1.0.0", "1.0.0" } });
        silent.writeNpmrc(repo.path());

        NodeCheckTiming timing;
        // Short limit, so the test ends quickly while the silent registry keeps npm waiting.
        timing.outdatedTimeout = 3;
        const DependencyEcosystemResult result = check(repo.path(), repo.path(), timing);
        QCOMPARE(result.status(), DependencyHealth::Error);
        // Whether npm got as far as asking the registry within the limit depends on the machine's
        // load; either way the check must end as a time-out.
        QCOMPARE(result.message(), std::optional<QString>("Timeout while checking npm dependencies"));
    }

    // Each row is a packageManager value of the form name@version and the message expected for it.
    void yarnAndBunRunNothing_data()
    {
        QTest::addColumn<QString>("packageManager");
        QTest::addColumn<QString>("message");
        QTest::newRow("yarn") << "yarn@4.1.0"
                              << "Yarn support is not implemented yet";
        QTest::newRow("bun") << "bun@1.1.0"
                             << "Bun support is not implemented yet";
    }

    // The manifest's packageManager field picks yarn or bun. The check reports Unknown with that
    // tool's message and runs nothing, even with a package-lock.json present.
    void yarnAndBunRunNothing()
    {
        QFETCH(QString, packageManager);
        QFETCH(QString, message);
        // Were npm run, it would ask the registry about alpha.
        LocalNpmRegistry registry;
        QVERIFY(registry.listen());
        registry.publish(QStringLiteral("alpha"), { "1.0.0", "1.2.0" }, QStringLiteral("1.2.0"));
        QTemporaryDir repo;
        writeProject(repo.path(), { { "alpha", "^1.0.0", "1.0.0" } },
                     QJsonObject { { QStringLiteral("packageManager"), packageManager } });
        TestFiles::writeFile(repo.filePath(QStringLiteral("package-lock.json")), "{}");
        registry.writeNpmrc(repo.path());

        const DependencyEcosystemResult result = check(repo.path(), repo.path());
        QCOMPARE(result.status(), DependencyHealth::Unknown);
        QCOMPARE(result.message(), std::optional<QString>(message));
        QCOMPARE(result.manager(), packageManager.section(QLatin1Char('@'), 0, 0));
        QVERIFY(result.updates().isEmpty());
        // No requests, so npm was not started.
        QCOMPARE(registry.requestedPaths(), QStringList());
    }

    void expoMismatchAloneGivesBlockedUpdates()
    {
        QTemporaryDir repo;
        writeProject(repo.path(), { { "eps", "^1.0.0", "1.0.0" }, { "expo", "~50.0.0", "50.0.0" } });
        m_registry.writeNpmrc(repo.path());
        const QString tool = repo.filePath(QStringLiteral("node_modules/.bin/expo"));
        TestFiles::makeDirs(repo.path(), { QStringLiteral("node_modules/.bin") });
        TestFiles::writeFile(tool,
                             "#!/bin/sh\necho 'Some dependencies are incompatible:'\n"
                             "echo '  react-native@0.72.0 - expected version: 0.73.6' >&2\nexit 1\n");
        // Without the owner execute bit the script could not run.
        QFile::setPermissions(tool, QFile::permissions(tool) | QFileDevice::ExeOwner);

        const DependencyEcosystemResult result = check(repo.path(), repo.path());
        QCOMPARE(result.status(), DependencyHealth::Constraints);
        QCOMPARE(result.updates(),
                 Updates { update("react-native", "0.72.0", "0.73.6", DependencyUpdateType::Blocked) });
        QCOMPARE(result.message(),
                 std::optional<QString>(
                     "1 update(s) blocked by Expo SDK compatibility: react-native==0.72.0 blocked: "
                     "Expo SDK expects 0.73.6"));
    }

    // A member of a pnpm workspace is checked with pnpm from the workspace root and reported
    // relative to it.
    void pnpmWorkspaceMemberIsCheckedFromTheRoot()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pnpm"), toolSearchPath()).isEmpty())
            QSKIP("pnpm is not installed (scripts/install-deps.sh installs it with npm)");
        LocalNpmRegistry registry;
        QVERIFY(registry.listen());
        registry.publish(QStringLiteral("alpha"), { "1.0.0" }, QStringLiteral("1.0.0"));
        QTemporaryDir repo;
        // The workspace takes every folder under packages/ as a member, which includes
        // packages/web.
        TestFiles::writeFile(repo.filePath(QStringLiteral("pnpm-workspace.yaml")),
                             "packages:\n  - 'packages/*'\n");
        TestFiles::writeFile(repo.filePath(QStringLiteral("package.json")),
                             R"({"name": "root", "private": true})");
        TestFiles::makeDirs(repo.path(), { QStringLiteral("packages/web") });
        const QString web = repo.filePath(QStringLiteral("packages/web"));
        writeProject(web, { { "alpha", "^1.0.0", QString() } });
        // The workspace's pnpm checks the member, whatever lock file it carries.
        TestFiles::writeFile(QDir(web).filePath(QStringLiteral("yarn.lock")));
        registry.writeNpmrc(repo.path(), true);
        const CommandResult install = whileServing([&] {
            return runCommand(QStringLiteral("/usr/bin/env"),
                              { QStringLiteral("pnpm"), QStringLiteral("install") }, repo.path(), 120);
        });
        QVERIFY2(install.terminationStatus == 0, qPrintable(install.standardError + install.standardOutput));

        // Publishes newer versions only after the install, so the lock file still pins 1.0.0 while
        // the registry now offers 2.0.0.
        registry.publish(QStringLiteral("alpha"), { "1.0.0", "1.2.0", "2.0.0" }, QStringLiteral("2.0.0"));
        const DependencyEcosystemResult result = check(repo.path(), web);
        QCOMPARE(result.manager(), QStringLiteral("pnpm"));
        // The member's path relative to the repo root.
        QCOMPARE(result.project(), std::optional<QString>("packages/web"));
        // pnpm's "wanted" is the locked version, so the newer ones count as held back.
        QCOMPARE(result.updates(),
                 Updates { update("alpha", "1.0.0", "2.0.0", DependencyUpdateType::Constrained) });
        QCOMPARE(result.status(), DependencyHealth::Constraints);
        QCOMPARE(result.message(),
                 std::optional<QString>("1 update(s) limited by current constraints: alpha@2.0.0 "
                                        "limited by current constraints (wanted 1.0.0)"));

        // pnpm reports an unreachable registry as text on stdout.
        QTemporaryDir freshCache;
        // Rewrites the root's settings to the closed port with an empty cache, so pnpm cannot
        // answer from earlier metadata.
        LocalNpmRegistry::writeNpmrc(repo.path(), closedPortUrl(), freshCache.path(), true);
        const DependencyEcosystemResult unreachable = check(repo.path(), web);
        QCOMPARE(unreachable.status(), DependencyHealth::Error);
        QVERIFY2(unreachable.message().value_or(QString()).contains(QLatin1String("ECONNREFUSED")),
                 qPrintable(unreachable.message().value_or(QStringLiteral("<none>"))));
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestNodeProjectCheck)
#include "tst_nodeprojectcheck.moc"
