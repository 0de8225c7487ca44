#pragma once

#include "models/DependencyEcosystemResult.h"

#include <QStringList>

namespace DependencyScanner {

// One project check's result with what the scan needs to know of the run itself.
struct ProjectCheckOutcome
{
    // Implicit, so that a check that knows nothing more can hand back its result alone.
    ProjectCheckOutcome(DependencyEcosystemResult checked)
        : result(std::move(checked))
    { }

    DependencyEcosystemResult result;
    // Files besides the fixed manifests whose contents decided the result (requirement files and
    // those they include), as absolute paths: the change fingerprint covers them too.
    QStringList filesRead;
    // The result could not be settled (the package index did not answer), so it is never served
    // from the cache.
    bool inconclusive = false;
};

} // namespace DependencyScanner
