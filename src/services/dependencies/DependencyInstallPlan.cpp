/*
 * Hashes a plan by folding its summary and then each step, in order, into the seed.
 */
#include "services/dependencies/DependencyInstallPlan.h"

#include <QHashFunctions>

size_t qHash(const DependencyInstallPlan &plan, size_t seed)
{
    seed = qHash(plan.summary, seed);
    for (const DependencyInstallStep &step : plan.steps)
        seed = qHash(step, seed);
    return seed;
}
