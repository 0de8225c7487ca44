#pragma once

#include "models/GitRepository.h"
#include "views/card/ExpansionBinding.h"
#include "views/card/ExpansionStore.h"
#include "views/card/GitHubItemRow.h"
#include "views/card/RepositorySectionLayout.h"

#include <QWidget>

#include <functional>

class ActivitySpinner;
class CollapsibleSubsection;
class RepositoryInlineActionIcon;

// The open GitHub issues and pull requests of one repository, as two collapsible subsections,
// "Issues" and "Pull Requests", one under the other. Each lists its items in the snapshot's
// order (nothing is sorted or filtered out, a dependency dashboard issue included), at most
// maxRows of them and then one "... and N more on GitHub" row; an empty list shows a loading
// row while an issue scan runs or before the first fetch answered, and an empty row otherwise;
// after a failed fetch of a list, rows with why and when that list was fetched come first (see
// failureText()). Without a GitHub origin both say so (noGitHubOriginText()) in place of any list. Both
// headers carry one reload control: a spinner while this repository's issues reload, else a button for
// onRefreshIssues.
//
// The expansion of each subsection is read from and written to the caller's binding; every
// toggle also stores the new value for the repository in the expansion store. It keeps no
// state of its own: the setters rebuild what they change.
class IssuesSection : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maxRows = 25;

    IssuesSection(const GitRepository &repository, bool issueScanInProgress, bool issueReloadInProgress,
                  ExpansionBinding showIssuesSection, ExpansionBinding showPullRequestsSection,
                  const RepositorySectionExpansionStore &expansionStore,
                  const RepositorySectionLayout &layout, std::function<void()> onRefreshIssues,
                  GitHubItemRow::CopyHandler onCopyRequested = {}, QWidget *parent = nullptr);

    const GitRepository &repository() const { return m_repository; }
    void setRepository(const GitRepository &repository);
    void setProgress(bool issueScanInProgress, bool issueReloadInProgress);
    void setSectionLayout(const RepositorySectionLayout &layout);
    void setOnRefreshIssues(std::function<void()> onRefreshIssues)
    {
        m_onRefreshIssues = std::move(onRefreshIssues);
    }
    void setOnCopyRequested(GitHubItemRow::CopyHandler onCopyRequested);

    bool issueScanInProgress() const { return m_issueScanInProgress; }
    bool issueReloadInProgress() const { return m_issueReloadInProgress; }

    // "... and <count - maxRows> more on GitHub".
    static QString overflowText(qsizetype count);
    // After a failed fetch of a list: "Could not fetch from GitHub: <reason>" opens it, "Last
    // fetched <time>" follows when it was fetched before, and its count says "as of <time>" (or is
    // unknown). A list that arrived is shown as current.
    static QString failureText(const GitHubIssueFetchFailure::List &failure);
    // The row and the header count of both lists when origin is not on GitHub.
    static QString noGitHubOriginText();
    static QString noGitHubOriginCountText();
    // The header count of an empty list that shows its loading row (before the first fetch, or
    // while an issue scan runs): "loading…", never a count the answer may contradict.
    static QString notYetFetchedCountText();
    static QString lastFetchedText(const QDateTime &time);
    // Local time, "yyyy-MM-dd HH:mm".
    static QString fetchTimeText(const QDateTime &time);

    CollapsibleSubsection *issuesSubsection() const { return m_issues; }
    CollapsibleSubsection *pullRequestsSubsection() const { return m_pullRequests; }
    // The reload control of a subsection's header: the button, or the spinner while reloading.
    RepositoryInlineActionIcon *reloadButton(const CollapsibleSubsection *subsection) const;
    ActivitySpinner *reloadSpinner(const CollapsibleSubsection *subsection) const;

private:
    struct Accessory
    {
        RepositoryInlineActionIcon *button = nullptr;
        ActivitySpinner *spinner = nullptr;
    };

    QWidget *makeAccessory(Accessory &accessory);
    ExpansionBinding storedBinding(ExpansionBinding binding, const QString &name) const;
    QWidget *buildIssues() const;
    QWidget *buildPullRequests() const;
    void refreshCounts();
    void rebuild();
    void refreshAccessories();

    GitRepository m_repository;
    bool m_issueScanInProgress;
    bool m_issueReloadInProgress;
    RepositorySectionExpansionStore m_store;
    RepositorySectionLayout m_layout;
    std::function<void()> m_onRefreshIssues;
    GitHubItemRow::CopyHandler m_onCopyRequested;
    Accessory m_issuesAccessory;
    Accessory m_pullRequestsAccessory;
    CollapsibleSubsection *m_issues;
    CollapsibleSubsection *m_pullRequests;
};
