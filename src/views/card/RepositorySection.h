#pragma once

#include "models/GitRepository.h"
#include "services/dependencies/DependencyInstallRegistry.h"
#include "views/card/ExpansionBinding.h"
#include "views/card/ExpansionStore.h"
#include "views/card/RepositoryCardActions.h"
#include "views/card/RepositoryCardHeaderModel.h"
#include "views/card/RepositoryCardOptions.h"
#include "views/card/RepositoryCardProgress.h"
#include "views/card/RepositoryGitDetailsView.h"
#include "views/card/RepositorySectionLayout.h"
#include "views/card/RevealAnimation.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <array>

class DependencySubsection;
class FastForwardFailureNote;
class FetchFailureNote;
class QLabel;
class QPropertyAnimation;
class QVBoxLayout;
class RepoRoundedChrome;
class RepositoryCardHeader;

// The card of one repository in the main view: a header row that sums the repository up
// (RepositoryCardHeader) and, while expanded and when there is something to show, a details
// panel with the subsections of the active domain.
//
// A card is identified by its repository's path. The list keeps one card per path and feeds it
// new values through the setters, which update the same child widgets in place. The card does
// no work of its own: its buttons call the actions it was given, and running work shows only
// through the progress it is told.
//
// Besides the caller's isExpanded, the card owns nine expansion values for its subsections.
// Five are seeded from the expansion store when the card is built (so a new main view's card
// starts where the user left it) and written back to it entry by entry when they are toggled;
// the others start as true, true, false and true every time.
class RepositorySection : public QWidget
{
    Q_OBJECT

public:
    // The card's subsection flags with their starting values: ShowBranches true, ShowWorktrees
    // true, ShowRemoteSection stored "remote", ShowTagsSection false, ShowStashesSection stored
    // "stashes", ShowIssuesSection stored "issues", ShowPullRequestsSection stored
    // "pullRequests", ShowDependenciesSection true. A stored flag missing from the store is false.
    enum class SectionFlag {
        ShowBranches,
        ShowWorktrees,
        ShowRemoteSection,
        ShowTagsSection,
        ShowStashesSection,
        ShowIssuesSection,
        ShowPullRequestsSection,
        ShowDependenciesSection,
    };
    Q_ENUM(SectionFlag)

    // The three places of the details panel, shown in this order when their domain is shown.
    enum class DetailSlot { GitDetails, IssuesOnly, Dependencies };
    Q_ENUM(DetailSlot)

    // The store name of a stored flag ("remote", "stashes", "issues", "pullRequests"); empty for
    // a flag that is not stored.
    static QString storedName(SectionFlag flag);

    // When the card builds the views of its details panel.
    enum class DetailsBuild {
        // At once.
        Immediate,
        // Only when materializeDetails() is called (or the user expands the card). Until then the
        // panel is stood in for by an empty area of the estimated height, and new inputs are
        // only stored.
        Deferred,
    };
    Q_ENUM(DetailsBuild)

    // `isExpanded` is the caller's value (list mode: its in-memory expansion entry for the path,
    // else whether the repository needs attention). Reads the store for the seeds.
    RepositorySection(const GitRepository &repository, bool isExpanded, const RepositoryCardOptions &options,
                      const RepositoryCardActions &actions,
                      const RepositorySectionExpansionStore &expansionStore,
                      const RepositorySectionLayout &layout, QWidget *parent = nullptr,
                      DetailsBuild detailsBuild = DetailsBuild::Immediate);

    // Inputs. Each setter updates the card in place.
    const GitRepository &repository() const { return m_repository; }
    QString path() const { return m_repository.path(); }
    // A snapshot of the same path keeps the card's own state; one of another path makes it a
    // card for that path, seeded afresh from the store.
    void setRepository(const GitRepository &repository);

    const RepositoryCardOptions &options() const { return m_options; }
    void setOptions(const RepositoryCardOptions &options);

    const RepositoryCardProgress &progress() const { return m_progress; }
    void setProgress(const RepositoryCardProgress &progress);

    const RepositoryCardActions &actions() const { return m_actions; }
    void setActions(const RepositoryCardActions &actions);

    const RepositorySectionLayout &sectionLayout() const { return m_layout; }
    void setSectionLayout(const RepositorySectionLayout &layout);

    const RepositorySectionExpansionStore &expansionStore() const { return m_store; }

    // The section fade is used when a header tap shows or hides the details; the row fade is
    // for the rows of the subsections. Ease-in-out over 0.18 s and 0.14 s unless changed.
    RevealAnimation sectionRevealAnimation() const { return m_sectionRevealAnimation; }
    RevealAnimation rowRevealAnimation() const { return m_rowRevealAnimation; }
    void setRevealAnimations(const RevealAnimation &section, const RevealAnimation &row);

    // The caller's expansion value. Without canCollapse the card is always expanded, whatever
    // this says.
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    // Derived values of the current inputs.
    RepositoryCardHeaderModel::RefreshScope refreshScope() const;
    QStringList headerSummaryParts() const;
    bool headerRefreshInProgress() const;
    bool headerHasRefreshAction() const;
    bool hasVisibleDetails() const;
    bool repoBlocksInstallUntilSynced() const;
    QString repoSyncStatusLabel() const;
    // Expanded (or not collapsible) and something worth showing.
    bool isDetailsPanelShown() const;

    // What the header's Refresh button does: the scope's present actions.
    void refreshFromHeader();

    // The card's own expansion values, for the subsections it hands them to.
    bool sectionFlag(SectionFlag flag) const;
    // Reads and writes the card's value; a stored flag's write also sets its one entry in the
    // store. The binding is safe to keep after the card is gone (reads false, writes nothing).
    ExpansionBinding sectionBinding(SectionFlag flag);
    // Which branch rows have their change lists open; a branch missing from the map is closed.
    const QHash<QString, bool> &branchChangesExpanded() const { return m_branchChangesExpanded; }
    bool isBranchChangesExpanded(const QString &branch) const
    {
        return m_branchChangesExpanded.value(branch, false);
    }
    // Sets one branch's entry and stores that entry only.
    void setBranchChangesExpanded(const QString &branch, bool expanded);
    void toggleBranchChangesExpanded(const QString &branch);

    // The details panel's contents. A slot shows while its domain is shown and it holds a view.
    // Takes ownership of `view` (null empties the slot) and deletes the view it replaces.
    void setDetailView(DetailSlot slot, QWidget *view);
    QWidget *detailView(DetailSlot slot) const;

    // Whether the detail views are still to be built.
    bool isDetailsDeferred() const { return m_detailsDeferred; }
    // Builds the detail views of a deferred card; returns false when they were built already.
    bool materializeDetails();
    // The height a deferred card reserves for its details panel while the panel is shown: an
    // estimate from the snapshot's row counts and the row metrics.
    int estimatedDetailsHeight() const;
    // The stand-in of a deferred card's panel.
    QWidget *detailsPlaceholder() const { return m_placeholder; }

    // The parts, for the list and for tests.
    RepositoryCardHeader *header() const { return m_header; }
    // Why the last fast-forward failed; hidden while it did not.
    FastForwardFailureNote *fastForwardFailureNote() const { return m_fastForwardFailure; }
    // Why the last fetch from the remote failed; hidden while it did not.
    FetchFailureNote *fetchFailureNote() const { return m_fetchFailure; }
    // Under the header while the last scan could not read the repository: why, in git's words.
    QLabel *readProblemLabel() const { return m_readProblemLabel; }
    QWidget *detailsPanel() const { return m_panel; }
    RepoRoundedChrome *detailsPanelChrome() const { return m_panelChrome; }
    // The view the card puts into its git details slot; null once replaced, and while deferred.
    RepositoryGitDetailsView *gitDetailsView() const;
    // The dependency subsection, while the domain shows dependencies.
    DependencySubsection *dependencySubsection() const;

    // Where the card's dependency installs live; the app's shared registry unless changed.
    DependencyInstallRegistry *dependencyInstallRegistry() const { return m_installRegistry; }
    void setDependencyInstallRegistry(DependencyInstallRegistry *registry);

Q_SIGNALS:
    // The user tapped the header of a collapsible card; `expanded` is the card's new value,
    // for the caller to remember.
    void expandedToggled(bool expanded);
    // One of the card's own expansion values changed.
    void sectionStateChanged();

private:
    void seedFromStore();
    void onHeaderTapped();
    void refreshHeader();
    // The snapshot less the changes whose rows are hidden for a discard: what the header counts,
    // so that it agrees with the rows shown.
    GitRepository shownRepository() const;
    void refreshReadProblem();
    void refreshPanel(bool animated);
    // Keeps the issues-only slot's issue section in step with the card's inputs.
    void syncIssuesView();
    // Keeps the dependency slot's subsection in step with the card's inputs.
    void syncDependencyView();
    void applyPanelInsets();
    void createGitDetailsView();
    void buildDetails();
    RepositoryGitDetailsView::IssueState gitDetailsIssueState() const;

    GitRepository m_repository;
    bool m_expanded;
    RepositoryCardOptions m_options;
    RepositoryCardProgress m_progress;
    RepositoryCardActions m_actions;
    RepositorySectionExpansionStore m_store;
    RepositorySectionLayout m_layout;
    RevealAnimation m_sectionRevealAnimation = RevealAnimation::easeInOut(180);
    RevealAnimation m_rowRevealAnimation = RevealAnimation::easeInOut(140);

    std::array<bool, 8> m_flags {};
    QHash<QString, bool> m_branchChangesExpanded;

    RepositoryCardHeader *m_header;
    FastForwardFailureNote *m_fastForwardFailure;
    FetchFailureNote *m_fetchFailure;
    QLabel *m_readProblemLabel;
    QWidget *m_panel;
    RepoRoundedChrome *m_panelChrome;
    QWidget *m_panelContent;
    QWidget *m_placeholder;
    bool m_detailsDeferred;
    std::array<QWidget *, 3> m_slotHosts {};
    QPointer<QPropertyAnimation> m_panelFade;
    QPointer<RepositoryGitDetailsView> m_gitDetails;
    QPointer<DependencyInstallRegistry> m_installRegistry;
};
