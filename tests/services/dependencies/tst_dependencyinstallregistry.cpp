/*
 * Drives DependencyInstallRegistry through its full life with real package managers, and checks
 * the message it builds from fixed command results. Each install test asks for an install of one
 * Node project in a temporary repository. It waits for the background plan to reach
 * Phase::Confirming, claims the confirmation with a presenter object and answers it, then waits
 * for installFinished and reads the CommandResult in that signal's third argument. Phase is read
 * per repository path; messages are read per repository and project key as built by projectKey.
 * The table-driven tests give outcomeMessage hand-made results to fix how it picks the cause lines
 * from standard error or standard output.
 */
#include "common/LocalNpmRegistry.h"
#include "common/NpmFixture.h"
#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "services/core/BackgroundTasks.h"
#include "services/core/CommandRunner.h"
#include "services/dependencies/DependencyInstallRegistry.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Phase = DependencyInstallRegistry::Phase;

// Builds a scan result for one Node project with a single minor update of local-dep from 1.0.0 to
// 1.1.0, the two versions NpmFixture's lock file is checked against. manager chooses the tool the
// plan will call. With no project, the key comes out as Node:., as the first test checks.
DependencyEcosystemResult nodeResult(const QString &manager,
                                     const std::optional<QString> &project = std::nullopt)
{
    const QList<DependencyUpdate> updates {
        DependencyUpdate(DependencyEcosystem::Node, QStringLiteral("local-dep"), QStringLiteral("1.0.0"),
                         QStringLiteral("1.1.0"), DependencyUpdateType::Minor,
                         DependencyUpdateOrigin::Unknown),
    };
    return DependencyEcosystemResult(DependencyEcosystem::Node, project, manager,
                                     DependencyHealth::UpdatesAvailable, updates, std::nullopt);
}

// Long enough for npm on a loaded machine; the run itself has no delay to wait out.
constexpr int installWaitMs = 120000;

} // namespace

// The QTRY_ macros spin this thread's event loop while they poll, and the tests rely on that to
// let planning finish and installFinished arrive.
class TestDependencyInstallRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function, so background work started by one test cannot run on into
    // the next one's directories and registries.
    void cleanup() { BackgroundTasks::waitForAll(); }

    // Checks the whole successful npm path: planning, a single presenter, confirmation, the run,
    // the refresh callback and the life of the message. The lock file moving from 1.0.0 to 1.1.0
    // shows that npm update really changed the repository.
    void npmInstallUpdatesTheLockFile()
    {
        QTemporaryDir repo;
        NpmFixture::create(repo.path());
        QCOMPARE(NpmFixture::lockedVersion(repo.path()), QStringLiteral("1.0.0"));

        DependencyInstallRegistry registry;
        int refreshes = 0;
        const DependencyEcosystemResult result = nodeResult(QStringLiteral("npm"));
        const QString key = DependencyInstallRegistry::projectKey(result);
        // For a project at the repository root, the key joins the ecosystem with . as its path.
        QCOMPARE(key, QStringLiteral("Node:."));
        // A true return means the request was accepted. The lambda is the refresh callback; it is
        // counted so the test can see it run once on success and not at all on failure.
        QVERIFY(registry.requestInstall(repo.path(), result, [&refreshes] { ++refreshes; }));
        // The plan is built in the background; nothing else may start meanwhile.
        QCOMPARE(registry.projectPhase(repo.path(), key), Phase::Planning);
        // While the first request is still planning, a request for another project in the same
        // repository is refused.
        QVERIFY(!registry.requestInstall(repo.path(),
                                         nodeResult(QStringLiteral("npm"), QStringLiteral("web")), {}));
        // Polling with the event loop running lets the background plan finish and reach the
        // registry.
        QTRY_COMPARE(registry.phase(repo.path()), Phase::Confirming);

        QObject presenter;
        // The claimed request carries the title shown to the user and the plan whose steps will
        // run if it is accepted.
        const auto request = registry.claimConfirmation(repo.path(), &presenter);
        QVERIFY(request);
        QCOMPARE(request->title, QStringLiteral("Update Node dependencies (npm, .)"));
        QCOMPARE(request->plan.steps.size(), 1);
        // npm update gets only the package names, placed after -- so that no name can be read as
        // an option.
        QCOMPARE(request->plan.steps.first().args, QStringList({ "npm", "update", "--", "local-dep" }));
        // One presenter at a time.
        QObject other;
        // A second presenter gets nothing while the first still exists. The cancel test shows the
        // claim is freed once that presenter object is destroyed.
        QVERIFY(!registry.claimConfirmation(repo.path(), &other));

        // An answer with the matching key and true switches to Running at once, before any step
        // has finished.
        registry.answerConfirmation(repo.path(), key, true);
        QCOMPARE(registry.phase(repo.path()), Phase::Running);
        QCOMPARE(registry.message(repo.path(), key), DependencyInstallRegistry::installingMessage());
        // While the run is in progress, even the same request is refused.
        QVERIFY(!registry.requestInstall(repo.path(), result, {}));

        // The spy is attached only after the answer. The test relies on installFinished being
        // delivered during the wait below, through this thread's event loop.
        QSignalSpy finished(&registry, &DependencyInstallRegistry::installFinished);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, installWaitMs);
        // Argument 2 of installFinished is the CommandResult. Its standard error becomes the
        // failure text if npm did not exit with 0.
        const auto run = finished.first().at(2).value<CommandResult>();
        QVERIFY2(run.terminationStatus == 0, qPrintable(run.standardError));
        // On success the phase returns to Idle, but a message stays to say a refresh scan is under
        // way, and the refresh callback has run exactly once.
        QCOMPARE(registry.phase(repo.path()), Phase::Idle);
        QCOMPARE(registry.message(repo.path(), key),
                 QStringLiteral("Install completed. Refreshing dependency scan") + QChar(0x2026));
        QCOMPARE(refreshes, 1);
        QCOMPARE(NpmFixture::lockedVersion(repo.path()), QStringLiteral("1.1.0"));

        // The end of the scan that followed drops the message.
        registry.clearRefreshingMessages(repo.path());
        QCOMPARE(registry.message(repo.path(), key), QString());
    }

    // package.json is broken after the fixture writes it, so npm update fails. The test then
    // checks the transcript, the message taken from it, that no refresh happens and that the lock
    // file keeps 1.0.0.
    void failedNpmStepReportsItsLastErrorLines()
    {
        QTemporaryDir repo;
        NpmFixture::create(repo.path());
        QFile manifest(repo.filePath(QStringLiteral("package.json")));
        QVERIFY(manifest.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Truncating and writing this fragment leaves invalid JSON. The plan is still built and
        // reaches Confirming; only the run fails.
        manifest.write("{ broken");
        manifest.close();

        DependencyInstallRegistry registry;
        int refreshes = 0;
        const DependencyEcosystemResult result = nodeResult(QStringLiteral("npm"));
        const QString key = DependencyInstallRegistry::projectKey(result);
        QVERIFY(registry.requestInstall(repo.path(), result, [&refreshes] { ++refreshes; }));
        QTRY_COMPARE(registry.phase(repo.path()), Phase::Confirming);
        registry.answerConfirmation(repo.path(), key, true);
        QSignalSpy finished(&registry, &DependencyInstallRegistry::installFinished);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, installWaitMs);
        const auto run = finished.first().at(2).value<CommandResult>();
        QVERIFY(run.terminationStatus != 0);
        // The run's standard error opens with the step's display text after $, the same transcript
        // form DependencyInstaller::run builds.
        QVERIFY2(run.standardError.startsWith(QLatin1String("$ npm update -- local-dep\n")),
                 qPrintable(run.standardError));
        const QString message = registry.message(repo.path(), key);
        QVERIFY2(message.startsWith(QLatin1String("Install failed: ")), qPrintable(message));
        // The stored message is exactly outcomeMessage applied to the result the signal carried,
        // so the table cases below also cover this real path.
        QCOMPARE(message, DependencyInstallRegistry::outcomeMessage(run));
        QCOMPARE(refreshes, 0);
        QCOMPARE(NpmFixture::lockedVersion(repo.path()), QStringLiteral("1.0.0"));
    }

    // Runs pnpm against a local registry for a dependency that registry does not serve, and checks
    // that pnpm's cause reaches the message even though pnpm prints it on standard output.
    void failedPnpmInstallReportsItsCause()
    {
        // If pnpm is not found on toolSearchPath, the case is skipped rather than failed.
        if (QStandardPaths::findExecutable(QStringLiteral("pnpm"), toolSearchPath()).isEmpty())
            QSKIP("pnpm is not installed (scripts/install-deps.sh installs it with npm)");
        LocalNpmRegistry npmRegistry;
        // listen is checked first, so a failure to listen shows up here and not as a confusing
        // pnpm error.
        QVERIFY(npmRegistry.listen());
        QTemporaryDir repo;
        TestFiles::writeFile(
            repo.filePath(QStringLiteral("package.json")),
            R"({"name": "app", "version": "1.0.0", "dependencies": {"no-such-pkg-zz": "^1.0.0"}})");
        npmRegistry.writeNpmrc(repo.path(), true);

        DependencyInstallRegistry registry;
        const DependencyEcosystemResult result = nodeResult(QStringLiteral("pnpm"));
        const QString key = DependencyInstallRegistry::projectKey(result);
        QVERIFY(registry.requestInstall(repo.path(), result, {}));
        QTRY_COMPARE(registry.phase(repo.path()), Phase::Confirming);
        registry.answerConfirmation(repo.path(), key, true);
        QSignalSpy finished(&registry, &DependencyInstallRegistry::installFinished);
        // Waiting keeps this thread's event loop, and so the registry, answering.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, installWaitMs);
        const auto run = finished.first().at(2).value<CommandResult>();
        QVERIFY(run.terminationStatus != 0);
        // pnpm says why on its standard output.
        QVERIFY2(run.standardOutput.contains(QLatin1String("ERR_PNPM_FETCH_404")),
                 qPrintable(run.standardOutput));
        const QString message = registry.message(repo.path(), key);
        // The message starts with pnpm's error code and the request, not with the status fallback,
        // and it names the missing package.
        QVERIFY2(message.startsWith(QLatin1String("Install failed: ERR_PNPM_FETCH_404 GET "))
                     && message.contains(QLatin1String("no-such-pkg-zz")),
                 qPrintable(message));
    }

    // Covers two failures that never reach a successful step. A bun that is absent makes the run
    // fail with an error that names bun. A cargo manager on a Node result fails while planning, so
    // it never asks for confirmation.
    void missingToolAndPlanErrorsBecomeMessages()
    {
        QTemporaryDir repo;
        DependencyInstallRegistry registry;
        // No bun on the runner's search path: env's complaint is the message.
        const DependencyEcosystemResult bun = nodeResult(QStringLiteral("bun"));
        QVERIFY(registry.requestInstall(repo.path(), bun, {}));
        QTRY_COMPARE(registry.phase(repo.path()), Phase::Confirming);
        registry.answerConfirmation(repo.path(), DependencyInstallRegistry::projectKey(bun), true);
        // With no spy attached, Idle is the sign that the run has ended; the failure is then read
        // from the message.
        QTRY_COMPARE_WITH_TIMEOUT(registry.phase(repo.path()), Phase::Idle, installWaitMs);
        const QString message = registry.message(repo.path(), DependencyInstallRegistry::projectKey(bun));
        QVERIFY2(message.startsWith(QLatin1String("Install failed: "))
                     && message.contains(QLatin1String("bun")),
                 qPrintable(message));

        // A plan error never reaches the confirmation.
        const DependencyEcosystemResult odd = nodeResult(QStringLiteral("cargo"), QStringLiteral("tools"));
        // From this point exactly two changed signals are expected for this request, with no
        // confirmation in between.
        QSignalSpy changed(&registry, &DependencyInstallRegistry::changed);
        // The request is still accepted. The unknown manager only shows up when the background
        // plan is built, and it ends in a message rather than in Confirming.
        QVERIFY(registry.requestInstall(repo.path(), odd, {}));
        QTRY_COMPARE(registry.phase(repo.path()), Phase::Idle);
        QCOMPARE(registry.message(repo.path(), DependencyInstallRegistry::projectKey(odd)),
                 QStringLiteral("No install action is available for manager 'cargo'."));
        QObject presenter;
        // Nothing is waiting for confirmation, so any claim fails.
        QVERIFY(!registry.claimConfirmation(repo.path(), &presenter));
        QCOMPARE(changed.size(), 2);
    }

    // Covers handing the confirmation over when its presenter is destroyed, ignoring an answer for
    // another key, and a refusal that leaves no message and an untouched lock file.
    void cancelLeavesMessagesAndAGonePresenterHandsOver()
    {
        QTemporaryDir repo;
        NpmFixture::create(repo.path());
        DependencyInstallRegistry registry;
        const DependencyEcosystemResult result = nodeResult(QStringLiteral("yarn"));
        const QString key = DependencyInstallRegistry::projectKey(result);
        QVERIFY(registry.requestInstall(repo.path(), result, {}));
        QTRY_COMPARE(registry.phase(repo.path()), Phase::Confirming);
        {
            // This presenter is destroyed at the end of the block without giving an answer.
            QObject presenter;
            QVERIFY(registry.claimConfirmation(repo.path(), &presenter));
        }
        // Whoever showed it went away unanswered: the next one may ask again.
        QObject next;
        QVERIFY(registry.claimConfirmation(repo.path(), &next));
        // An answer whose key does not match the pending project is ignored, so the phase stays
        // Confirming.
        registry.answerConfirmation(repo.path(), QStringLiteral("Node:elsewhere"), true);
        QCOMPARE(registry.phase(repo.path()), Phase::Confirming);
        // Declining returns to Idle with an empty message. yarn never runs, so the lock still
        // reads 1.0.0.
        registry.answerConfirmation(repo.path(), key, false);
        QCOMPARE(registry.phase(repo.path()), Phase::Idle);
        QCOMPARE(registry.message(repo.path(), key), QString());
        QCOMPARE(NpmFixture::lockedVersion(repo.path()), QStringLiteral("1.0.0"));
    }

    // Deletes the registry right after confirming. The run still finishes in the background and
    // updates the lock file, but the refresh callback must never be called; the QFAIL inside it
    // would catch that.
    void registryGoneBeforeTheRunEnds()
    {
        QTemporaryDir repo;
        NpmFixture::create(repo.path());
        auto *registry = new DependencyInstallRegistry;
        const DependencyEcosystemResult result = nodeResult(QStringLiteral("npm"));
        QVERIFY(
            registry->requestInstall(repo.path(), result, [] { QFAIL("no refresh for a gone registry"); }));
        QTRY_COMPARE(registry->phase(repo.path()), Phase::Confirming);
        registry->answerConfirmation(repo.path(), DependencyInstallRegistry::projectKey(result), true);
        delete registry;
        // waitForAll lets the run end, and processEvents then gives anything it queued a chance to
        // reach the deleted registry and its callback.
        BackgroundTasks::waitForAll();
        QCoreApplication::processEvents();
        QCOMPARE(NpmFixture::lockedVersion(repo.path()), QStringLiteral("1.1.0"));
    }

    void outcomeMessages_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<QString>("launchError");
        QTest::addColumn<QString>("message");
        const QString none = QStringLiteral("<none>");
        QTest::newRow("success") << 0 << "warn" << false << none
                                 << QStringLiteral("Install completed. Refreshing dependency scan")
                + QChar(0x2026);
        // A time-out is reported as such even when there is a nonzero status and error text.
        QTest::newRow("time-out wins") << 15 << "late" << true << none << "Install timed out.";
        // A launch error is used word for word, without the Install failed prefix.
        QTest::newRow("launch error") << -1 << "" << false << "Failed to launch command: gone"
                                      << "Failed to launch command: gone";
        // An empty launch error is set but ignored, so status 0 still reads as success.
        QTest::newRow("empty launch error does not count")
            << 0 << "" << false << ""
            << QStringLiteral("Install completed. Refreshing dependency scan") + QChar(0x2026);
        // When no known error form appears, the last two non-empty lines are kept and joined with
        // |: from a, an empty line, b and c the result is b | c.
        QTest::newRow("last two lines") << 2 << "a\n\nb\nc" << false << none << "Install failed: b | c";
        QTest::newRow("one line") << 2 << "$ npm x\n" << false << none << "Install failed: $ npm x";
        // With no error text at all, the status is given in parentheses.
        QTest::newRow("no error text") << 1 << "" << false << none << "Install failed (1).";

        // What pip and npm print: the lines giving the cause are kept, their frames are not.
        const QString editable = QStringLiteral(
            "$ .venv/bin/python -m pip install -e .\n"
            "  error: subprocess-exited-with-error\n  \n"
            "  \u00D7 Preparing editable metadata (pyproject.toml) did not run successfully.\n"
            "  \u2502 exit code: 1\n"
            "  \u2570\u2500> [4 lines of output]\n"
            "      Traceback (most recent call last):\n"
            "        File \"<string>\", line 1, in <module>\n"
            "      ModuleNotFoundError: No module named 'nonexistent_mod'\n"
            "      [end of output]\n  \n"
            "  note: This error originates from a subprocess, and is likely not a problem with pip.\n"
            "error: metadata-generation-failed\n\n"
            "\u00D7 Encountered error while generating package metadata.\n"
            "\u2570\u2500> See above for output.\n\n"
            "note: This is an issue with the package mentioned above, not pip.\n"
            "hint: See above for details.\n");
        // Of pip's output, three lines survive: the two lines after the × marks and the last
        // traceback line, with their marks and indentation removed. The frames, exit code, error:
        // codes, notes and hints are dropped.
        QTest::newRow("pip build step") << 1 << editable << false << none
                                        << "Install failed: Preparing editable metadata (pyproject.toml) did "
                                           "not run successfully. | ModuleNotFoundError: No module named "
                                           "'nonexistent_mod' | Encountered error while generating package "
                                           "metadata.";
        // pip's ERROR: prefix is stripped, and the index line before it is dropped.
        QTest::newRow("pip requirement not found")
            << 1
            << "Looking in indexes: http://127.0.0.1:9/simple/\n"
               "ERROR: Could not find a version that satisfies the requirement reqeusts==1.0 (from versions: "
               "none)\nERROR: No matching distribution found for reqeusts==1.0\n"
            << false << none
            << "Install failed: Could not find a version that satisfies the requirement reqeusts==1.0 (from "
               "versions: none) | No matching distribution found for reqeusts==1.0";
        // Compiler lines inside pip's boxed sub-output count as causes, with their indentation
        // removed; the box lines and [end of output] do not.
        QTest::newRow("pip compiler error inside the step")
            << 1
            << "  \u2570\u2500> [3 lines of output]\n"
               "      src/fast.c:1:10: fatal error: Python.h: No such file or directory\n"
               "      compilation terminated.\n"
               "      error: command '/usr/bin/gcc' failed with exit code 1\n"
               "      [end of output]\n"
               "  ERROR: Failed building wheel for fast\n"
            << false << none
            << "Install failed: src/fast.c:1:10: fatal error: Python.h: No such file or directory | error: "
               "command '/usr/bin/gcc' failed with exit code 1 | Failed building wheel for fast";
        // For current npm, the npm error prefix is stripped. Only the 404 Not Found line and the
        // not-in-this-registry line remain, with the doubled space collapsed. The code line, bare
        // 404 lines, the tarball note and the log path are all dropped.
        QTest::newRow("npm 404")
            << 1
            << "$ npm install\nnpm error code E404\n"
               "npm error 404 Not Found - GET http://127.0.0.1:9/lefpad-nope - Not found\nnpm error 404\n"
               "npm error 404  'lefpad-nope@^1.0.0' is not in this registry.\nnpm error 404\n"
               "npm error 404 Note that you can also install from a\n"
               "npm error 404 tarball, folder, http url, or git url.\n"
               "npm error A complete log of this run can be found in: /home/u/.npm/_logs/x-debug-0.log\n"
            << false << none
            << "Install failed: 404 Not Found - GET http://127.0.0.1:9/lefpad-nope - Not found | 404 "
               "'lefpad-nope@^1.0.0' is not in this registry.";
        // Older npm ERR! lines with colour escapes and a CRLF ending give only the FetchError
        // line; the code, syscall, errno and log lines are dropped.
        QTest::newRow("old npm, colours and a refused connection")
            << 1
            << "\x1b[31mnpm ERR!\x1b[39m code ECONNREFUSED\nnpm ERR! syscall connect\nnpm ERR! errno "
               "ECONNREFUSED\nnpm ERR! FetchError: request to http://127.0.0.1:9/eps failed, reason: connect "
               "ECONNREFUSED 127.0.0.1:9\r\n"
               "npm ERR! \nnpm ERR! A complete log of this run can be found in:\nnpm ERR!     "
               "/x-debug-0.log\n"
            << false << none
            << "Install failed: FetchError: request to http://127.0.0.1:9/eps failed, reason: connect "
               "ECONNREFUSED 127.0.0.1:9";
        // pnpm's code between thin spaces opens the message with the spaces trimmed, and the
        // direct-dependency note after it is dropped.
        QTest::newRow("pnpm")
            << 1
            << "\u2009ERR_PNPM_FETCH_404\u2009 GET http://127.0.0.1:9/nope: Not Found - 404\n\n"
               "This error happened while installing a direct dependency of /r\n"
            << false << none
            << "Install failed: ERR_PNPM_FETCH_404 GET http://127.0.0.1:9/nope: Not Found - 404";
        // One long line, control characters and a terminal title are cut or dropped.
        QTest::newRow("cut and cleaned")
            << 1
            << "ERROR: " + QString(300, QLatin1Char('x')) + "\nERROR: bell\a and \x1b]0;title\x07tab\tend\n"
            << false << none
            << "Install failed: " + QString(199, QLatin1Char('x')) + QChar(0x2026) + " | bell and tab end";
    }

    void outcomeMessages()
    {
        QFETCH(int, status);
        QFETCH(QString, err);
        QFETCH(bool, timedOut);
        QFETCH(QString, launchError);
        QFETCH(QString, message);
        CommandResult result;
        result.terminationStatus = status;
        result.standardError = err;
        result.timedOut = timedOut;
        if (launchError != QLatin1String("<none>"))
            result.launchError = launchError;
        QCOMPARE(DependencyInstallRegistry::outcomeMessage(result), message);
    }

    // Rows with a cause printed only on standard output, as pnpm does; the test sets status 1 and
    // leaves standard error empty.
    void causesOnStandardOutput_data()
    {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("message");
        const QString refused = QStringLiteral("request to http://127.0.0.1:9/alpha/-/alpha-1.0.0.tgz "
                                               "failed, reason: connect ECONNREFUSED 127.0.0.1:9");
        // pnpm labels an error with its code between thin spaces, whether or not it is pnpm's own.
        QTest::newRow("pnpm error without ERR_PNPM_")
            << "$ pnpm install\nProgress: resolved 1, reused 0, downloaded 0, added 0\nPackages: +1\n+\n"
               "\u2009WARN\u2009 GET http://127.0.0.1:9/alpha/-/alpha-1.0.0.tgz error (ECONNREFUSED). Will "
               "retry in "
               "100 milliseconds. 1 retries left.\n\u2009ECONNREFUSED\u2009 "
                + refused
                + "\n\nThis error happened while installing a direct dependency of /r\n\nFetchError: "
                + refused
                + "\n    at ClientRequest.<anonymous> (/usr/lib/node_modules/pnpm/dist/pnpm.cjs:67084:18)\n"
            << "Install failed: ECONNREFUSED " + refused;
        // Colour escapes around the code and the text are removed before the line is matched.
        QTest::newRow("pnpm error in colour")
            << "\x1b[30;41m\u2009ECONNREFUSED\u2009\x1b[39;49m \x1b[31m" + refused + "\x1b[39m\n"
            << "Install failed: ECONNREFUSED " + refused;
        // WARN lines use the same thin-space label but are not causes, so the later ERR_PNPM code
        // wins.
        QTest::newRow("pnpm retry warnings before its error")
            << "\u2009WARN\u2009 GET http://127.0.0.1:9/alpha error (ECONNREFUSED). Will retry in 10 "
               "milliseconds. "
               "2 retries left.\n\u2009WARN\u2009 GET http://127.0.0.1:9/alpha error (ECONNREFUSED). Will "
               "retry "
               "in 20 milliseconds. 1 retries left.\n\u2009ERR_PNPM_META_FETCH_FAIL\u2009 GET "
               "http://127.0.0.1:9/alpha: request to http://127.0.0.1:9/alpha failed, reason: connect "
               "ECONNREFUSED 127.0.0.1:9\n"
            << "Install failed: ERR_PNPM_META_FETCH_FAIL GET http://127.0.0.1:9/alpha: request to "
               "http://127.0.0.1:9/alpha failed, reason: connect ECONNREFUSED 127.0.0.1:9";
        // No form known here: the last lines, without warnings, progress and stack frames.
        QTest::newRow("no known form")
            << "$ pnpm install\nProgress: resolved 3\n\u2009WARN\u2009 deprecated thing@1.0.0\n"
               "Something went wrong\nTypeError: boom\n    at f (/x.js:1:1)\n"
            << "Install failed: Something went wrong | TypeError: boom";
        // When every line is a warning, nothing is left, and the status fallback is used.
        QTest::newRow("only warnings") << "\u2009WARN\u2009 deprecated thing@1.0.0\n"
                                       << "Install failed (1).";
    }

    // Same check as outcomeMessages, with the text on standard output instead of standard error.
    void causesOnStandardOutput()
    {
        QFETCH(QString, out);
        QFETCH(QString, message);
        CommandResult result;
        result.terminationStatus = 1;
        result.standardOutput = out;
        QCOMPARE(DependencyInstallRegistry::outcomeMessage(result), message);
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestDependencyInstallRegistry)
#include "tst_dependencyinstallregistry.moc"
