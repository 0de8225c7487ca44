/*
 * Finds this computer's runner services and their main process ids, keyed by service label. fetch
 * checks for systemd first, runs systemctl show on the actions.runner.* units and hands the text
 * to parseSystemctlShow. parseLaunchctlList reads the same kind of map from launchctl columns and
 * is not called here.
 */
#include "services/runners/RunnerServiceList.h"

#include "services/runners/RunnerCommands.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QLatin1String RunnerLabelPrefix("actions.runner.");

// Empty pieces are kept, because parseSystemctlShow relies on blank lines to end a block.
QStringList nonEmptyLines(const QString &text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\n\\r\\x{2028}\\x{2029}\\x{85}\\v\\f]"));
    return text.split(lineBreaks);
}

} // namespace

bool RunnerServiceList::systemdIsRunning()
{
    return QFileInfo(QStringLiteral("/run/systemd/system")).isDir();
}

QStringList RunnerServiceList::systemctlArguments()
{
    return { QStringLiteral("show"), QStringLiteral("--no-pager"), QStringLiteral("--property=Id,MainPID"),
             QStringLiteral("actions.runner.*") };
}

RunnerServiceList::LabelToPid RunnerServiceList::fetch(const RunnerCommands::Runner &runner,
                                                       QStringList &errors,
                                                       const std::function<bool()> &systemdRunning)
{
    // Without systemd, nothing is run and no error is added.
    if (!systemdRunning())
        return {};
    // /bin/systemctl and /usr/bin/systemctl are passed as candidates, with the bare name given
    // last.
    const QString systemctl
        = resolveExecutable({ QStringLiteral("/bin/systemctl"), QStringLiteral("/usr/bin/systemctl") },
                            QStringLiteral("systemctl"));
    const CommandResult result = runner(systemctl, systemctlArguments());
    if (!RunnerCommands::succeeded(result)) {
        errors.append(RunnerCommands::failureMessage(QStringLiteral("systemctl show failed"), result));
        return {};
    }
    return parseSystemctlShow(result.standardOutput);
}

RunnerServiceList::LabelToPid RunnerServiceList::parseSystemctlShow(const QString &output)
{
    LabelToPid services;
    QString id;
    std::optional<qint64> pid;
    // Closes one block. ".service" (8 characters) is cut off, and the unit counts only with text
    // after the prefix and a positive pid. Example: Id=actions.runner.acme-web.r1.service with
    // MainPID=4242 gives actions.runner.acme-web.r1 -> 4242. id and pid are reset so no value
    // carries into the next block.
    const auto finishBlock = [&] {
        QString label = id;
        if (label.endsWith(QLatin1String(".service")))
            label.chop(8);
        if (label.startsWith(RunnerLabelPrefix) && label.size() > RunnerLabelPrefix.size() && pid && *pid > 0)
            services.insert(label, *pid);
        id.clear();
        pid.reset();
    };
    for (const QString &rawLine : nonEmptyLines(output)) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty()) {
            finishBlock();
            continue;
        }
        // The value is everything after the first "=". Lines without one are ignored, and a
        // repeated key in a block keeps its last value.
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals);
        const QString value = line.mid(equals + 1);
        if (key == QLatin1String("Id"))
            id = value;
        else if (key == QLatin1String("MainPID"))
            pid = RunnerCommands::parseInteger(value);
    }
    // The last block need not be followed by a blank line.
    finishBlock();
    return services;
}

RunnerServiceList::LabelToPid RunnerServiceList::parseLaunchctlList(const QString &output)
{
    LabelToPid services;
    for (const QString &rawLine : nonEmptyLines(output)) {
        // simplified collapses tabs and runs of spaces, so the columns split cleanly.
        const QStringList columns = rawLine.simplified().split(u' ', Qt::SkipEmptyParts);
        if (columns.size() < 3)
            continue;
        const QString &label = columns.at(2);
        if (!label.startsWith(RunnerLabelPrefix))
            continue;
        const std::optional<qint64> pid = RunnerCommands::parseInteger(columns.at(0));
        if (!pid)
            continue;
        services.insert(label, *pid);
    }
    return services;
}
