/*
 * Shared helpers for running tools and reading what they print: a default runner that runs in the
 * home directory with a 20-second limit, a success test on exit status, a one-line failure text,
 * and a strict integer parser for tool output.
 */
#include "services/runners/RunnerCommands.h"

#include "models/HomePath.h"

#include <QRegularExpression>

namespace RunnerCommands {

Runner defaultRunner()
{
    return [](const QString &executable, const QStringList &arguments) {
        return runCommand(executable, arguments, HomePath::home(), 20.0);
    };
}

bool succeeded(const CommandResult &result)
{
    return result.terminationStatus == 0;
}

QString failureMessage(const QString &prefix, const CommandResult &result)
{
    QString detail;
    // A launch error counts only when it is non-empty. The order is launch error, then standard
    // error, then standard output, then the status, as in "prefix: exit status 2".
    if (result.launchError && !result.launchError->isEmpty())
        detail = *result.launchError;
    else if (!result.standardError.isEmpty())
        detail = result.standardError;
    else if (!result.standardOutput.isEmpty())
        detail = result.standardOutput;
    else
        detail = QLatin1String("exit status ") + QString::number(result.terminationStatus);
    return prefix + QLatin1String(": ") + detail.left(MaxDetailLength);
}

std::optional<qint64> parseInteger(const QString &text)
{
    // The pattern rejects spaces, hex and decimals first. toLongLong then rejects values past 64
    // bits: "9223372036854775808" matches the pattern but fails `ok`.
    static const QRegularExpression pattern(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace RunnerCommands
