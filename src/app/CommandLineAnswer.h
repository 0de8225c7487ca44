#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The arguments that are answered on standard output instead of starting the application:
// "--help" (or "-h") and "--version". They need no display, and leave no settings file and no
// single-instance lock behind.
namespace CommandLineAnswer {

// What to print for `arguments` (without the program name); none when the application starts.
// "--help" wins when both are given.
std::optional<QString> forArguments(const QStringList &arguments);

// The same for main's own argument vector.
std::optional<QString> forArguments(int argc, char **argv);

} // namespace CommandLineAnswer
