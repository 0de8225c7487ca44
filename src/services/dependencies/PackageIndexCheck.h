#pragma once

#include "models/DependencyEcosystemResult.h"
#include "services/dependencies/PackageIndexAnswers.h"

#include <QString>

namespace DependencyScanner {

// The base address of the package index's JSON API that the package-index check asks
// ("https://pypi.org" until set). Safe to call from any thread.
QString pythonPackageIndexURL();
void setPythonPackageIndexURL(const QString &url);

// The last fallback of the Python check: lists the environment's installed packages with pip (or
// uv) and has the project's interpreter ask the package index for each one's newest version. An
// index that answers no lookup at all, or answers each with something that is no package's JSON,
// gives `unknown` with a message, never "up to date"; one that answers every lookup with an error
// status, or any with a server error, gives `error`, naming an address and its status. `answers`, when given,
// gets the names the index does not have.
DependencyEcosystemResult scanPythonProjectViaAPI(const QString &pythonExecutable, const QString &projectPath,
                                                  const QString &project,
                                                  PackageIndexAnswers *answers = nullptr);

} // namespace DependencyScanner
