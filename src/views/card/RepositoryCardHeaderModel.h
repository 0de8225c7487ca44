#pragma once

#include "models/DependencyEnums.h"
#include "models/StatusColor.h"
#include "views/card/RepositoryCardActions.h"
#include "views/card/RepositoryCardOptions.h"
#include "views/card/RepositoryCardProgress.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class GitRepository;
class GitSyncStatus;

// What a repository card's header shows and does, as plain functions of the card's inputs.
// The widgets only draw what these return.
namespace RepositoryCardHeaderModel {

// The part of the repository that the header's refresh action, spinner and tooltip work on.
enum class RefreshScope { All, Git, Issues, Dependencies };

// From the domain flags, first rule that holds: all when git and dependencies are shown
// without the issues-only view; git when git is shown; issues when issues-only without
// dependencies; dependencies when dependencies without issues-only; git otherwise.
RefreshScope refreshScope(const RepositoryCardOptions &options);

// Tooltip of the Refresh button and of the spinner.
QString refreshTooltip(RefreshScope scope);
// The tooltip of the Sync button.
QString syncTooltip();

// The spinner replaces the header buttons while this holds.
bool headerRefreshInProgress(RefreshScope scope, const RepositoryCardProgress &progress);
// The Refresh button is shown only when the scope has an action to call.
bool headerHasRefreshAction(RefreshScope scope, const RepositoryCardActions &actions);
// Calls the scope's present actions; all: git, then issues, then dependencies, without waiting.
void refreshFromHeader(RefreshScope scope, const RepositoryCardActions &actions);

// Short phrases of the header, in order: with git shown, the repository's summary parts except
// the upstream phrases ("ahead …", "behind …", "diverged …", which the Sync badge shows);
// with issues-only, "N issues" and "N PRs" for non-zero counts (always plural); with
// dependencies shown, the dependency summary's inline phrase when there is one.
QStringList headerSummaryParts(const GitRepository &repository, const RepositoryCardOptions &options);
// The parts joined by " · " (blank, middle dot, blank); empty for no parts.
QString summaryText(const QStringList &parts);

// Whether the details panel has anything worth showing. With git shown: a local branch, a
// visible worktree, a visible remote branch (when shown), a tag (when shown), a stash, a
// detached HEAD, an operation in progress or the issue subsections. Otherwise, and when none of
// those holds: true for issues-only, else whether dependencies are shown. Uncommitted changes
// alone do not count. A placeholder has none.
bool hasVisibleDetails(const GitRepository &repository, const RepositoryCardOptions &options);

// The Sync button: behind its upstream, no configuration issue, no read problem, no uncommitted
// changes (untracked files included), HEAD attached, no operation in progress, a sync action
// present, and no refresh of the scope running.
bool showsSyncButton(const GitRepository &repository, bool hasSyncAction, bool refreshInProgress);

// A title-and-value badge of the header.
struct Badge
{
    QString title;
    QString value;
    StatusColor color = StatusColor::Secondary;

    friend bool operator==(const Badge &, const Badge &) = default;
};

// "Git": Unreadable (red), Config (orange), the first operation in progress ("Merging",
// "Rebasing", red), Detached (red), Dirty (red), Clean (green) or Attention (orange), first that
// holds.
Badge gitBadge(const GitRepository &repository);
// "Sync", only for ahead (orange), behind and diverged (yellow); the value is the sync
// status's badge value.
std::optional<Badge> syncBadge(const GitSyncStatus &syncStatus);
// "Deps" by the dependency status.
Badge depsBadge(DependencyHealth status);
// The badges the header shows, in order: Git (git shown), Sync (ahead, behind, diverged; "Fetch
// failed" in orange whatever the sync status while the last fetch failed), Deps (dependencies
// shown, not for a placeholder).
QList<Badge> headerBadges(const GitRepository &repository, const RepositoryCardOptions &options);

// The card's line for a repository whose last scan could not read it: "Could not be read: " and
// the problem's description, noting for a kept snapshot that the rest is what was last read;
// none without a problem. Holds git's words: plain text only.
std::optional<QString> readProblemText(const GitRepository &repository);
// The line's tooltip: the path and all that git said.
std::optional<QString> readProblemToolTip(const GitRepository &repository);

// For the dependency subsection: installs wait for a sync while behind or diverged.
bool repoBlocksInstallUntilSynced(const GitSyncStatus &syncStatus);
// "Up to date", "Ahead", "Behind", "Diverged", "No upstream", "Upstream gone" or "Sync unknown";
// no counts.
QString repoSyncStatusLabel(const GitSyncStatus &syncStatus);

// Everything the header row draws, for one set of card inputs. The status icon and colour are the
// repository's, except that the green check gives way: in the issues and combined domains a failed
// issue fetch turns it into an orange triangle; in the dependencies and combined domains so does
// a dependency state that needs attention (sync needed, constraints, updates, error), while an
// unknown one shows the grey question mark and a first check still running the blue clock.
struct HeaderContent
{
    bool showsChevron = false;
    // "chevron.down" while expanded, "chevron.right" while collapsed.
    QString chevronSymbol;
    QString statusIcon;
    StatusColor statusColor = StatusColor::Secondary;
    QString name;
    QStringList summaryParts;
    bool showsSpinner = false;
    bool showsSyncButton = false;
    bool showsRefreshButton = false;
    QString refreshTooltip;
    QList<Badge> badges;

    friend bool operator==(const HeaderContent &, const HeaderContent &) = default;
};

HeaderContent headerContent(const GitRepository &repository, const RepositoryCardOptions &options,
                            const RepositoryCardProgress &progress, const RepositoryCardActions &actions,
                            bool isExpanded);

} // namespace RepositoryCardHeaderModel
