/*
 * Builds install steps in the plan's two shapes and hashes them.
 */
#include "services/dependencies/DependencyInstallStep.h"

#include <QHashFunctions>

DependencyInstallStep DependencyInstallStep::node(const QStringList &args, const QString &cwd)
{
    // The display drops the executable: args {"pnpm","install"} show as "pnpm install".
    return { QStringLiteral("/usr/bin/env"), args, cwd, args.join(QLatin1Char(' ')) };
}

DependencyInstallStep DependencyInstallStep::direct(const QString &executable, const QStringList &args,
                                                    const QString &cwd)
{
    return { executable, args, cwd, executable + QLatin1Char(' ') + args.join(QLatin1Char(' ')) };
}

size_t qHash(const DependencyInstallStep &step, size_t seed)
{
    // Hashes the same four fields that the defaulted operator== compares, so equal steps hash
    // equally.
    return qHashMulti(seed, step.executable, step.args, step.cwd, step.displayCommand);
}
