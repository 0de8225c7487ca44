/*
 * Tests DependencyInstaller's planning, which turns one ecosystem result and the files of a
 * repository into either a plan (a summary line and ordered steps, each with a working directory,
 * executable, arguments and display command) or an error, together with the package-name checks.
 * plans builds a temporary repository from each row's "path=content" entries, making executable
 * stubs for interpreters, and optionally for uv under a TestHome home. It then runs plan under a
 * watchdog, so a planner that blocks on a FIFO fails the test instead of hanging it. Steps are
 * compared as relative working directory plus display command, with the interpreter and uv paths
 * swapped for placeholders so rows do not depend on temporary paths.
 */
#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "common/Watchdog.h"
#include "services/dependencies/DependencyInstallPlanner.h"
#include "services/dependencies/PythonRequirements.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// "name type [origin]", type and origin as their raw values; origin defaults to unknown.
DependencyUpdate updateFrom(DependencyEcosystem ecosystem, const QString &spec)
{
    // "zod minor" splits into the name zod and the raw type minor, with origin unknown. The
    // value() calls throw on a raw value the enums do not know, so a mistyped row aborts instead
    // of passing silently.
    const QStringList parts = spec.split(QLatin1Char(' '));
    const auto type = fromRawValue<DependencyUpdateType>(parts.value(1)).value();
    const auto origin
        = fromRawValue<DependencyUpdateOrigin>(parts.value(2, QStringLiteral("unknown"))).value();
    // Versions are fixed because no row varies them; only the name, type and origin differ between
    // updates.
    return DependencyUpdate(ecosystem, parts.at(0), QStringLiteral("1.0.0"), QStringLiteral("2.0.0"), type,
                            origin);
}

// Every result is built with status UpdatesAvailable, so rows differ only in project, manager,
// updates and the files on disk.
DependencyEcosystemResult resultFrom(DependencyEcosystem ecosystem, const QString &project,
                                     const QString &manager, const QStringList &updates)
{
    QList<DependencyUpdate> list;
    for (const QString &spec : updates)
        list.append(updateFrom(ecosystem, spec));
    // "-" stands for a result without a project.
    const std::optional<QString> path = project == QLatin1String("-") ? std::nullopt : std::optional(project);
    return DependencyEcosystemResult(ecosystem, path, manager, DependencyHealth::UpdatesAvailable, list,
                                     std::nullopt);
}

// Writes a shell stub and adds owner execute permission, so the planner sees a runnable file at
// that path. A failed QVERIFY here returns from this helper only, not from the calling test.
void makeExecutable(const QString &path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    TestFiles::writeFile(path, "#!/bin/sh\n");
    QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner));
}

// A package.json that lists expo under dependencies, which switches Node rows onto the Expo
// alignment plan.
const QString expoPackageJson = QStringLiteral(R"({"dependencies":{"expo":"~50.0.0"}})");

} // namespace

class TestDependencyInstallPlanner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plans_data()
    {
        // files: "path=content" created below the repository (content may be empty; "<fifo>" and
        // "<device>" make something that is no regular file there).
        // steps: "<cwd relative to the repository>|<display command>"; {py} and {uv} stand for
        // the interpreter and the uv path.
        QTest::addColumn<bool>("withUv");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("python");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QStringList>("updates");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("error");

        // Of these, blocked react and constrained vite are left out, and zod appears twice. The
        // steps therefore name only left-pad and zod, once each and in name order rather than
        // input order.
        const QStringList some { "zod minor", "left-pad major", "react blocked", "vite constrained",
                                 "zod patch" };
        // A root pnpm project, given as "-", runs pnpm install before the update, and its summary
        // says root.
        QTest::newRow("pnpm root") << false << QStringList() << false << "-"
                                   << "pnpm" << some << "Update Node dependencies (pnpm, root)"
                                   << QStringList { ".|pnpm install", ".|pnpm update -- left-pad zod" } << "";
        // An npm project whose repository has a pnpm-lock.yaml is planned as pnpm. It runs from
        // the repository root and reaches the project through --filter ./apps/web....
        QTest::newRow("npm below a pnpm lock becomes pnpm")
            << false << QStringList { "pnpm-lock.yaml=" } << false << "apps/web"
            << "npm" << some << "Update Node dependencies (pnpm, apps/web)"
            << QStringList { ".|pnpm install", ".|pnpm update --filter ./apps/web... -- left-pad zod" } << "";
        // A workspace file alone does not switch the root project away from npm, and npm gets no
        // separate install step.
        QTest::newRow("npm root stays npm in a workspace")
            << false << QStringList { "pnpm-workspace.yaml=" } << false << "."
            << "npm" << some << "Update Node dependencies (npm, .)"
            << QStringList { ".|npm update -- left-pad zod" } << "";
        // A nested pnpm project still runs from the repository root with a filter, even with no
        // pnpm files present.
        QTest::newRow("nested pnpm without pnpm files")
            << false << QStringList() << false << "pkg/a"
            << "pnpm" << QStringList { "x minor" } << "Update Node dependencies (pnpm, pkg/a)"
            << QStringList { ".|pnpm install", ".|pnpm update --filter ./pkg/a... -- x" } << "";
        // With no eligible names, the update runs without "--" or any package list.
        QTest::newRow("pnpm without eligible updates still updates")
            << false << QStringList() << false << "-"
            << "pnpm" << QStringList { "react blocked" } << "Update Node dependencies (pnpm, root)"
            << QStringList { ".|pnpm install", ".|pnpm update" } << "";
        // Expo alignment replaces the plain update when nothing is eligible, with pnpm install
        // still first.
        QTest::newRow("pnpm expo without eligible updates")
            << false << QStringList { "package.json=" + expoPackageJson } << false << "."
            << "pnpm" << QStringList { "react blocked" }
            << "Align Expo-compatible Node dependencies (pnpm, .)"
            << QStringList { ".|pnpm install", ".|npx --no-install expo install --fix --pnpm" } << "";
        // The Expo fix runs in the project directory app, while install and the filtered update
        // run from the root; the fix comes before the update.
        QTest::newRow("pnpm expo with updates")
            << false << QStringList { "app/package.json=" + expoPackageJson } << false << "app"
            << "pnpm" << QStringList { "zod minor" } << "Align Expo-compatible Node dependencies (pnpm, app)"
            << QStringList { ".|pnpm install", "app|npx --no-install expo install --fix --pnpm",
                             ".|pnpm update --filter ./app... -- zod" }
            << "";
        // For npm the Expo fix is the only step when every update is blocked; the project "-"
        // shows as "." in the summary.
        QTest::newRow("npm expo with only blocked updates")
            << false << QStringList { "package.json=" + expoPackageJson } << false << "-"
            << "npm" << QStringList { "react blocked" } << "Align Expo-compatible Node dependencies (npm, .)"
            << QStringList { ".|npx --no-install expo install --fix --npm" } << "";
        QTest::newRow("npm expo with updates")
            << false << QStringList { "package.json=" + expoPackageJson } << false << "-"
            << "npm" << some << "Align Expo-compatible Node dependencies (npm, .)"
            << QStringList { ".|npx --no-install expo install --fix --npm", ".|npm update -- left-pad zod" }
            << "";
        // An empty expo version under dependencies does not count, but version 1 under
        // devDependencies does.
        QTest::newRow("expo under devDependencies, not an empty version")
            << false
            << QStringList { R"(package.json={"dependencies":{"expo":""},"devDependencies":{"expo":"1"}})" }
            << false << "-"
            << "npm" << QStringList() << "Align Expo-compatible Node dependencies (npm, .)"
            << QStringList { ".|npx --no-install expo install --fix --npm" } << "";
        // A package.json that fails to parse is treated as having no expo, giving a plain npm
        // update.
        QTest::newRow("unreadable package.json is no expo")
            << false << QStringList { "package.json={not json" } << false << "-"
            << "npm" << QStringList() << "Update Node dependencies (npm, .)" << QStringList { ".|npm update" }
            << "";
        // yarn runs yarn upgrade in the project directory and names no packages, even when updates
        // are eligible.
        QTest::newRow("yarn ignores updates") << false << QStringList() << false << "web"
                                              << "yarn" << some << "Update Node dependencies (yarn, web)"
                                              << QStringList { "web|yarn upgrade" } << "";
        // bun shows "." for a missing project where pnpm shows root, and runs only bun update.
        QTest::newRow("bun") << false << QStringList() << false << "-"
                             << "bun" << some << "Update Node dependencies (bun, .)"
                             << QStringList { ".|bun update" } << "";
        // A manager the Node planner does not handle yields an error and no steps.
        QTest::newRow("unsupported manager")
            << false << QStringList() << false << "-"
            << "pip" << some << "" << QStringList() << "No install action is available for manager 'pip'.";
        // A name starting with a dash would be read as an option by the tool, so the whole plan is
        // refused.
        QTest::newRow("npm name that is an option")
            << false << QStringList() << false << "-"
            << "npm" << QStringList { "--registry=http://evil minor" } << "" << QStringList()
            << "Refusing to install a package with the invalid name '--registry=http://evil'.";
        // A scope with a slash and capital letters both pass the npm name check.
        QTest::newRow("npm scoped and old-style names pass")
            << false << QStringList() << false << "-"
            << "npm" << QStringList { "@types/node minor", "JSONStream patch" }
            << "Update Node dependencies (npm, .)" << QStringList { ".|npm update -- @types/node JSONStream" }
            << "";

        const QStringList venvFiles { ".venv/bin/python3=", "requirements.txt=", "requirements-dev.txt=" };
        // With uv available, every top-level requirement file gets its own install step through uv
        // with --python. A manifestDirect update adds no upgrade step, so the summary has no "+
        // upgrade" part.
        QTest::newRow("python requirements with uv")
            << true << venvFiles << true << "."
            << "uv" << QStringList { "requests minor manifestDirect" } << "Sync Python dependencies"
            << QStringList { ".|{uv} pip install --python {py} -r requirements.txt",
                             ".|{uv} pip install --python {py} -r requirements-dev.txt" }
            << "";
        // pyproject.toml leads to an editable install in svc. Of the venvOnly updates, blocked
        // attrs is dropped and pip and wheel remain, sorted, giving "2 venv packages" in the
        // plural. The manifestTransitive six is not counted.
        QTest::newRow("python pyproject with two venv upgrades, pip")
            << false << QStringList { "svc/.venv/bin/python3=", "svc/pyproject.toml=" } << true << "svc"
            << "pip"
            << QStringList { "wheel minor venvOnly", "pip minor venvOnly", "attrs blocked venvOnly",
                             "six minor manifestTransitive" }
            << "Sync Python dependencies + upgrade 2 venv packages"
            << QStringList { "svc|{py} -m pip install -e .",
                             "svc|{py} -m pip install --upgrade -- pip wheel" }
            << "";
        // With no requirement file and no pyproject, the single venvOnly upgrade is the only step,
        // and the summary uses the singular "package".
        QTest::newRow("python one venv upgrade only, uv")
            << true << QStringList { ".venv/bin/python3=" } << true << "-"
            << "uv" << QStringList { "wheel patch venvOnly" }
            << "Sync Python dependencies + upgrade 1 venv package"
            << QStringList { ".|{uv} pip install --python {py} --upgrade -- wheel" } << "";
        // The upgrade keeps to the constraints that "-r" brings along, found through includes;
        // a blocked update is not upgraded.
        QTest::newRow("python upgrade with the project's constraint files")
            << false
            << QStringList { ".venv/bin/python3=",
                             "requirements.txt=gamma\n-c constraints.txt\n-r requirements/base.txt\n",
                             "constraints.txt=idna==3.7\n",
                             "requirements/base.txt=--constraint more.txt  # pins\n-c ../constraints.txt\n",
                             "requirements/more.txt=" }
            << true << "-"
            << "pip" << QStringList { "idna blocked venvOnly", "wheel minor venvOnly" }
            << "Sync Python dependencies + upgrade 1 venv package"
            << QStringList { ".|{py} -m pip install -r requirements.txt",
                             ".|{py} -m pip install --upgrade -c constraints.txt -c requirements/more.txt -- "
                             "wheel" }
            << "";
        // missing.txt does not exist and is left out. The address is passed on unchanged, and
        // -odd.txt gets a "./" prefix so the tool cannot take it for an option.
        QTest::newRow("python upgrade with constraints at an address, uv")
            << true
            << QStringList { "app/.venv/bin/python3=",
                             "app/requirements-dev.txt=-c missing.txt\n"
                             "-c https://example.invalid/c.txt\n-c -odd.txt\n",
                             "app/-odd.txt=" }
            << true << "app"
            << "uv" << QStringList { "wheel minor venvOnly" }
            << "Sync Python dependencies + upgrade 1 venv package"
            << QStringList { "app|{uv} pip install --python {py} -r requirements-dev.txt",
                             "app|{uv} pip install --python {py} --upgrade -c https://example.invalid/c.txt "
                             "-c ./-odd.txt -- wheel" }
            << "";
        // A virtualenv with no requirement file or pyproject, and only a manifestDirect update,
        // leaves nothing to install.
        QTest::newRow("python nothing to do")
            << false << QStringList { ".venv/bin/python3=" } << true << "-"
            << "pip" << QStringList { "x minor manifestDirect" } << "" << QStringList()
            << "No install recipe found (requirements or pyproject).";
        // Without .venv/ or venv/, no Python plan is made even when requirements.txt exists.
        QTest::newRow("python without a virtualenv")
            << false << QStringList { "requirements.txt=" } << true << "-"
            << "pip" << QStringList() << "" << QStringList()
            << "No local Python virtualenv found (.venv/ or venv/).";
        // A pyvenv.cfg without bin/python gets its own error, distinct from having no virtualenv
        // at all.
        QTest::newRow("python with a virtualenv whose interpreter is gone")
            << false << QStringList { ".venv/pyvenv.cfg=home = /gone", "requirements.txt=" } << true << "-"
            << "pip" << QStringList() << "" << QStringList()
            << "Virtualenv .venv/ has no working interpreter (bin/python is missing). Recreate it, then "
               "install.";
        // A tool would wait on a FIFO, or read a device, without end.
        QTest::newRow("node lock file that is a FIFO")
            << false << QStringList { "package.json={}", "package-lock.json=<fifo>" } << false << "-"
            << "npm" << QStringList { "x minor" } << "" << QStringList()
            << "package-lock.json is not a regular file (a FIFO). Nothing was installed.";
        // <device> makes requirements.txt a link to a character device; the error names the link's
        // target kind.
        QTest::newRow("python requirement file that is a link to /dev/zero")
            << false << QStringList { ".venv/bin/python3=", "requirements.txt=<device>" } << true << "-"
            << "pip" << QStringList() << "" << QStringList()
            << "requirements.txt is not a regular file (a link to a character device). Nothing was "
               "installed.";
        // pip follows -r and -c, relative to the file that names them, and would block there too.
        QTest::newRow("python requirement file including a FIFO")
            << false
            << QStringList { ".venv/bin/python3=", "requirements.txt=six\n-r base.txt\n", "base.txt=<fifo>" }
            << true << "-"
            << "pip" << QStringList() << "" << QStringList()
            << "base.txt is not a regular file (a FIFO). Nothing was installed.";
        // With an upgrade pending, the constraint file is checked too. The error names it relative
        // to the project directory app.
        QTest::newRow("python constraint file that is a FIFO, with an upgrade")
            << true
            << QStringList { "app/.venv/bin/python3=", "app/requirements-dev.txt=--constraint pins.txt\n",
                             "app/pins.txt=<fifo>" }
            << true << "app"
            << "uv" << QStringList { "wheel minor venvOnly" } << "" << QStringList()
            << "pins.txt is not a regular file (a FIFO). Nothing was installed.";
        // The cycle a.txt → sub/b.txt → a.txt must not loop forever. The joined "-rsub/b.txt" and
        // "--requirement=fifo.txt" forms are followed too, and the error names the FIFO relative
        // to the repository root.
        QTest::newRow("python FIFO included through two files and a cycle")
            << false
            << QStringList { ".venv/bin/python3=", "requirements.txt=-r a.txt\n", "a.txt=-rsub/b.txt\n",
                             "sub/b.txt=-r ../a.txt\n-c ../requirements.txt\n--requirement=fifo.txt\n",
                             "sub/fifo.txt=<fifo>" }
            << true << "-"
            << "pip" << QStringList() << "" << QStringList()
            << "sub/fifo.txt is not a regular file (a FIFO). Nothing was installed.";
        // "-e." would act as an editable-install option for pip, so the Python name check refuses
        // it.
        QTest::newRow("python name that is an option")
            << false << QStringList { ".venv/bin/python3=" } << true << "-"
            << "pip" << QStringList { "-e. minor venvOnly" } << "" << QStringList()
            << "Refusing to install a package with the invalid name '-e.'.";
    }

    void plans()
    {
        QFETCH(bool, withUv);
        QFETCH(QStringList, files);
        QFETCH(bool, python);
        QFETCH(QString, project);
        QFETCH(QString, manager);
        QFETCH(QStringList, updates);
        QFETCH(QString, summary);
        QFETCH(QStringList, steps);
        QFETCH(QString, error);

        // TestHome supplies a home directory for the test. Rows with withUv set expect the planner
        // to pick up the uv stub placed under its .local/bin.
        TestHome home;
        QString uv;
        if (withUv) {
            uv = home.filePath(QStringLiteral(".local/bin/uv"));
            makeExecutable(uv);
        }
        QTemporaryDir repo;
        QVERIFY(repo.isValid());
        QString interpreter;
        for (const QString &file : files) {
            // section(…, 0, 0) takes the text before the first '=' as the path. section(…, 1)
            // keeps everything after it, so content such as "home = /gone" survives intact.
            const QString relative = file.section(QLatin1Char('='), 0, 0);
            const QString path = repo.filePath(relative);
            // Interpreter paths become executable stubs and their content is ignored. The path is
            // remembered so display commands can be normalised to {py}.
            if (relative.contains(QLatin1String("/bin/python"))) {
                makeExecutable(path);
                interpreter = path;
                continue;
            }
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            const QString content = file.section(QLatin1Char('='), 1);
            // mid strips the angle brackets, so "<fifo>" reaches makeNonRegular as "fifo".
            if (content == QLatin1String("<fifo>") || content == QLatin1String("<device>"))
                TestFiles::makeNonRegular(path, content.mid(1, content.size() - 2));
            else
                TestFiles::writeFile(path, content.toUtf8());
        }

        const DependencyEcosystemResult result = resultFrom(
            python ? DependencyEcosystem::Python : DependencyEcosystem::Node, project, manager, updates);
        // Planning reads the project's files, which may be FIFOs: a regression fails, not hangs.
        const QString repoPath = repo.path();
        // The lambda captures the result and repository path by value, and runWithin gives up
        // after 60000 ms; an empty optional means planning never ended.
        const std::optional<DependencyInstaller::PlanResult> planned = Watchdog::runWithin(
            [result, repoPath] { return DependencyInstaller::plan(result, repoPath); }, 60000);
        QVERIFY2(planned, "planning did not end");
        const DependencyInstaller::PlanResult &outcome = *planned;
        // An error row fails if a plan comes back, and the failure message shows the plan's first
        // command to make the mismatch visible.
        if (!error.isEmpty()) {
            const auto *planError = std::get_if<DependencyInstallPlanError>(&outcome);
            const auto *plan = std::get_if<DependencyInstallPlan>(&outcome);
            // A plan would start its steps' processes once confirmed.
            QVERIFY2(planError,
                     plan && !plan->steps.isEmpty() ? qPrintable(plan->steps.first().displayCommand) : "");
            QCOMPARE(planError->description(), error);
            return;
        }
        const auto *plan = std::get_if<DependencyInstallPlan>(&outcome);
        const auto *unexpected = std::get_if<DependencyInstallPlanError>(&outcome);
        QVERIFY2(plan, unexpected ? qPrintable(unexpected->description()) : "");
        QCOMPARE(plan->summary, summary);
        QStringList actual;
        for (const DependencyInstallStep &step : plan->steps) {
            QString shown = step.displayCommand;
            // The interpreter is replaced first, then uv, each only when the row created it.
            // relativeFilePath turns the repository directory itself into ".".
            if (!interpreter.isEmpty())
                shown.replace(interpreter, QStringLiteral("{py}"));
            if (!uv.isEmpty())
                shown.replace(uv, QStringLiteral("{uv}"));
            actual.append(QDir(repo.path()).relativeFilePath(step.cwd) + QLatin1Char('|') + shown);
            // The executable and arguments are what the command line shows.
            if (python) {
                QCOMPARE(step.executable, withUv ? uv : interpreter);
                QCOMPARE(step.displayCommand,
                         step.executable + QLatin1Char(' ') + step.args.join(QLatin1Char(' ')));
            } else {
                QCOMPARE(step.executable, QStringLiteral("/usr/bin/env"));
                QCOMPARE(step.displayCommand, step.args.join(QLatin1Char(' ')));
            }
        }
        QCOMPARE(actual, steps);
    }

    void packageNames_data()
    {
        // Rows state separately whether the npm check and the Python check accept a name.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("npm");
        QTest::addColumn<bool>("python");
        // npm accepts scopes and a trailing dot, Python accepts neither. Both refuse a leading
        // dash, dot or underscore, spaces, a trailing newline, a slash without a scope, version
        // specifiers and the empty name. A 215-character name and node_modules fail only npm.
        QTest::newRow("plain") << "left-pad" << true << true;
        QTest::newRow("scoped") << "@babel/core" << true << false;
        QTest::newRow("dots and underscores") << "zope.interface_x" << true << true;
        QTest::newRow("leading dash") << "-rf" << false << false;
        QTest::newRow("leading dot") << ".hidden" << false << false;
        QTest::newRow("leading underscore") << "_private" << false << false;
        QTest::newRow("trailing dot") << "name." << true << false;
        QTest::newRow("space") << "a b" << false << false;
        QTest::newRow("newline at the end") << "abc\n" << false << false;
        QTest::newRow("slash without scope") << "a/b" << false << false;
        QTest::newRow("version specifier") << "requests>=2" << false << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("too long for npm") << QString(215, QLatin1Char('a')) << false << true;
        QTest::newRow("node_modules") << "node_modules" << false << true;
    }

    void packageNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, npm);
        QFETCH(bool, python);
        QCOMPARE(DependencyInstaller::isValidNpmPackageName(name), npm);
        // The Python check belongs to DependencyScanner, declared through the PythonRequirements
        // header, while the npm check belongs to DependencyInstaller.
        QCOMPARE(DependencyScanner::isValidPythonPackageName(name), python);
    }

    void absoluteProjectPath()
    {
        const QString repo = QStringLiteral("/r/app");
        // A missing project, an empty string and "." all resolve to the repository itself. A
        // relative project is appended below it with one slash.
        QCOMPARE(DependencyInstaller::absoluteProjectPath(std::nullopt, repo), repo);
        QCOMPARE(DependencyInstaller::absoluteProjectPath(QString(), repo), repo);
        QCOMPARE(DependencyInstaller::absoluteProjectPath(QStringLiteral("."), repo), repo);
        QCOMPARE(DependencyInstaller::absoluteProjectPath(QStringLiteral("apps/web"), repo),
                 QStringLiteral("/r/app/apps/web"));
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestDependencyInstallPlanner)
#include "tst_dependencyinstallplanner.moc"
