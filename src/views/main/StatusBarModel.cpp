/*
 * Turns a StatusBarInput into everything the status bar shows. counts() walks the repositories and
 * then the runners once to tally health, attention, unknown, per-aspect and runner figures. The
 * text helpers format those tallies, row() builds one variant's pills from the input and its
 * counts, and tooltip() and summaryLines() build the line forms. content() computes the counts
 * once and reuses them for the tooltip and all three rows, so every form shows the same figures.
 * Nothing here reads a clock or keeps state between calls: ages are measured from input.now.
 */
#include "views/main/StatusBarModel.h"

#include "views/main/RepositoryFiltering.h"

#include <algorithm>

namespace StatusBarModel {

namespace {

// Separator between items joined on one line, as in "Deps 3 · Sync 2"; the spaces around the dot
// are part of it.
const QString middleDot = QStringLiteral(" \u00b7 ");

QString number(qint64 value)
{
    return QString::number(value);
}

// Any one of the four conditions is enough. The Checking and Unknown statuses are not consulted
// here; counts() tallies them separately.
bool dependencyNeedsAttention(const DependencySummary &summary)
{
    return summary.actionableUpdateCount() > 0 || summary.constraintCount() > 0 || summary.hasErrors()
        || summary.hasSyncNeeded();
}

// The four prominent health-group pills differ only in symbol and colour, and none carries a
// tooltip of its own.
StatusPill healthPill(const QString &text)
{
    return { QStringLiteral("checkmark.circle.fill"), text, StatusColor::Green, true, {} };
}

StatusPill attentionPill(const QString &text)
{
    return { QStringLiteral("exclamationmark.triangle.fill"), text, StatusColor::Orange, true, {} };
}

StatusPill unknownPill(const QString &text)
{
    return { QStringLiteral("questionmark.circle.fill"), text, StatusColor::Gray, true, {} };
}

StatusPill readingPill(const QString &text)
{
    return { QStringLiteral("clock.arrow.circlepath"), text, StatusColor::Blue, true, {} };
}

// Domain and detail pills are not prominent and use the secondary colour.
StatusPill domainPill(const QString &icon, const QString &text)
{
    return { icon, text, StatusColor::Secondary, false, {} };
}

// The single-unit age, abbreviated; the remainder is dropped.
QString singleUnitAge(qint64 seconds)
{
    constexpr qint64 minute = 60;
    constexpr qint64 hour = 60 * minute;
    constexpr qint64 day = 24 * hour;
    // Units are tried from the largest down and the quotient is truncated: 3700 s gives "1h",
    // 86399 s gives "23h" and 59 s gives "59s".
    if (seconds >= day)
        return number(seconds / day) + QLatin1Char('d');
    if (seconds >= hour)
        return number(seconds / hour) + QLatin1Char('h');
    if (seconds >= minute)
        return number(seconds / minute) + QLatin1Char('m');
    return number(seconds) + QLatin1Char('s');
}

// Issues matter only while they are scanned and the repository is on GitHub.
bool issuesAwaited(const StatusBarInput &input, const GitRepository &repo)
{
    return input.showIssues && repo.issuesNotYetFetched() && !repo.gitHubOriginMissing();
}

bool domainCountsIssues(MainViewModes::DomainMode domainMode)
{
    // Only in these two domains can a pending issue fetch keep a repository from counting as
    // healthy in counts().
    return domainMode == MainViewModes::DomainMode::Issues
        || domainMode == MainViewModes::DomainMode::Combined;
}

// The issues domain while issues are switched off: nothing there was fetched.
bool isIssuesOffDomain(const StatusBarInput &input)
{
    return !input.showIssues && input.domainMode == MainViewModes::DomainMode::Issues;
}

// "3 healthy", or where nothing was fetched, that nothing is known.
QString healthOrOffText(const StatusBarInput &input, qint64 healthy)
{
    return isIssuesOffDomain(input) ? QStringLiteral("Issues off")
                                    : number(healthy) + QStringLiteral(" healthy");
}

} // namespace

StatusBarCounts counts(const StatusBarInput &input)
{
    // Every tally starts at 0, so an input with no repositories and no runners yields all zeros.
    StatusBarCounts result;
    // Issues switched off were never fetched: in their domain nothing passes for healthy, and only
    // what every domain counts (a read problem) needs attention.
    const bool issuesOffDomain = isIssuesOffDomain(input);
    for (const GitRepository &repo : input.repositories) {
        // Pending fetches are tallied in every domain, because the Issues pill uses them whatever
        // domain is shown.
        const bool awaited = issuesAwaited(input, repo);
        if (awaited)
            ++result.issueFetchPending;
        // The health branches are exclusive and tried in order: attention, then
        // could-not-be-checked, then healthy. A repository that passes none of them adds to no
        // health tally. For example, in the Issues domain a repository whose issues are still
        // awaited, which needs no attention and was fully checked, is neither healthy nor in need
        // of attention until the fetch ends.
        if (issuesOffDomain) {
            if (repo.readProblem())
                ++result.attention;
        } else if (RepositoryFiltering::repoNeedsAttention(repo, input.domainMode))
            ++result.attention;
        else if (RepositoryFiltering::unknownState(repo, input.domainMode)
                 == RepositoryFiltering::UnknownState::CouldNotBeChecked)
            ++result.unknown;
        else if (!awaited || !domainCountsIssues(input.domainMode))
            ++result.healthy;
        // The aspect tallies below ignore the domain and the health branch taken above, so one
        // repository can add to several of them.
        if (RepositoryFiltering::repoNeedsGitAttention(repo))
            ++result.gitAttention;
        // A failed fetch counts even when both lists are empty, so a failure never reads as zero
        // issues.
        if (!repo.issues().isEmpty() || !repo.pullRequests().isEmpty() || repo.issueFetchFailure())
            ++result.issueAttention;
        const DependencySummary &summary = repo.dependencySummary();
        if (dependencyNeedsAttention(summary))
            ++result.dependencyAttention;
        if (summary.hasSyncNeeded())
            ++result.dependencySyncCount;
        // Checking and Unknown are compared against one status, so a repository adds to at most
        // one of these two tallies.
        if (summary.status() == DependencyHealth::Checking)
            ++result.dependencyChecking;
        if (summary.status() == DependencyHealth::Unknown)
            ++result.dependencyUnknown;
    }
    // Busy is counted without requiring online, so busyRunners can exceed onlineRunners.
    for (const GitHubRunnerStatus &runner : input.runners) {
        ++result.totalRunners;
        if (runner.isOnlineNow())
            ++result.onlineRunners;
        if (runner.isBusyNow())
            ++result.busyRunners;
    }
    return result;
}

bool isReading(const StatusBarInput &input)
{
    // Reading ends once the read count reaches the configured count; with both at 0 nothing is
    // being read.
    return input.readRepositoryCount < input.configuredRepositoryCount;
}

QString readingText(qint64 read, qint64 configured)
{
    return QStringLiteral("Reading repositories\u2026 ") + compactReadingText(read, configured);
}

QString reducedReadingText(qint64 read, qint64 configured)
{
    return QStringLiteral("Reading ") + compactReadingText(read, configured);
}

QString compactReadingText(qint64 read, qint64 configured)
{
    return number(read) + QLatin1Char('/') + number(configured);
}

QString healthText(qint64 healthy)
{
    return number(healthy) + QStringLiteral(" healthy");
}

QString attentionText(qint64 attention)
{
    // The singular form is used only for exactly 1, so 0 reads "0 need attention".
    return number(attention) + QLatin1String(attention == 1 ? " needs attention" : " need attention");
}

QString unknownText(qint64 unknown)
{
    return number(unknown) + QStringLiteral(" unknown");
}

QString gitText(qint64 gitAttention)
{
    return QStringLiteral("Git ") + number(gitAttention);
}

QString issuesText(qint64 issueAttention)
{
    return QStringLiteral("Issues ") + number(issueAttention);
}

QString issuesFetchingText()
{
    return QStringLiteral("Fetching issues\u2026");
}

QString compactIssuesFetchingText()
{
    return QStringLiteral("Issues \u2026");
}

QString compactIssuesFetchingNumberText()
{
    return QStringLiteral("\u2026");
}

QString issuesOffText()
{
    return QStringLiteral("Issues off");
}

QString compactIssuesOffNumberText()
{
    return QStringLiteral("off");
}

QString issuesPillText(const StatusBarInput &input, const StatusBarCounts &counts, StatusBarVariant variant)
{
    // A count not known, or never fetched, is never shown as a number.
    const bool compact = variant == StatusBarVariant::Compact;
    // Precedence: issues switched off win over a pending fetch, which wins over the count.
    if (!input.showIssues)
        return compact ? compactIssuesOffNumberText() : issuesOffText();
    if (counts.issueFetchPending > 0) {
        // Compact breaks out to share the return after the switch, which also covers any value
        // outside the three enumerators.
        switch (variant) {
        case StatusBarVariant::Full:
            return issuesFetchingText();
        case StatusBarVariant::Reduced:
            return compactIssuesFetchingText();
        case StatusBarVariant::Compact:
            break;
        }
        return compactIssuesFetchingNumberText();
    }
    // Compact shows the bare number, e.g. "3"; the other variants show "Issues 3".
    return compact ? number(counts.issueAttention) : issuesText(counts.issueAttention);
}

QString dependencyText(qint64 dependencyAttention, qint64 dependencySyncCount, qint64 dependencyUnknown)
{
    // Built piece by piece: attention 3, sync 2 and unknown 1 give "Deps 3 · Sync 2 · 1 unknown";
    // zero sync and zero unknown leave just "Deps 3".
    QString text = QStringLiteral("Deps ") + number(dependencyAttention);
    if (dependencySyncCount > 0)
        text += middleDot + QStringLiteral("Sync ") + number(dependencySyncCount);
    // A count of 0 beside states that are not known would read as all in order.
    if (dependencyUnknown > 0)
        text += middleDot + unknownText(dependencyUnknown);
    return text;
}

QString compactDependencyText(qint64 dependencyAttention, qint64 dependencySyncCount)
{
    return QStringLiteral("Deps ") + compactDependencyNumberText(dependencyAttention, dependencySyncCount);
}

QString compactDependencyNumberText(qint64 dependencyAttention, qint64 dependencySyncCount)
{
    QString text = number(dependencyAttention);
    if (dependencySyncCount > 0)
        text += QLatin1Char('/') + number(dependencySyncCount);
    return text;
}

QString runnerText(qint64 onlineRunners, qint64 totalRunners, qint64 busyRunners)
{
    QString text
        = QStringLiteral("Runners ") + number(onlineRunners) + QLatin1Char('/') + number(totalRunners);
    if (busyRunners > 0)
        text += middleDot + number(busyRunners) + QStringLiteral(" busy");
    return text;
}

std::optional<QString> shownRunnerText(const StatusBarInput &input, const StatusBarCounts &counts)
{
    // Hidden both when monitoring is off and when no runner is known, so "Runners 0/0" is never
    // produced.
    if (!input.showRunnerMonitoring || counts.totalRunners == 0)
        return std::nullopt;
    return runnerText(counts.onlineRunners, counts.totalRunners, counts.busyRunners);
}

QString checkingText(qint64 dependencyChecking, qint64 completed, qint64 total)
{
    // Example: checkingText(2, 0, 0) gives "Checking 2 · 0/1", because the total is floored at 1.
    return QStringLiteral("Checking ") + number(dependencyChecking) + middleDot + number(completed)
        + QLatin1Char('/') + number(std::max<qint64>(total, 1));
}

QString relativeAgeText(const QDateTime &time, const QDateTime &now)
{
    // Example: a time of 10:00:00 measured at 10:05:30 is 330 s old, which gives "5m ago".
    const qint64 age = std::max<qint64>(time.secsTo(now), 0);
    // The single-unit form always has a text, so the "now" stand-in is never needed.
    return singleUnitAge(age) + QStringLiteral(" ago");
}

QString lastScanText(const QDateTime &lastScan, const QDateTime &now)
{
    return QStringLiteral("Last scan: ") + relativeAgeText(lastScan, now);
}

QString issueRefreshText(const QDateTime &lastIssueRefresh, const QDateTime &now)
{
    return QStringLiteral("Issues ") + relativeAgeText(lastIssueRefresh, now);
}

std::optional<QDateTime> issueRefreshTime(const StatusBarInput &input)
{
    // With issues switched off, the refresh age is hidden even when a refresh time is known.
    return input.showIssues ? input.lastIssueRefresh : std::nullopt;
}

QString unreadableText(qint64 unreadable)
{
    return QString::number(unreadable)
        + QLatin1String(unreadable == 1 ? " configured repository could not be read"
                                        : " configured repositories could not be read");
}

QString watchLimitText()
{
    return QStringLiteral("Live refresh partial");
}

QString watchLimitExplanation(const std::optional<int> &systemLimit)
{
    // With no known limit, both the number and its trailing space are left out, so the sentence
    // reads without a double space.
    const QString limit = systemLimit ? QString::number(*systemLimit) + QLatin1Char(' ') : QString();
    return QLatin1String("Live refresh covers only part of the repositories: the system's limit of ") + limit
        + QLatin1String(
               "watched folders per user (fs.inotify.max_user_watches) is reached, so changes in the "
               "folders left out show at the next scan.\nTo raise it: sudo sysctl "
               "fs.inotify.max_user_watches=524288 (and the same setting in a file in /etc/sysctl.d/ "
               "to keep it), then restart Quorvane.");
}

QStringList summaryLines(const StatusBarInput &input, const StatusBarCounts &counts)
{
    QStringList lines;
    // The tray summary lists attention and unknown only when they are non-zero.
    if (isReading(input))
        lines.append(readingText(input.readRepositoryCount, input.configuredRepositoryCount));
    QStringList health { healthOrOffText(input, counts.healthy) };
    if (counts.attention >= 1)
        health.append(attentionText(counts.attention));
    if (counts.unknown >= 1)
        health.append(unknownText(counts.unknown));
    lines.append(health.join(middleDot));
    return lines;
}

QString tooltip(const StatusBarInput &input, const StatusBarCounts &counts)
{
    QStringList lines;
    if (isReading(input))
        lines.append(readingText(input.readRepositoryCount, input.configuredRepositoryCount));
    // Unlike summaryLines and the rows, attention is listed here even at 0.
    lines.append({ healthOrOffText(input, counts.healthy), attentionText(counts.attention) });
    if (counts.unknown >= 1)
        lines.append(unknownText(counts.unknown));
    // The Issues line always uses the full variant's text, so the tooltip is the same whichever
    // row is shown.
    lines.append({
        gitText(counts.gitAttention),
        issuesPillText(input, counts, StatusBarVariant::Full),
        dependencyText(counts.dependencyAttention, counts.dependencySyncCount, counts.dependencyUnknown),
    });
    if (input.dependencyScanInProgress)
        lines.append(checkingText(counts.dependencyChecking, input.dependencyScanCompletedCount,
                                  input.dependencyScanTotalCount));
    if (const std::optional<QString> runners = shownRunnerText(input, counts))
        lines.append(*runners);
    if (input.unreadableRepositoryCount >= 1)
        lines.append(unreadableText(input.unreadableRepositoryCount));
    if (input.fileWatchLimitReached)
        lines.append(watchLimitExplanation(input.systemFileWatchLimit));
    if (input.lastScan)
        lines.append(lastScanText(*input.lastScan, input.now));
    lines.append(input.versionLabel);
    return lines.join(QLatin1Char('\n'));
}

QString tooltip(const StatusBarInput &input)
{
    return tooltip(input, counts(input));
}

StatusBarRow row(const StatusBarInput &input, const StatusBarCounts &counts, StatusBarVariant variant)
{
    StatusBarRow result;
    result.variant = variant;
    const bool compact = variant == StatusBarVariant::Compact;
    result.spacing = compact ? compactRowSpacing : rowSpacing;

    // Until every repository has been read, the counts after it are of a partial picture.
    if (isReading(input)) {
        // The reading pill takes one of three forms by variant; for 23 of 300 these are "Reading
        // repositories… 23/300", "Reading 23/300" and "23/300".
        const qint64 read = input.readRepositoryCount;
        const qint64 configured = input.configuredRepositoryCount;
        result.healthGroup.append(
            readingPill(variant == StatusBarVariant::Full          ? readingText(read, configured)
                            : variant == StatusBarVariant::Reduced ? reducedReadingText(read, configured)
                                                                   : compactReadingText(read, configured)));
    }
    // Nothing passes for healthy where nothing was fetched: a neutral pill says so.
    if (isIssuesOffDomain(input))
        result.healthGroup.append(
            unknownPill(compact ? compactIssuesOffNumberText() : healthOrOffText(input, 0)));
    else
        result.healthGroup.append(healthPill(compact ? number(counts.healthy) : healthText(counts.healthy)));
    // Attention and unknown pills appear only when non-zero, while the health pill is always
    // present, even as "0 healthy".
    if (counts.attention >= 1)
        result.healthGroup.append(
            attentionPill(compact ? number(counts.attention) : attentionText(counts.attention)));
    if (counts.unknown >= 1)
        result.healthGroup.append(
            unknownPill(compact ? number(counts.unknown) : unknownText(counts.unknown)));

    QString dependencies;
    // Only the full variant's dependency text carries the unknown count; the reduced and compact
    // forms drop it.
    switch (variant) {
    case StatusBarVariant::Full:
        dependencies = dependencyText(counts.dependencyAttention, counts.dependencySyncCount,
                                      counts.dependencyUnknown);
        break;
    case StatusBarVariant::Reduced:
        dependencies = compactDependencyText(counts.dependencyAttention, counts.dependencySyncCount);
        break;
    case StatusBarVariant::Compact:
        dependencies = compactDependencyNumberText(counts.dependencyAttention, counts.dependencySyncCount);
        break;
    }
    // The domain group holds these three pills in this order in every variant; only their texts
    // shrink.
    result.domainGroup = {
        domainPill(QStringLiteral("arrow.triangle.branch"),
                   compact ? number(counts.gitAttention) : gitText(counts.gitAttention)),
        domainPill(QStringLiteral("exclamationmark.bubble"), issuesPillText(input, counts, variant)),
        domainPill(QStringLiteral("shippingbox"), dependencies),
    };
    // The compact row stops here, with no detail pills, last-scan text or version.
    if (compact)
        return result;

    // The reduced row keeps the watch-limit and checking pills, but leaves the issue-refresh and
    // runner pills, the last-scan text and the version to the full row. The watch-limit pill is
    // the only pill built with its own tooltip, which holds the explanation.
    const bool full = variant == StatusBarVariant::Full;
    // Said in every row with room for it: edits go unseen until the next scan otherwise.
    if (input.fileWatchLimitReached)
        result.detailPills.append({ QStringLiteral("exclamationmark.triangle"), watchLimitText(),
                                    StatusColor::Orange, false,
                                    watchLimitExplanation(input.systemFileWatchLimit) });
    if (input.dependencyScanInProgress)
        result.detailPills.append(
            { QStringLiteral("clock.arrow.circlepath"),
              checkingText(counts.dependencyChecking, input.dependencyScanCompletedCount,
                           input.dependencyScanTotalCount),
              StatusColor::Blue,
              false,
              {} });
    // Detail pills therefore come in the order: watch limit, checking, issue refresh, runners.
    if (full) {
        if (const std::optional<QDateTime> issueRefresh = issueRefreshTime(input))
            result.detailPills.append(domainPill(QStringLiteral("exclamationmark.bubble"),
                                                 issueRefreshText(*issueRefresh, input.now)));
        if (const std::optional<QString> runners = shownRunnerText(input, counts))
            result.detailPills.append(domainPill(QStringLiteral("server.rack"), *runners));
        if (input.lastScan)
            result.lastScanText = lastScanText(*input.lastScan, input.now);
        result.versionText = input.versionLabel;
    }
    return result;
}

StatusBarRow row(const StatusBarInput &input, StatusBarVariant variant)
{
    return row(input, counts(input), variant);
}

StatusBarContent content(const StatusBarInput &input)
{
    StatusBarContent result;
    // The counts are computed once and shared by the tooltip and all three rows, so no form can
    // disagree with another.
    result.counts = counts(input);
    result.tooltip = tooltip(input, result.counts);
    // Each row is stored at its enumerator's index, which is the index
    // StatusBarContent::row(variant) reads back.
    for (StatusBarVariant variant :
         { StatusBarVariant::Full, StatusBarVariant::Reduced, StatusBarVariant::Compact })
        result.rows[size_t(variant)] = row(input, result.counts, variant);
    return result;
}

StatusBarVariant chooseVariant(int fullWidth, int reducedWidth, int availableWidth)
{
    // Compact is the fallback whatever its width, so it is chosen even when it too overflows. For
    // example, widths 800 and 520 with 600 available give Reduced.
    if (fullWidth <= availableWidth)
        return StatusBarVariant::Full;
    if (reducedWidth <= availableWidth)
        return StatusBarVariant::Reduced;
    return StatusBarVariant::Compact;
}

} // namespace StatusBarModel
