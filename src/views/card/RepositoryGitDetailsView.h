#pragma once

#include "models/GitRepository.h"
#include "views/card/CollapsibleSubsection.h"
#include "views/card/ExpansionBinding.h"
#include "views/card/ExpansionStore.h"
#include "views/card/GitBranchRow.h"
#include "views/card/GitRefreshAccessory.h"
#include "views/card/IssuesSection.h"
#include "views/card/RepositoryCardActions.h"
#include "views/card/RepositorySectionLayout.h"
#include "views/card/RevealAnimation.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class CopyToastPresenter;
class FileChangeList;
class GitReferenceRow;

class QVBoxLayout;

// The git half of an expanded repository card, top to bottom: the local branches with their
// changed files, the linked worktrees, the non-default remote branches, the tags, the stashes,
// the repository's issues and pull requests (when issues are shown), and one-line notes for a
// core.bare mismatch, an operation in progress and a detached HEAD. No branch is current while
// HEAD is detached, so the working tree's changed files are listed under the detached HEAD's note.
// Each subsection is left out when it has nothing to list. Every copy made from its rows goes
// through one copy toast at its bottom.
//
// The view holds no expansion state: the card's flags come in as bindings (which also store the
// remembered ones), and the branch lists' open state through two callbacks. A snapshot whose git
// state changed rebuilds the subsections; one that changed only issues, pull requests or
// dependencies leaves the git rows alone. The toast survives.
class RepositoryGitDetailsView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maxReferenceRows = 10;

    struct Bindings
    {
        ExpansionBinding showBranches;
        ExpansionBinding showWorktrees;
        ExpansionBinding showRemoteSection;
        ExpansionBinding showTagsSection;
        ExpansionBinding showStashesSection;
        // A branch's stored open state; none when the user never toggled it.
        std::function<std::optional<bool>(const QString &)> branchChangesExpanded;
        // Records one branch's new open state.
        std::function<void(const QString &, bool)> setBranchChangesExpanded;
        ExpansionBinding showIssuesSection;
        ExpansionBinding showPullRequestsSection;
        // Where the issue subsections remember their open state.
        RepositorySectionExpansionStore expansionStore;
    };

    // Value-initialised ({}) means no issues view.
    struct IssueState
    {
        bool showIssues;
        bool scanInProgress;
        bool reloadInProgress;

        friend bool operator==(const IssueState &, const IssueState &) = default;
    };

    RepositoryGitDetailsView(const GitRepository &repository, bool showRemotes, bool showTags,
                             const Bindings &bindings, const RepositorySectionLayout &layout,
                             const RepositoryCardActions &actions, bool gitReloadInProgress,
                             const IssueState &issues = {}, QWidget *parent = nullptr);

    const GitRepository &repository() const { return m_repository; }
    void setRepository(const GitRepository &repository);
    void setVisibility(bool showRemotes, bool showTags);
    void setGitReloadInProgress(bool inProgress);
    void setIssueState(const IssueState &issues);
    void setActions(const RepositoryCardActions &actions);
    void setSectionLayout(const RepositorySectionLayout &layout);
    void setRowRevealAnimation(const RevealAnimation &animation);

    // The worktree's branch, "detached @ " and its short hash (or "?"), or "worktree", then " · "
    // and its short path.
    static QString worktreeLabel(const GitWorktree &worktree);
    // What the worktree row adds after its label: "missing" for a worktree whose folder is gone
    // (git's "prunable"), else its operations in progress ("merging"); empty for neither.
    static QString worktreeState(const GitWorktree &worktree);

    // Puts `text` on the clipboard and shows `toastText` in the copy toast.
    void copyReferenceToClipboard(const QString &text, const QString &toastText);
    CopyToastPresenter *copyToastPresenter() const { return m_toast; }

    // The parts, for tests; null when absent.
    CollapsibleSubsection *branchesSection() const { return m_branches; }
    CollapsibleSubsection *worktreesSection() const { return m_worktrees; }
    CollapsibleSubsection *remoteSection() const { return m_remote; }
    CollapsibleSubsection *tagsSection() const { return m_tags; }
    CollapsibleSubsection *stashesSection() const { return m_stashes; }
    IssuesSection *issuesView() const { return m_issuesView; }
    QLabel *configurationNote() const { return m_configurationNote; }
    // "Merge in progress", "Rebase of topic in progress (2/5)", ...
    QLabel *operationNote() const { return m_operationNote; }
    QLabel *detachedNote() const { return m_detachedNote; }
    // The changed files under the detached HEAD's note; null when there is none.
    FileChangeList *detachedChanges() const { return m_detachedChanges; }
    // The subsections and notes present, in order.
    QList<QWidget *> pieces() const;
    QList<GitBranchRow *> branchRows() const;
    // The rows of an open worktree, remote, tag or stash subsection.
    static QList<GitReferenceRow *> referenceRows(const CollapsibleSubsection *section);
    // The "… and N more" line of an open subsection; null when there is none.
    static QLabel *overflowLabel(const CollapsibleSubsection *section);

    // The changes of the main working tree whose rows are hidden for a discard: the card's counts
    // leave them out until the next snapshot.
    QList<FileChange> hiddenChanges() const;

Q_SIGNALS:
    // hiddenChanges() may have changed.
    void hiddenChangesChanged();

private:
    void rebuild();
    void clearPieces();
    void syncIssuesView();
    CollapsibleSubsection *buildBranches();
    CollapsibleSubsection *buildWorktrees();
    CollapsibleSubsection *buildCappedList(const QString &title, const QString &icon,
                                           const std::optional<QString> &suffix, const QStringList &items,
                                           ExpansionBinding binding, bool withAccessory, bool iconSlot,
                                           bool elides, const QString &helpText, const QString &toastText);
    CollapsibleSubsection *buildStashes();
    QWidget *buildNote(const QString &icon, const QString &text, QPointer<QLabel> &label);
    QWidget *buildDetachedHead();
    std::function<void()> discardSucceededAction();
    GitRefreshAccessory *refreshAccessory();

    GitRepository m_repository;
    bool m_showRemotes;
    bool m_showTags;
    Bindings m_bindings;
    RepositorySectionLayout m_layout;
    RepositoryCardActions m_actions;
    bool m_gitReloadInProgress;
    IssueState m_issueState {};
    RevealAnimation m_rowAnimation = RevealAnimation::easeInOut(140);

    QVBoxLayout *m_stack;
    CopyToastPresenter *m_toast;
    QList<QPointer<GitRefreshAccessory>> m_accessories;
    QPointer<CollapsibleSubsection> m_branches;
    QPointer<CollapsibleSubsection> m_worktrees;
    QPointer<CollapsibleSubsection> m_remote;
    QPointer<CollapsibleSubsection> m_tags;
    QPointer<CollapsibleSubsection> m_stashes;
    QPointer<IssuesSection> m_issuesView;
    QPointer<QLabel> m_configurationNote;
    QPointer<QLabel> m_operationNote;
    QPointer<QLabel> m_detachedNote;
    QPointer<FileChangeList> m_detachedChanges;
};
