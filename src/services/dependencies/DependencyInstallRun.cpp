/*
 * Runs an install plan's steps in order through runCommand and builds two transcripts, one for
 * standard output and one for standard error. It returns early with the first failing step's
 * status.
 */
#include "services/dependencies/DependencyInstallRun.h"

namespace DependencyInstaller {

CommandResult run(const DependencyInstallPlan &plan, double timeoutPerStep)
{
    QStringList out;
    QStringList err;
    // Captures by reference, so each return reflects only the steps run so far. Two printing steps
    // give "$ a\nx\n\n$ b\ny".
    const auto transcript = [&out, &err] {
        CommandResult result;
        result.standardOutput = out.join(QStringLiteral("\n\n"));
        result.standardError = err.join(QStringLiteral("\n\n"));
        return result;
    };
    for (const DependencyInstallStep &step : plan.steps) {
        const CommandResult stepResult = runCommand(step.executable, step.args, step.cwd, timeoutPerStep);
        const QString header = QStringLiteral("$ ") + step.displayCommand + QLatin1Char('\n');
        // A step that printed nothing adds no bare header to either transcript.
        if (!stepResult.standardOutput.isEmpty())
            out.append(header + stepResult.standardOutput);
        if (!stepResult.standardError.isEmpty())
            err.append(header + stepResult.standardError);
        // Any one of the three failure signs stops the plan.
        if (stepResult.timedOut || stepResult.terminationStatus != 0 || stepResult.launchError) {
            CommandResult result = transcript();
            result.terminationStatus = stepResult.terminationStatus;
            result.timedOut = stepResult.timedOut;
            result.launchError = stepResult.launchError;
            return result;
        }
    }
    CommandResult result = transcript();
    result.terminationStatus = 0;
    return result;
}

} // namespace DependencyInstaller
