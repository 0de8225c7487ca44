#pragma once

#include "models/GitHubRunnerStatus.h"
#include "models/GitRepository.h"
#include "models/StatusColor.h"
#include "views/main/MainViewModes.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// Everything the status bar shows, worked out from a plain input so that it can be checked
// without a scanner or a widget. The bar itself (StatusBar) only lays these values out.

// What the bar reads, all taken afresh on each evaluation.
struct StatusBarInput
{
    MainViewModes::DomainMode domainMode = MainViewModes::initialDomainMode;
    // Every monitored repository; the main view's filter and search do not narrow the counts.
    QList<GitRepository> repositories;
    bool showIssues = true;
    bool showRunnerMonitoring = true;
    bool dependencyScanInProgress = false;
    int dependencyScanCompletedCount = 0;
    int dependencyScanTotalCount = 0;
    std::optional<QDateTime> lastIssueRefresh;
    std::optional<QDateTime> lastScan;
    QList<GitHubRunnerStatus> runners;
    // Configured repositories whose last scan gave no snapshot.
    qint64 unreadableRepositoryCount = 0;
    // Configured repositories, and how many of them have been read once. Until all have, the
    // repositories above are a partial picture.
    qint64 readRepositoryCount = 0;
    qint64 configuredRepositoryCount = 0;
    // Whether the system's watch limit kept directories from live watch, and that limit when known.
    bool fileWatchLimitReached = false;
    std::optional<int> systemFileWatchLimit;
    QString versionLabel;
    // The moment the relative ages are measured from.
    QDateTime now;
};

struct StatusBarCounts
{
    // Repositories not needing attention in the current domain, and those needing it. In the
    // issues domain with issues switched off nothing is healthy and only a read problem needs it.
    qint64 healthy = 0;
    qint64 attention = 0;
    // Repositories that need no attention in the current domain only because part of their state
    // could not be found out (a dependency state that is unknown): neither healthy nor counted
    // as needing attention.
    qint64 unknown = 0;
    // The three aspects, whatever the domain. Issues count every issue, the dependency
    // dashboard included, and a failed issue fetch; dependencies do not count a check still in
    // progress.
    qint64 gitAttention = 0;
    qint64 issueAttention = 0;
    // Repositories whose issue lists are awaited: the issue count is not known yet, and where
    // issues count they are neither healthy nor in need of attention.
    qint64 issueFetchPending = 0;
    qint64 dependencyAttention = 0;
    qint64 dependencySyncCount = 0;
    // Repositories whose dependency status is still "checking", and those whose status is unknown.
    qint64 dependencyChecking = 0;
    qint64 dependencyUnknown = 0;
    qint64 totalRunners = 0;
    qint64 onlineRunners = 0;
    // Busy whether online or not.
    qint64 busyRunners = 0;

    friend bool operator==(const StatusBarCounts &, const StatusBarCounts &) = default;
};

// Tried in this order; the first whose ideal width fits is shown, else the compact one.
enum class StatusBarVariant { Full, Reduced, Compact };

// One pill: a symbol, its text and the symbol's colour. Prominent pills (health and attention)
// are larger and sit on a tinted capsule.
struct StatusPill
{
    QString icon;
    QString text;
    StatusColor color = StatusColor::Secondary;
    bool prominent = false;
    QString toolTip = {};

    friend bool operator==(const StatusPill &, const StatusPill &) = default;
};

// One variant's row, in order: the health group, a divider, the domain group, the detail pills,
// a flexible space, then the trailing texts.
struct StatusBarRow
{
    StatusBarVariant variant = StatusBarVariant::Full;
    // Between the row's pieces: 10 for the full and reduced rows, 6 for the compact one.
    int spacing = 10;
    // The reading progress while some configured repository has not been read yet, health, then
    // attention and unknown when they are 1 or more.
    QList<StatusPill> healthGroup;
    // Git, Issues, Deps.
    QList<StatusPill> domainGroup;
    // Checking, issue refresh, runners (each only when present and allowed in the variant).
    QList<StatusPill> detailPills;
    std::optional<QString> lastScanText;
    std::optional<QString> versionText;

    friend bool operator==(const StatusBarRow &, const StatusBarRow &) = default;
};

// The whole bar for one input: the counts, the tooltip (the same for every variant) and the
// three rows in trial order.
struct StatusBarContent
{
    StatusBarCounts counts;
    QString tooltip;
    std::array<StatusBarRow, 3> rows;

    const StatusBarRow &row(StatusBarVariant variant) const { return rows[size_t(variant)]; }
};

namespace StatusBarModel {

// Spacings of the rows and of the two pill groups, in pixels.
inline constexpr int rowSpacing = 10;
inline constexpr int compactRowSpacing = 6;
inline constexpr int groupSpacing = 6;

StatusBarCounts counts(const StatusBarInput &input);

// Whether some configured repository has not been read yet.
bool isReading(const StatusBarInput &input);
// "Reading repositories… 23/300", the reduced "Reading 23/300" and the compact "23/300".
QString readingText(qint64 read, qint64 configured);
QString reducedReadingText(qint64 read, qint64 configured);
QString compactReadingText(qint64 read, qint64 configured);

// "5 healthy", "2 need attention" ("1 needs attention"), "3 unknown", "Git 1", "Issues 3".
QString healthText(qint64 healthy);
QString attentionText(qint64 attention);
QString unknownText(qint64 unknown);
QString gitText(qint64 gitAttention);
QString issuesText(qint64 issueAttention);
// While issue lists are awaited: "Fetching issues…", "Issues …", and the compact "…".
QString issuesFetchingText();
QString compactIssuesFetchingText();
QString compactIssuesFetchingNumberText();
// While issues are switched off: "Issues off", and the compact "off".
QString issuesOffText();
QString compactIssuesOffNumberText();
// The Issues pill of a variant: off while issues are switched off, the fetching text while
// lists are awaited, else the count.
QString issuesPillText(const StatusBarInput &input, const StatusBarCounts &counts, StatusBarVariant variant);
// "Deps 3", or "Deps 3 · Sync 2" when some repository needs a sync, followed by " · 2 unknown"
// when the dependency state of some repository is unknown.
QString dependencyText(qint64 dependencyAttention, qint64 dependencySyncCount, qint64 dependencyUnknown = 0);
// "Deps 3", or "Deps 3/2".
QString compactDependencyText(qint64 dependencyAttention, qint64 dependencySyncCount);
// The compact row's number: "3", or "3/2".
QString compactDependencyNumberText(qint64 dependencyAttention, qint64 dependencySyncCount);
// "Runners 2/3", or "Runners 2/3 · 1 busy".
QString runnerText(qint64 onlineRunners, qint64 totalRunners, qint64 busyRunners);
// The runner text when runner monitoring is on and there is a runner; otherwise none.
std::optional<QString> shownRunnerText(const StatusBarInput &input, const StatusBarCounts &counts);
// "Live refresh partial", and what it means and how to mend it.
QString watchLimitText();
QString watchLimitExplanation(const std::optional<int> &systemLimit);
// "Checking 2 · 5/9"; a planned total of 0 shows as 1.
QString checkingText(qint64 dependencyChecking, qint64 completed, qint64 total);

// The age of `time` at `now` in its largest whole unit, abbreviated ("0s", "40s", "5m", "2h",
// "3d"), followed by " ago". A time later than now counts as 0s.
QString relativeAgeText(const QDateTime &time, const QDateTime &now);
// "Last scan: 5m ago".
QString lastScanText(const QDateTime &lastScan, const QDateTime &now);
// "Issues 12m ago".
QString issueRefreshText(const QDateTime &lastIssueRefresh, const QDateTime &now);
// The last issue refresh while issues are shown; none otherwise.
std::optional<QDateTime> issueRefreshTime(const StatusBarInput &input);

// "1 configured repository could not be read", "3 configured repositories could not be read".
QString unreadableText(qint64 unreadable);
// The state of the repositories in short, for the tray: the reading progress while reading goes
// on, then "5 healthy", with " · 2 need attention" and " · 3 unknown" when there are any.
QStringList summaryLines(const StatusBarInput &input, const StatusBarCounts &counts);
// The lines reading (while reading goes on), health, attention, unknown (when any), Git, Issues (the
// full row's Issues pill), Deps (never the compact form), checking (while a check runs), runners (when
// shown), unreadable repositories (when any), last scan (when there was one) and the version label, joined by
// line feeds. The issue-refresh time is not part of it.
QString tooltip(const StatusBarInput &input, const StatusBarCounts &counts);
QString tooltip(const StatusBarInput &input);

StatusBarRow row(const StatusBarInput &input, const StatusBarCounts &counts, StatusBarVariant variant);
StatusBarRow row(const StatusBarInput &input, StatusBarVariant variant);

StatusBarContent content(const StatusBarInput &input);

// Full when its ideal width fits, else reduced when its width fits, else compact.
StatusBarVariant chooseVariant(int fullWidth, int reducedWidth, int availableWidth);

} // namespace StatusBarModel
