#pragma once

#include "services/core/CommandRunner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// The embedded check scripts that run as a project's own interpreter with "-c". Their lists
// travel in a temporary JSON file, never on the command line, so that no list of packages can
// exceed the limit of one argument; the one argument is a small JSON object naming that file.
namespace PythonCheckScripts {

enum class Script { BlockedUpdates, UpdateOrigins, PackageIndex, MissingRequirements };

// The script's text; empty only if the application's resources are damaged.
QString scriptText(Script script);

// Writes `input` to a temporary file, runs `pythonExecutable -c <script> <argument>` in `cwd`,
// where `argument` is `extraArguments` plus "inputFile", and removes the file afterwards. A file
// that cannot be written gives a result with a launch error and starts nothing.
CommandResult run(const QString &pythonExecutable, Script script, const QJsonDocument &input,
                  const QString &cwd, double timeout, const QJsonObject &extraArguments = {});

// Same with input that already is JSON text.
CommandResult run(const QString &pythonExecutable, Script script, const QByteArray &inputJson,
                  const QString &cwd, double timeout, const QJsonObject &extraArguments = {});

} // namespace PythonCheckScripts
