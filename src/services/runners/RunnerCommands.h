#pragma once

#include "services/core/CommandRunner.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the runner scan and its helpers share: how they run a tool and word its failure (finding
// it is resolveExecutable in CommandRunner).
namespace RunnerCommands {

// Runs one tool: executable path and arguments in, its result out. Tests pass their own.
using Runner = std::function<CommandResult(const QString &executable, const QStringList &arguments)>;

// runCommand in the home directory (read at each call) with a 20 s limit.
Runner defaultRunner();

// True when the tool exited with status 0.
bool succeeded(const CommandResult &result);

// `prefix` + ": " + the first non-empty of the launch error, standard error and standard output,
// else "exit status N". Output taken from the tool is cut to MaxDetailLength characters.
QString failureMessage(const QString &prefix, const CommandResult &result);

constexpr qsizetype MaxDetailLength = 300;

// A decimal integer with an optional sign, within 64 bits, as the tools print process ids and
// counts; nothing else.
std::optional<qint64> parseInteger(const QString &text);

} // namespace RunnerCommands
