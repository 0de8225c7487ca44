/*
 * Builds the install plan for one project. plan() first refuses a project whose manifest, lock or
 * included requirement files the tools could hang on, then passes Python projects to pythonPlan
 * and all others to nodePlan. nodePlan picks the effective manager and collects the names of
 * actionable updates. It checks those names against npm's rules and emits pnpm or npm steps, with
 * an Expo alignment step when the manifest marks the project as Expo; yarn and bun get one
 * whole-project update. pythonPlan finds the interpreter, installs each requirement file present
 * (or the pyproject in editable mode), then upgrades the venv-only packages under the constraints
 * those files include.
 */
#include "services/dependencies/DependencyInstallPlanner.h"

#include "services/dependencies/ExpoCompatibilityCheck.h"
#include "services/dependencies/NodePackageManifest.h"
#include "services/dependencies/ProjectFileCheck.h"
#include "services/dependencies/PythonInterpreterDetection.h"
#include "services/dependencies/PythonRequirements.h"
#include "services/dependencies/PythonUpdatePipeline.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace DependencyInstaller {
namespace {

// Manager names: each is compared with the detected manager and is the first word of its Node
// command lines.
const QString pnpm = QStringLiteral("pnpm");
const QString npm = QStringLiteral("npm");
const QString yarn = QStringLiteral("yarn");
const QString bun = QStringLiteral("bun");
// Ends option parsing, so a package name can never be read as an option of the tool.
const QString endOfOptions = QStringLiteral("--");

// Blocked and Constrained updates stay out of every package list; any other update type is
// installed by name.
bool isActionable(const DependencyUpdate &update)
{
    return update.updateType() != DependencyUpdateType::Blocked
        && update.updateType() != DependencyUpdateType::Constrained;
}

// An unreadable or absent Node manifest counts as no Expo, so no alignment step is planned.
bool usesExpo(const QString &projectPath)
{
    const std::optional<QJsonObject> manifest = DependencyScanner::readNodePackageManifest(projectPath);
    return manifest && DependencyScanner::isExpoProject(*manifest);
}

// Checks the names in the given order and reports only the first that fails. An empty list passes.
std::optional<DependencyInstallPlanError> firstInvalidName(const QStringList &names,
                                                           bool (*isValid)(const QString &))
{
    for (const QString &name : names) {
        if (!isValid(name))
            return DependencyInstallPlanError(DependencyInstallPlanError::Kind::InvalidPackageName, name);
    }
    return std::nullopt;
}

// Adds "--" and the packages only when there are packages, so an empty list leaves the bare
// command. E.g. {npm, update} with {a, b} gives npm update -- a b.
QStringList withPackages(QStringList args, const QStringList &packages)
{
    if (!packages.isEmpty())
        args << endOfOptions << packages;
    return args;
}

// With uv the step is uv pip install --python <interpreter>, so uv installs into the detected
// environment. Without it the interpreter runs its own pip. The extra arguments follow in both
// forms, and the step runs in cwd.
DependencyInstallStep pythonStep(const QString &python, const std::optional<QString> &uv, const QString &cwd,
                                 const QStringList &installArgs)
{
    if (uv)
        return DependencyInstallStep::direct(*uv,
                                             QStringList { QStringLiteral("pip"), QStringLiteral("install"),
                                                           QStringLiteral("--python"), python }
                                                 + installArgs,
                                             cwd);
    return DependencyInstallStep::direct(
        python,
        QStringList { QStringLiteral("-m"), QStringLiteral("pip"), QStringLiteral("install") } + installArgs,
        cwd);
}

// A constraint file relative to the project, where the steps run; an address as it stands.
QString constraintArgument(const QDir &project, const QString &constraints)
{
    if (!QDir::isAbsolutePath(constraints))
        return constraints;
    // E.g. /repo/app/-c.txt with project /repo/app becomes "-c.txt" and then "./-c.txt". A file
    // outside the project keeps a leading "..".
    const QString relative = project.relativeFilePath(constraints);
    // Never read as an option, whatever the file is called.
    return relative.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + relative : relative;
}

} // namespace

PlanResult plan(const DependencyEcosystemResult &result, const QString &repoPath)
{
    const QString projectPath = absoluteProjectPath(result.project(), repoPath);
    // Any ecosystem other than Python is checked and planned as Node.
    const bool python = result.ecosystem() == DependencyEcosystem::Python;
    // The tools would wait on a FIFO in a manifest's place, or read a device, without end.
    std::optional<QString> problem = python
        ? DependencyScanner::pythonProjectFileProblem(projectPath)
        : DependencyScanner::nodeProjectFileProblem(projectPath, repoPath);
    // pip reads what a requirement file includes with -r or -c just as well.
    if (!problem && python)
        problem = DependencyScanner::pythonIncludedFileProblem(
            DependencyScanner::pythonConstraintFiles(projectPath), projectPath);
    // The problem text becomes the error's detail unchanged, so the message names the file and the
    // reason.
    if (problem)
        return DependencyInstallPlanError(DependencyInstallPlanError::Kind::UnusableProjectFile, *problem);
    if (python)
        return pythonPlan(result, projectPath, repoPath);
    return nodePlan(result, repoPath, projectPath);
}

QString absoluteProjectPath(const std::optional<QString> &project, const QString &repoPath)
{
    if (!project || project->isEmpty() || *project == QLatin1String("."))
        return repoPath;
    return QDir(repoPath).filePath(*project);
}

PlanResult nodePlan(const DependencyEcosystemResult &result, const QString &repoPath,
                    const QString &projectPath)
{
    // An absent project counts as ".", which is both the label in the summary and the test for the
    // root.
    const QString rel = result.project().value_or(QStringLiteral("."));
    const QString &manager = result.manager();
    const bool isRoot = rel == QLatin1String(".");
    // A nested project inside a pnpm workspace is planned as pnpm, whatever manager was detected;
    // the root keeps its own. E.g. manager npm, project apps/web, workspace present: pnpm.
    const QString effective
        = (manager != pnpm && !isRoot && isInsidePnpmWorkspace(repoPath)) ? pnpm : manager;
    // The check uses the effective manager, but the error reports the detected one.
    if (effective != pnpm && effective != npm && effective != yarn && effective != bun)
        return DependencyInstallPlanError(DependencyInstallPlanError::Kind::UnsupportedManager, manager);

    DependencyInstallPlan plan;
    // E.g. " (pnpm, apps/web)".
    const QString label = QStringLiteral(" (") + effective + QStringLiteral(", ") + rel + QLatin1Char(')');
    // yarn and bun get one whole-project upgrade or update in the project directory. Their update
    // list is never read, so no names are validated for them.
    if (effective == yarn || effective == bun) {
        const QString command = effective == yarn ? QStringLiteral("upgrade") : QStringLiteral("update");
        plan.summary = QStringLiteral("Update Node dependencies") + label;
        plan.steps.append(DependencyInstallStep::node({ effective, command }, projectPath));
        return plan;
    }

    QStringList packages;
    for (const DependencyUpdate &update : result.updates()) {
        if (isActionable(update))
            packages.append(update.package());
    }
    // Sorting makes duplicates adjacent for unique to drop. It also fixes the order of the command
    // line and which invalid name is reported.
    std::sort(packages.begin(), packages.end());
    packages.erase(std::unique(packages.begin(), packages.end()), packages.end());
    if (const auto invalid = firstInvalidName(packages, &isValidNpmPackageName))
        return *invalid;

    const bool expo = usesExpo(projectPath);
    const QString alignSummary = QStringLiteral("Align Expo-compatible Node dependencies") + label;
    // The Expo alignment command line for this manager; it always runs in the project directory.
    const QStringList expoArgs = DependencyScanner::expoFixArguments(effective);
    if (effective == pnpm) {
        // The pnpm update runs from the repository root. A nested project is picked with a filter,
        // e.g. rel apps/web gives --filter ./apps/web...
        QStringList updateArgs { pnpm, QStringLiteral("update") };
        if (!isRoot)
            updateArgs << QStringLiteral("--filter") << QStringLiteral("./") + rel + QStringLiteral("...");
        updateArgs = withPackages(updateArgs, packages);
        // Every pnpm plan starts with pnpm install at the repository root, before the Expo or
        // update step.
        plan.steps.append(DependencyInstallStep::node({ pnpm, QStringLiteral("install") }, repoPath));
        if (expo) {
            plan.summary = alignSummary;
            plan.steps.append(DependencyInstallStep::node(expoArgs, projectPath));
            // With Expo, the update step is added only for named packages. Without Expo, the
            // update is added even when the list is empty, as a bare pnpm update.
            if (!packages.isEmpty())
                plan.steps.append(DependencyInstallStep::node(updateArgs, repoPath));
        } else {
            plan.summary = isRoot ? QStringLiteral("Update Node dependencies (pnpm, root)")
                                  : QStringLiteral("Update Node dependencies") + label;
            plan.steps.append(DependencyInstallStep::node(updateArgs, repoPath));
        }
        return plan;
    }

    // With npm, every step runs in the project directory, unlike pnpm's root-level install and
    // update.
    const QStringList updateArgs = withPackages({ npm, QStringLiteral("update") }, packages);
    if (expo) {
        plan.summary = alignSummary;
        plan.steps.append(DependencyInstallStep::node(expoArgs, projectPath));
        // As with pnpm, Expo plus an empty package list leaves the alignment step alone.
        if (!packages.isEmpty())
            plan.steps.append(DependencyInstallStep::node(updateArgs, projectPath));
    } else {
        plan.summary = QStringLiteral("Update Node dependencies") + label;
        plan.steps.append(DependencyInstallStep::node(updateArgs, projectPath));
    }
    return plan;
}

PlanResult pythonPlan(const DependencyEcosystemResult &result, const QString &projectPath,
                      const QString &repoPath)
{
    // Without an interpreter no step can run, so the plan ends here with one of two errors.
    const std::optional<QString> python = DependencyScanner::detectPythonExecutable(projectPath, repoPath);
    if (!python) {
        // Installing into an environment without an interpreter cannot work; saying it is missing
        // would send the user looking for the wrong thing.
        if (const auto broken = DependencyScanner::findBrokenPythonEnvironment(projectPath, repoPath)) {
            return DependencyInstallPlanError(DependencyInstallPlanError::Kind::BrokenPythonEnvironment,
                                              broken->description());
        }
        return DependencyInstallPlanError(DependencyInstallPlanError::Kind::MissingPythonEnvironment);
    }
    // When uv is not found, every step falls back to the interpreter's pip.
    const std::optional<QString> uv = resolveUVExecutable();
    const QDir project(projectPath);

    DependencyInstallPlan plan;
    QStringList requirementFiles;
    // Only these three names are looked for, in this order, and each present file becomes its own
    // -r step named relative to the project. Their full paths are kept for the constraint lookup
    // below.
    for (const char *name : { "requirements.txt", "requirements-dev.txt", "requirements-housekeeping.txt" }) {
        const QString file = QLatin1String(name);
        if (QFileInfo::exists(project.filePath(file))) {
            plan.steps.append(pythonStep(*python, uv, projectPath, { QStringLiteral("-r"), file }));
            requirementFiles.append(project.filePath(file));
        }
    }
    // pyproject.toml is installed in editable mode only when no requirement file exists. Any
    // requirement file makes it ignored.
    if (plan.steps.isEmpty() && QFileInfo::exists(project.filePath(QStringLiteral("pyproject.toml"))))
        plan.steps.append(
            pythonStep(*python, uv, projectPath, { QStringLiteral("-e"), QStringLiteral(".") }));

    QStringList upgrades;
    for (const DependencyUpdate &update : result.updates()) {
        // Only packages found solely in the virtualenv are upgraded by name; the rest are left to
        // the requirement-file steps.
        if (update.origin() == DependencyUpdateOrigin::VenvOnly && isActionable(update))
            upgrades.append(update.package());
    }
    // Sorted, so the command line and the reported invalid name do not depend on the order of the
    // updates.
    std::sort(upgrades.begin(), upgrades.end());
    if (const auto invalid = firstInvalidName(upgrades, &DependencyScanner::isValidPythonPackageName))
        return *invalid;

    // With no upgrades the plan is just the sync steps. With neither sync steps nor upgrades there
    // is nothing to run.
    if (upgrades.isEmpty()) {
        if (plan.steps.isEmpty())
            return DependencyInstallPlanError(DependencyInstallPlanError::Kind::NoInstallRecipe);
        plan.summary = QStringLiteral("Sync Python dependencies");
        return plan;
    }
    // An upgrade on its own would ignore the constraints that the requirement files bring along.
    QStringList upgradeArgs { QStringLiteral("--upgrade") };
    // Each constraint file that a requirement file includes adds its own -c pair before the
    // packages, e.g. -c constraints.txt.
    for (const QString &constraints : DependencyScanner::pythonIncludedConstraintFiles(requirementFiles))
        upgradeArgs << QStringLiteral("-c") << constraintArgument(project, constraints);
    // The upgrade is always the last step, after every sync step; it can also be the only step.
    plan.steps.append(pythonStep(*python, uv, projectPath, withPackages(upgradeArgs, upgrades)));
    // E.g. one package gives "Sync Python dependencies + upgrade 1 venv package"; three give "...
    // 3 venv packages".
    plan.summary = QStringLiteral("Sync Python dependencies + upgrade ") + QString::number(upgrades.size())
        + QStringLiteral(" venv package") + (upgrades.size() == 1 ? QString() : QStringLiteral("s"));
    return plan;
}

bool isValidNpmPackageName(const QString &name)
{
    // An optional scope whose first character is not "." or "_", then a name that starts with none
    // of ".", "_" or "-". Compiled once.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "(?:@[A-Za-z0-9~!*'()-][A-Za-z0-9._~!*'()-]*/)?[A-Za-z0-9~!*'()][A-Za-z0-9._~!*'()-]*")));
    // The limit counts the whole name, scope included.
    if (name.size() > 214)
        return false;
    // Reserved names that would otherwise pass the pattern.
    if (name == QLatin1String("node_modules") || name == QLatin1String("favicon.ico"))
        return false;
    return pattern.match(name).hasMatch();
}

} // namespace DependencyInstaller
