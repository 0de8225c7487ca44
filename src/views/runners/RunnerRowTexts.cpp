/*
 * Turns one GitHubRunnerStatus into the strings and the sort rank that a runner table row shows.
 * The role texts come from label tests that an anonymous helper runs over lower-cased labels. The
 * CPU and RAM texts go through one printf-style formatter that prints "-" when there is no value.
 * The last-seen texts read the runner's time in local time, so the same instant can give a
 * different day on another machine.
 */
#include "views/runners/RunnerRowTexts.h"

#include <QLocale>
#include <QStringList>

namespace RunnerRowTexts {

namespace {

// Each label is lower-cased before the test runs, so tests compare against lower-case literals
// only; a runner with no labels gives false. The callers pass captureless lambdas, which convert
// to this plain function pointer.
bool anyLabel(const GitHubRunnerStatus &runner, bool (*test)(const QString &lowered))
{
    for (const QString &label : runner.labels()) {
        if (test(label.toLower()))
            return true;
    }
    return false;
}

// The format must take exactly one double; "%%" prints a literal percent. Example: 12.345 with
// "%.1f%%" gives "12.3%", and an empty optional gives "-".
QString optionalNumber(const std::optional<double> &value, const char *format)
{
    return value ? QString::asprintf(format, *value) : QStringLiteral("-");
}

} // namespace

bool isDeployRunner(const GitHubRunnerStatus &runner)
{
    // The long words match as substrings, so "deploy-eu" or "pre-release" count, while "prod" and
    // "stage" must match exactly, so "backstage" does not count. "Prod" counts, because it is
    // lower-cased first.
    return anyLabel(runner, [](const QString &label) {
        return label.contains(QLatin1String("deploy")) || label.contains(QLatin1String("release"))
            || label.contains(QLatin1String("production")) || label == QLatin1String("prod")
            || label.contains(QLatin1String("staging")) || label == QLatin1String("stage");
    });
}

bool isCIRunner(const GitHubRunnerStatus &runner)
{
    // "ci" must equal the whole label, but the others match anywhere, so "integration-tests"
    // counts. One label can pass both tests: "release-build" is both deploy and CI.
    return anyLabel(runner, [](const QString &label) {
        return label == QLatin1String("ci") || label.contains(QLatin1String("build"))
            || label.contains(QLatin1String("test")) || label.contains(QLatin1String("check"))
            || label.contains(QLatin1String("lint"));
    });
}

QString role(const GitHubRunnerStatus &runner)
{
    // Both tests always run; a runner whose labels include "release-build" gets "CI+Deploy".
    const bool ci = isCIRunner(runner);
    const bool deploy = isDeployRunner(runner);
    if (ci && deploy)
        return QStringLiteral("CI+Deploy");
    if (ci)
        return QStringLiteral("CI");
    if (deploy)
        return QStringLiteral("Deploy");
    return QStringLiteral("-");
}

QString labelsText(const GitHubRunnerStatus &runner)
{
    QStringList labels;
    // Empty strings are skipped, so a label list of only "" entries still gives "-".
    for (const QString &label : runner.labels()) {
        if (!label.isEmpty())
            labels.append(label);
    }
    return labels.isEmpty() ? QStringLiteral("-") : labels.join(QLatin1String(", "));
}

QString labelsTooltip(const GitHubRunnerStatus &runner)
{
    const QString text = labelsText(runner);
    return text == QLatin1String("-") ? QStringLiteral("No labels") : text;
}

QString activityText(const GitHubRunnerStatus &runner)
{
    // This uses isBusyNow rather than busy(), so a runner that is flagged busy but is not busy now
    // shows "-".
    if (!runner.isBusyNow())
        return QStringLiteral("-");
    const std::optional<GitHubRunnerActivity> &job = runner.currentJob();
    if (!job)
        return QStringLiteral("busy (details unavailable)");
    // The workflow is shown only when present and non-empty, joined to the job by " • ": workflow
    // "CI" and job "test" give "CI • test".
    if (job->workflowName() && !job->workflowName()->isEmpty())
        return *job->workflowName() + QStringLiteral(" \u2022 ") + job->jobName();
    return job->jobName();
}

QString activityTooltip(const GitHubRunnerStatus &runner)
{
    // The last-known case is checked before busy(), so a busy flag kept from an earlier scan is
    // not described as current.
    if (runner.isLastKnown())
        return QStringLiteral("Not known: the runner's repository did not answer the last scan");
    if (!runner.busy())
        return QStringLiteral("Runner idle");
    const std::optional<GitHubRunnerActivity> &job = runner.currentJob();
    if (!job)
        return QStringLiteral("Runner is busy, but no active job details were resolved.");
    // Job name and status always get a line; workflow, start time and URL get one only when
    // present and non-empty, and the URL line has no prefix.
    QStringList lines;
    if (job->workflowName() && !job->workflowName()->isEmpty())
        lines.append(QLatin1String("Workflow: ") + *job->workflowName());
    lines.append(QLatin1String("Job: ") + job->jobName());
    lines.append(QLatin1String("Status: ") + job->status());
    if (job->startedAt() && !job->startedAt()->isEmpty())
        lines.append(QLatin1String("Started: ") + *job->startedAt());
    if (job->url() && !job->url()->isEmpty())
        lines.append(*job->url());
    return lines.join(QLatin1Char('\n'));
}

QString cpuText(const GitHubRunnerStatus &runner)
{
    return optionalNumber(runner.cpuPercent(), "%.1f%%");
}

QString ramText(const GitHubRunnerStatus &runner)
{
    return optionalNumber(runner.ramMB(), "%.0f MB");
}

QString lastSeenText(const GitHubRunnerStatus &runner, const QDateTime &now)
{
    // Without a last-seen time this gives an empty string, not "-".
    if (!runner.lastSeenAt())
        return QString();
    // Both this time and `now` are converted to local time, so the comparison uses the local
    // calendar day even if `now` is in UTC.
    const QDateTime seen = runner.lastSeenAt()->toLocalTime();
    const QLocale locale;
    // On the same local day, the locale's short time format is used (for example "14:32"). On any
    // other day, whether earlier or later, the "d MMM" date is used (for example "12 Dec").
    if (seen.date() == now.toLocalTime().date())
        return QLatin1String("last seen ") + locale.toString(seen.time(), QLocale::ShortFormat);
    return QLatin1String("last seen ") + locale.toString(seen.date(), QStringLiteral("d MMM"));
}

QString lastSeenTooltip(const GitHubRunnerStatus &runner)
{
    if (!runner.lastSeenAt())
        return QString();
    // Reads "The last scan of owner/repo failed; …" followed by the locale's long date and time.
    return QLatin1String("The last scan of ") + runner.repoSlug()
        + QLatin1String(" failed; this is how the runner was when last seen, ")
        + QLocale().toString(runner.lastSeenAt()->toLocalTime(), QLocale::LongFormat);
}

int stateRank(const GitHubRunnerStatus &runner)
{
    // Online but idle gives 1, and online and busy gives 2. The whole order rests on isOnlineNow,
    // not on online().
    if (!runner.isOnlineNow())
        return 0;
    return runner.busy() ? 2 : 1;
}

} // namespace RunnerRowTexts
