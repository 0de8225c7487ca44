/*
 * Sums CPU percentage and resident memory over each root process and all its descendants, using
 * one ps listing. fetch runs ps for pid, parent pid, %cpu and rss. parseProcessTable turns the
 * lines into a table keyed by pid. aggregate walks each root's subtree through a
 * parent-to-children index. A failed ps adds one error and returns no usage; an empty root list
 * runs nothing.
 */
#include "services/runners/RunnerProcessStats.h"

#include "services/runners/RunnerCommands.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// A plain decimal number with a point; no exponent, "inf" or "nan".
std::optional<double> parseNumber(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)\\z"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

QStringList RunnerProcessStats::psArguments()
{
    // The "=" after each column name leaves every header empty, so ps prints data lines only.
    return { QStringLiteral("-axo"), QStringLiteral("pid=,ppid=,%cpu=,rss=") };
}

QHash<qint64, RunnerProcessStats::Usage> RunnerProcessStats::fetch(const QList<qint64> &rootPIDs,
                                                                   const RunnerCommands::Runner &runner,
                                                                   QStringList &errors)
{
    if (rootPIDs.isEmpty())
        return {};
    const QString ps = resolveExecutable({ QStringLiteral("/bin/ps"), QStringLiteral("/usr/bin/ps") },
                                         QStringLiteral("ps"));
    const CommandResult result = runner(ps, psArguments());
    if (!RunnerCommands::succeeded(result)) {
        errors.append(RunnerCommands::failureMessage(QStringLiteral("ps process scan failed"), result));
        return {};
    }
    return aggregate(rootPIDs, parseProcessTable(result.standardOutput));
}

RunnerProcessStats::ProcessTable RunnerProcessStats::parseProcessTable(const QString &output)
{
    // Splits on any Unicode line break, not only \n. SkipEmptyParts drops the blank pieces between
    // \r and \n.
    static const QRegularExpression lineBreaks(QStringLiteral("[\\n\\r\\x{2028}\\x{2029}\\x{85}\\v\\f]"));
    ProcessTable table;
    for (const QString &line : output.split(lineBreaks, Qt::SkipEmptyParts)) {
        // simplified trims and collapses runs of spaces, so right-aligned columns split cleanly.
        // Short or unparsable lines are skipped silently. A repeated pid keeps its last line,
        // since insert replaces.
        const QStringList columns = line.simplified().split(u' ', Qt::SkipEmptyParts);
        if (columns.size() < 4)
            continue;
        const std::optional<qint64> pid = RunnerCommands::parseInteger(columns.at(0));
        const std::optional<qint64> parent = RunnerCommands::parseInteger(columns.at(1));
        const std::optional<double> cpu = parseNumber(columns.at(2));
        const std::optional<double> rss = parseNumber(columns.at(3));
        if (!pid || !parent || !cpu || !rss)
            continue;
        table.insert(*pid, ProcessNode { *parent, *cpu, *rss });
    }
    return table;
}

QHash<qint64, RunnerProcessStats::Usage> RunnerProcessStats::aggregate(const QList<qint64> &rootPIDs,
                                                                       const ProcessTable &table)
{
    QHash<qint64, Usage> usage;
    if (rootPIDs.isEmpty() || table.isEmpty())
        return usage;

    QHash<qint64, QList<qint64>> children;
    // The parent-to-children index is built once, so each subtree walk costs only the size of that
    // subtree.
    for (auto it = table.constBegin(); it != table.constEnd(); ++it)
        children[it->parentPID].append(it.key());

    // Overlapping roots are each summed in full, so a process under two listed roots counts in
    // both totals.
    for (const qint64 root : rootPIDs) {
        // A root given twice is summed once. A root missing from the listing gets no entry.
        if (usage.contains(root) || !table.contains(root))
            continue;
        double cpu = 0;
        double rssKB = 0;
        QSet<qint64> visited;
        QList<qint64> stack { root };
        while (!stack.isEmpty()) {
            const qint64 pid = stack.takeLast();
            // The visited set stops endless walks when parent links loop, e.g. a row whose parent
            // pid is its own pid.
            if (visited.contains(pid))
                continue;
            visited.insert(pid);
            const auto node = table.constFind(pid);
            if (node == table.constEnd())
                continue;
            cpu += node->cpuPercent;
            rssKB += node->rssKB;
            stack.append(children.value(pid));
        }
        // rss comes from ps in kilobytes, so dividing by 1024 gives megabytes, e.g. 204800 becomes
        // 200.
        usage.insert(root, Usage { cpu, rssKB / 1024.0 });
    }
    return usage;
}
