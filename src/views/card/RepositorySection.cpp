/*
 * A repository card that stacks a header, fast-forward and fetch failure notes, a plain-text read
 * problem, and a details panel with three slot hosts (git details, issues only, dependencies)
 * inside rounded chrome. Open states live in m_flags and m_branchChangesExpanded, seeded per
 * repository path from the expansion store and written back through bindings given to the child
 * views. Each setter pushes its new state into the header and into whichever detail views exist,
 * then refreshPanel works out which hosts, panel or placeholder are visible. With a deferred build
 * the detail views are created only by materializeDetails or by tapping the header open; until
 * then the sync methods return early and a placeholder of estimated height holds the panel's
 * place.
 */
#include "views/card/RepositorySection.h"

#include "models/GitReferenceVisibility.h"
#include "services/dependencies/DependencyInstallRegistry.h"
#include "views/card/DependencySubsection.h"
#include "views/card/FastForwardFailureNote.h"
#include "views/card/FetchFailureNote.h"
#include "views/card/GitBranchRow.h"
#include "views/card/IssuesSection.h"
#include "views/card/RepositoryCardHeader.h"
#include "views/card/RepositoryGitDetailsView.h"
#include "views/common/CardFont.h"
#include "views/common/FocusKeeper.h"
#include "views/common/OutsideText.h"
#include "views/common/QuorvaneAppearance.h"
#include "views/common/RepoRoundedChrome.h"
#include "views/common/StatusColors.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// Indexes m_flags by the flag's underlying integer value.
constexpr int flagIndex(RepositorySection::SectionFlag flag)
{
    return int(flag);
}

constexpr int slotIndex(RepositorySection::DetailSlot slot)
{
    return int(slot);
}

// Whether the options show the kind of content a slot holds; the Dependencies case breaks out to
// the final return, which reads showDependencyDetails.
bool slotDomainShown(RepositorySection::DetailSlot slot, const RepositoryCardOptions &options)
{
    switch (slot) {
    case RepositorySection::DetailSlot::GitDetails:
        return options.showGitDetails;
    case RepositorySection::DetailSlot::IssuesOnly:
        return options.showIssuesOnly;
    case RepositorySection::DetailSlot::Dependencies:
        break;
    }
    return options.showDependencyDetails;
}

// Heights of one row and one subsection title, and the space between subsections, for the
// stand-in of a panel whose views are not built yet. A close guess keeps the list's scroll
// range about right; the list corrects the position when the real panel differs.
constexpr int kEstimatedTitleHeight = 24;
constexpr int kEstimatedPieceSpacing = 6;

// One estimated row is the action control's height plus 4, so a control height of 22 gives 26.
int estimatedRowHeight(const RepositorySectionLayout &layout)
{
    return int(layout.actionControlHeight) + 4;
}

} // namespace

// Only the remote, stashes, issues and pull-request flags have a stored name; the other four
// return an empty string, which sectionBinding's setter takes as "do not persist".
QString RepositorySection::storedName(SectionFlag flag)
{
    switch (flag) {
    case SectionFlag::ShowRemoteSection:
        return RepositorySectionExpansionStore::remoteSubsection;
    case SectionFlag::ShowStashesSection:
        return RepositorySectionExpansionStore::stashesSubsection;
    case SectionFlag::ShowIssuesSection:
        return RepositorySectionExpansionStore::issuesSubsection;
    case SectionFlag::ShowPullRequestsSection:
        return RepositorySectionExpansionStore::pullRequestsSubsection;
    case SectionFlag::ShowBranches:
    case SectionFlag::ShowWorktrees:
    case SectionFlag::ShowTagsSection:
    case SectionFlag::ShowDependenciesSection:
        break;
    }
    return {};
}

RepositorySection::RepositorySection(const GitRepository &repository, bool isExpanded,
                                     const RepositoryCardOptions &options,
                                     const RepositoryCardActions &actions,
                                     const RepositorySectionExpansionStore &expansionStore,
                                     const RepositorySectionLayout &layout, QWidget *parent,
                                     DetailsBuild detailsBuild)
    : QWidget(parent)
    , m_repository(repository)
    , m_expanded(isExpanded)
    , m_options(options)
    , m_actions(actions)
    , m_store(expansionStore)
    , m_layout(layout)
    , m_detailsDeferred(detailsBuild == DetailsBuild::Deferred)
    , m_installRegistry(DependencyInstallRegistry::shared())
{
    // Flags must be seeded before any detail view is built, because the bindings read them while
    // the view constructs its subsections.
    seedFromStore();

    // Built from m_repository rather than shownRepository: no git details view exists yet to hide
    // changes.
    m_header = new RepositoryCardHeader(
        RepositoryCardHeaderModel::headerContent(m_repository, m_options, m_progress, m_actions, m_expanded),
        this);
    m_fastForwardFailure = new FastForwardFailureNote(this);
    m_fetchFailure = new FetchFailureNote(this);

    // Git's own words: plain text only.
    m_readProblemLabel = new QLabel(this);
    m_readProblemLabel->setTextFormat(Qt::PlainText);
    m_readProblemLabel->setWordWrap(true);
    m_readProblemLabel->setFont(CardFont::system(11, QFont::Normal));
    QPalette problemPalette = m_readProblemLabel->palette();
    problemPalette.setColor(QPalette::WindowText, StatusColors::color(StatusColor::Red));
    m_readProblemLabel->setPalette(problemPalette);
    // An ignored horizontal policy lets a long message wrap within the card's width instead of
    // widening it.
    m_readProblemLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_readProblemLabel->hide();

    m_panel = new QWidget(this);
    // Built without a parent and handed to repoPanelChrome below, whose result is the panel's only
    // child widget.
    m_panelContent = new QWidget;
    auto *slots = new QVBoxLayout(m_panelContent);
    slots->setSpacing(8);
    // One host per DetailSlot, in slot order so that slotIndex finds each one; each starts hidden
    // until refreshPanel sees a view in it and its options domain shown.
    for (QWidget *&host : m_slotHosts) {
        host = new QWidget(m_panelContent);
        auto *hostLayout = new QVBoxLayout(host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        hostLayout->setSpacing(0);
        host->hide();
        slots->addWidget(host);
    }
    m_panelChrome = repoPanelChrome(m_panelContent, 10);
    auto *panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setSpacing(0);
    panelLayout->addWidget(m_panelChrome);

    // Stands in for a deferred panel at estimatedDetailsHeight, so the list's scroll range counts
    // the details before they exist.
    m_placeholder = new QWidget(this);
    m_placeholder->hide();

    auto *card = new QVBoxLayout(this);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(0);
    card->addWidget(m_header);
    card->addWidget(m_fastForwardFailure);
    card->addWidget(m_fetchFailure);
    card->addWidget(m_readProblemLabel);
    card->addWidget(m_panel);
    card->addWidget(m_placeholder);

    // A tap toggles expansion only on collapsible cards; refresh goes through the model with the
    // card's refresh scope.
    connect(m_header, &RepositoryCardHeader::tapped, this, &RepositorySection::onHeaderTapped);
    connect(m_header, &RepositoryCardHeader::refreshClicked, this, &RepositorySection::refreshFromHeader);
    connect(m_header, &RepositoryCardHeader::syncClicked, this, [this] {
        // A copy: the action may lead to this card being replaced.
        const RepositoryCardActions::Action sync = m_actions.onSyncRepo;
        if (sync)
            sync();
    });

    // Insets come first: estimatedDetailsHeight, reached through refreshPanel below, reads the
    // margins this sets.
    applyPanelInsets();
    refreshReadProblem();
    // No fetch failure passes an empty reason.
    m_fetchFailure->setReason(m_repository.fetchFailure().value_or(QString()));
    // A deferred card builds its views later, in materializeDetails.
    if (!m_detailsDeferred)
        buildDetails();
    // Chooses panel or placeholder at once, with no fade, since the card is only being created.
    refreshPanel(false);
}

// Adds a title height per present piece, spacing between pieces, and a row height per open row,
// plus both panels' vertical margins. Example, collapsible card with only three open branches, the
// current one with two changed files and no stored state: pieces 1, rows 3 + 2 = 5; margins 2 + 6
// + 8 + 8 = 24; with a control height of 22 the result is 24 + 24 + 0 + 5 × 26 = 178.
int RepositorySection::estimatedDetailsHeight() const
{
    const int row = estimatedRowHeight(m_layout);
    int pieces = 0;
    int rows = 0;
    // An empty subsection counts nothing, matching the view leaving it out; a closed one counts
    // its title only.
    const auto subsection = [&](qsizetype count, bool open) {
        if (count <= 0)
            return;
        ++pieces;
        if (open)
            rows += int(count);
    };
    // More than maxReferenceRows counts the ten rows plus the "… and N more" line: 25 tags count
    // as 11, 7 tags as 7.
    const auto capped = [](qsizetype count) {
        return count > RepositoryGitDetailsView::maxReferenceRows
            ? RepositoryGitDetailsView::maxReferenceRows + 1
            : count;
    };
    // Both lists always count as pieces; an open list with nothing in it still counts one row.
    const auto issueLists = [&](bool issuesOpen, bool pullRequestsOpen) {
        pieces += 2;
        rows += issuesOpen ? int(std::max<qsizetype>(m_repository.issues().size(), 1)) : 0;
        rows += pullRequestsOpen ? int(std::max<qsizetype>(m_repository.pullRequests().size(), 1)) : 0;
        // A failed fetch adds its reason and time rows to each open list.
        if (m_repository.issueFetchFailure())
            rows += 2 * (int(issuesOpen) + int(pullRequestsOpen));
    };
    if (m_options.showGitDetails) {
        const bool branchesOpen = sectionFlag(SectionFlag::ShowBranches);
        subsection(m_repository.branches().size(), branchesOpen);
        if (branchesOpen && !m_repository.branches().isEmpty()) {
            for (const GitBranch &branch : m_repository.branches()) {
                // A branch never toggled counts as open, so its changes are counted; unlike the
                // detached case, these rows are not capped.
                if (branch.isCurrent() && m_branchChangesExpanded.value(branch.name(), true))
                    rows += int(m_repository.uncommittedChanges().size());
            }
        }
        subsection(GitReferenceVisibility::visibleWorktrees(m_repository.worktrees()).size(),
                   sectionFlag(SectionFlag::ShowWorktrees));
        if (m_options.showRemotes) {
            subsection(
                capped(GitReferenceVisibility::visibleRemoteBranches(m_repository.remoteBranches()).size()),
                sectionFlag(SectionFlag::ShowRemoteSection));
        }
        if (m_options.showTags)
            subsection(capped(m_repository.tags().size()), sectionFlag(SectionFlag::ShowTagsSection));
        // Takes the larger of the stash count and the listed stashes, so either source alone makes
        // the subsection present.
        subsection(std::max<qsizetype>(m_repository.stashCount(), m_repository.stashes().size()),
                   sectionFlag(SectionFlag::ShowStashesSection));
        if (m_options.showIssues)
            issueLists(sectionFlag(SectionFlag::ShowIssuesSection),
                       sectionFlag(SectionFlag::ShowPullRequestsSection));
        // The configuration note and the detached-HEAD note each add one piece.
        pieces += (m_repository.gitConfigurationIssue() ? 1 : 0) + (m_repository.isDetachedHead() ? 1 : 0);
        const bool anyCurrent = std::any_of(m_repository.branches().cbegin(), m_repository.branches().cend(),
                                            [](const GitBranch &branch) { return branch.isCurrent(); });
        // Changes under the detached note count only when no branch is current, capped at
        // GitBranchRow::maxFileRows.
        if (m_repository.isDetachedHead() && !anyCurrent)
            rows += int(
                std::min<qsizetype>(m_repository.uncommittedChanges().size(), GitBranchRow::maxFileRows));
    }
    // Issues-only mode counts both lists open, matching the constant-true bindings syncIssuesView
    // gives that view.
    if (m_options.showIssuesOnly)
        issueLists(true, true);
    if (m_options.showDependencyDetails)
        ++pieces;
    const QMargins outer = m_panel->layout()->contentsMargins();
    const QMargins inner = m_panelContent->layout()->contentsMargins();
    // Spacing goes between pieces only, so none is added for zero or one piece.
    return outer.top() + outer.bottom() + inner.top() + inner.bottom() + pieces * kEstimatedTitleHeight
        + std::max(pieces - 1, 0) * kEstimatedPieceSpacing + rows * row;
}

// Each step fills its own slot; the two sync calls also remove their view when the options no
// longer ask for it.
void RepositorySection::buildDetails()
{
    createGitDetailsView();
    syncIssuesView();
    syncDependencyView();
}

// Returns whether this call built the views. The flag is cleared before buildDetails because both
// sync methods return early while it is set.
bool RepositorySection::materializeDetails()
{
    if (!m_detailsDeferred)
        return false;
    m_detailsDeferred = false;
    // The views join a hidden panel, so that building them lays nothing out twice.
    m_panel->hide();
    buildDetails();
    // The panel is hidden and should show, so refreshPanel shows it and hides the placeholder in
    // one pass without a fade.
    refreshPanel(false);
    return true;
}

void RepositorySection::createGitDetailsView()
{
    // The bindings hold a QPointer, so one called after the card is gone reads false or nullopt
    // and writes nothing.
    const QPointer<RepositorySection> card(this);
    RepositoryGitDetailsView::Bindings bindings;
    bindings.showBranches = sectionBinding(SectionFlag::ShowBranches);
    bindings.showWorktrees = sectionBinding(SectionFlag::ShowWorktrees);
    bindings.showRemoteSection = sectionBinding(SectionFlag::ShowRemoteSection);
    bindings.showTagsSection = sectionBinding(SectionFlag::ShowTagsSection);
    bindings.showStashesSection = sectionBinding(SectionFlag::ShowStashesSection);
    // Nullopt for a branch the user never toggled leaves the choice of default to the view.
    bindings.branchChangesExpanded = [card](const QString &branch) -> std::optional<bool> {
        if (!card)
            return std::nullopt;
        const auto it = card->m_branchChangesExpanded.constFind(branch);
        if (it == card->m_branchChangesExpanded.cend())
            return std::nullopt;
        return *it;
    };
    bindings.setBranchChangesExpanded = [card](const QString &branch, bool expanded) {
        if (card)
            card->setBranchChangesExpanded(branch, expanded);
    };
    // The issues view stores these two itself; the card only keeps the flags.
    for (auto [binding, flag] :
         { std::pair { &bindings.showIssuesSection, SectionFlag::ShowIssuesSection },
           std::pair { &bindings.showPullRequestsSection, SectionFlag::ShowPullRequestsSection } }) {
        *binding = { [card, flag] { return card ? card->sectionFlag(flag) : false; },
                     [card, flag](bool value) {
                         // Unlike sectionBinding's setter, this writes no store entry and emits no
                         // sectionStateChanged.
                         if (card)
                             card->m_flags[flagIndex(flag)] = value;
                     } };
    }
    bindings.expansionStore = m_store;
    auto *view = new RepositoryGitDetailsView(m_repository, m_options.showRemotes, m_options.showTags,
                                              bindings, m_layout, m_actions, m_progress.gitReloadInProgress,
                                              gitDetailsIssueState());
    // The view's constructor takes no animation, so the stored row animation is applied right
    // after.
    view->setRowRevealAnimation(m_rowRevealAnimation);
    // refreshHeader reads the view's hidden changes through shownRepository, so the header's
    // counts drop files hidden for a discard.
    connect(view, &RepositoryGitDetailsView::hiddenChangesChanged, this, &RepositorySection::refreshHeader);
    m_gitDetails = view;
    // setDetailView deletes any widget already in the slot before adding this one.
    setDetailView(DetailSlot::GitDetails, view);
}

RepositoryGitDetailsView::IssueState RepositorySection::gitDetailsIssueState() const
{
    // Rebuilt from options and progress each time either changes, then pushed into the view.
    return { m_options.showIssues, m_progress.issueScanInProgress, m_progress.issueReloadInProgress };
}

RepositoryGitDetailsView *RepositorySection::gitDetailsView() const
{
    return m_gitDetails;
}

// Branches, worktrees and dependencies always start open and tags closed, since none of these is
// stored; the four stored flags default to closed. The branch map is replaced whole. Runs at
// construction and whenever the path changes.
void RepositorySection::seedFromStore()
{
    m_flags[flagIndex(SectionFlag::ShowBranches)] = true;
    m_flags[flagIndex(SectionFlag::ShowWorktrees)] = true;
    m_flags[flagIndex(SectionFlag::ShowTagsSection)] = false;
    m_flags[flagIndex(SectionFlag::ShowDependenciesSection)] = true;
    m_branchChangesExpanded = m_store.branchChangesExpanded(path());
    const RepositorySectionExpansionStore::InnerMap subsections = m_store.subsectionsExpanded(path());
    for (SectionFlag flag : { SectionFlag::ShowRemoteSection, SectionFlag::ShowStashesSection,
                              SectionFlag::ShowIssuesSection, SectionFlag::ShowPullRequestsSection })
        m_flags[flagIndex(flag)] = subsections.value(storedName(flag), false);
}

void RepositorySection::setRepository(const GitRepository &repository)
{
    // A card counts as the same repository when its path is unchanged.
    const bool newIdentity = repository.path() != m_repository.path();
    // A changed snapshot rebuilds rows; the focused control's successor takes the focus. A card
    // made over for another repository has no such control.
    std::optional<FocusKeeper> focus;
    if (!newIdentity)
        focus.emplace(this);
    m_repository = repository;
    if (newIdentity) {
        // A new path brings that repository's stored open states; the signal tells listeners the
        // flags changed.
        seedFromStore();
        Q_EMIT sectionStateChanged();
    }
    // The view takes the snapshot before refreshHeader, which reads the view's hidden changes
    // through shownRepository.
    if (m_gitDetails)
        m_gitDetails->setRepository(m_repository);
    refreshHeader();
    refreshReadProblem();
    m_fetchFailure->setReason(m_repository.fetchFailure().value_or(QString()));
    syncIssuesView();
    syncDependencyView();
    refreshPanel(false);
}

void RepositorySection::setOptions(const RepositoryCardOptions &options)
{
    // Equal options change nothing, so no focus is kept and no view is touched.
    if (options == m_options)
        return;
    const FocusKeeper focus(this);
    m_options = options;
    if (m_gitDetails) {
        m_gitDetails->setVisibility(options.showRemotes, options.showTags);
        m_gitDetails->setIssueState(gitDetailsIssueState());
    }
    // canCollapse may have changed, and the insets depend on it.
    applyPanelInsets();
    refreshHeader();
    syncIssuesView();
    syncDependencyView();
    refreshPanel(false);
}

void RepositorySection::setProgress(const RepositoryCardProgress &progress)
{
    if (progress == m_progress)
        return;
    const FocusKeeper focus(this);
    m_progress = progress;
    m_fastForwardFailure->setReason(progress.fastForwardFailure);
    if (m_gitDetails) {
        m_gitDetails->setGitReloadInProgress(progress.gitReloadInProgress);
        m_gitDetails->setIssueState(gitDetailsIssueState());
    }
    // No refreshPanel here: panel visibility depends on expansion, options and the snapshot, and
    // progress changes none of them.
    refreshHeader();
    syncIssuesView();
    syncDependencyView();
}

void RepositorySection::setActions(const RepositoryCardActions &actions)
{
    // No equality check: actions are always pushed to the header and every existing view.
    m_actions = actions;
    if (m_gitDetails)
        m_gitDetails->setActions(actions);
    refreshHeader();
    syncIssuesView();
    syncDependencyView();
}

void RepositorySection::setSectionLayout(const RepositorySectionLayout &layout)
{
    const FocusKeeper focus(this);
    m_layout = layout;
    if (m_gitDetails)
        m_gitDetails->setSectionLayout(layout);
    // Only the git details and issues views take the layout.
    syncIssuesView();
}

// The section animation drives the panel fade on a header tap; the row animation is kept so that a
// view built later gets it too.
void RepositorySection::setRevealAnimations(const RevealAnimation &section, const RevealAnimation &row)
{
    m_sectionRevealAnimation = section;
    m_rowRevealAnimation = row;
    if (m_gitDetails)
        m_gitDetails->setRowRevealAnimation(row);
}

// Unlike a header tap, this does not build deferred details, fades nothing and emits no
// expandedToggled; a deferred card shows the placeholder instead.
void RepositorySection::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    refreshHeader();
    refreshPanel(false);
}

RepositoryCardHeaderModel::RefreshScope RepositorySection::refreshScope() const
{
    return RepositoryCardHeaderModel::refreshScope(m_options);
}

// Uses shownRepository, so changes hidden for a discard are left out of the summary.
QStringList RepositorySection::headerSummaryParts() const
{
    return RepositoryCardHeaderModel::headerSummaryParts(shownRepository(), m_options);
}

bool RepositorySection::headerRefreshInProgress() const
{
    return RepositoryCardHeaderModel::headerRefreshInProgress(refreshScope(), m_progress);
}

bool RepositorySection::headerHasRefreshAction() const
{
    return RepositoryCardHeaderModel::headerHasRefreshAction(refreshScope(), m_actions);
}

bool RepositorySection::hasVisibleDetails() const
{
    return RepositoryCardHeaderModel::hasVisibleDetails(m_repository, m_options);
}

bool RepositorySection::repoBlocksInstallUntilSynced() const
{
    return RepositoryCardHeaderModel::repoBlocksInstallUntilSynced(m_repository.syncStatus());
}

QString RepositorySection::repoSyncStatusLabel() const
{
    return RepositoryCardHeaderModel::repoSyncStatusLabel(m_repository.syncStatus());
}

bool RepositorySection::isDetailsPanelShown() const
{
    // A card that cannot collapse shows its details whenever there are any, whatever m_expanded
    // says.
    return (m_expanded || !m_options.canCollapse) && hasVisibleDetails();
}

void RepositorySection::refreshFromHeader()
{
    RepositoryCardHeaderModel::refreshFromHeader(refreshScope(), m_actions);
}

bool RepositorySection::sectionFlag(SectionFlag flag) const
{
    return m_flags[flagIndex(flag)];
}

// The getter reads false once the card is gone. The setter stores the flag, persists it only when
// storedName gives a name, and always emits sectionStateChanged.
ExpansionBinding RepositorySection::sectionBinding(SectionFlag flag)
{
    const QPointer<RepositorySection> card(this);
    return {
        [card, flag] { return card ? card->sectionFlag(flag) : false; },
        [card, flag](bool value) {
            if (!card)
                return;
            card->m_flags[flagIndex(flag)] = value;
            const QString name = storedName(flag);
            if (!name.isEmpty())
                card->m_store.setSubsectionExpanded(card->path(), name, value);
            Q_EMIT card->sectionStateChanged();
        },
    };
}

// Keeps the card's map and the store in step for this repository's path.
void RepositorySection::setBranchChangesExpanded(const QString &branch, bool expanded)
{
    m_branchChangesExpanded.insert(branch, expanded);
    m_store.setBranchChangesExpanded(path(), branch, expanded);
    Q_EMIT sectionStateChanged();
}

void RepositorySection::toggleBranchChangesExpanded(const QString &branch)
{
    setBranchChangesExpanded(branch, !isBranchChangesExpanded(branch));
}

// Every widget in the host is deleted, including one placed there by someone else; a null view
// just empties the slot.
void RepositorySection::setDetailView(DetailSlot slot, QWidget *view)
{
    QWidget *host = m_slotHosts[slotIndex(slot)];
    QLayout *hostLayout = host->layout();
    while (QLayoutItem *item = hostLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (view) {
        // The card's width comes from its column or the list, never from its details: a wide
        // row inside must not push the header's buttons and badges out of sight.
        view->setSizePolicy(QSizePolicy::Ignored, view->sizePolicy().verticalPolicy());
        hostLayout->addWidget(view);
        view->show();
    }
    // Host visibility depends on whether the slot holds a view, so it is worked out again.
    refreshPanel(false);
}

QWidget *RepositorySection::detailView(DetailSlot slot) const
{
    // Reads the first item only; null for an empty slot.
    QLayoutItem *item = m_slotHosts[slotIndex(slot)]->layout()->itemAt(0);
    return item ? item->widget() : nullptr;
}

void RepositorySection::syncIssuesView()
{
    // Deferred details build nothing; materializeDetails calls this again once they are built.
    if (m_detailsDeferred)
        return;
    QWidget *current = detailView(DetailSlot::IssuesOnly);
    auto *issues = qobject_cast<IssuesSection *>(current);
    // A view put into the slot by someone else stays as it is.
    if (current && !issues)
        return;
    // The view is removed when issues-only mode is off.
    if (!m_options.showIssuesOnly) {
        if (issues)
            setDetailView(DetailSlot::IssuesOnly, nullptr);
        return;
    }
    if (!issues) {
        // Both subsections always stay open in this mode; the card gives no copy handler.
        setDetailView(DetailSlot::IssuesOnly,
                      new IssuesSection(m_repository, m_progress.issueScanInProgress,
                                        m_progress.issueReloadInProgress, ExpansionBinding::constant(true),
                                        ExpansionBinding::constant(true), m_store, m_layout,
                                        m_actions.onRefreshIssues));
        return;
    }
    // Only the lists and the path are shown; other snapshot changes keep the rows.
    const GitRepository &shown = issues->repository();
    if (shown.path() != path() || shown.issues() != m_repository.issues()
        || shown.pullRequests() != m_repository.pullRequests()
        || shown.issueFetchFailure() != m_repository.issueFetchFailure()
        || shown.gitHubOriginMissing() != m_repository.gitHubOriginMissing()
        || shown.issuesNotYetFetched() != m_repository.issuesNotYetFetched())
        issues->setRepository(m_repository);
    // Progress, layout and the refresh action are pushed every time, whether or not the rows were
    // rebuilt.
    issues->setProgress(m_progress.issueScanInProgress, m_progress.issueReloadInProgress);
    issues->setSectionLayout(m_layout);
    issues->setOnRefreshIssues(m_actions.onRefreshIssues);
}

DependencySubsection *RepositorySection::dependencySubsection() const
{
    return qobject_cast<DependencySubsection *>(detailView(DetailSlot::Dependencies));
}

void RepositorySection::setDependencyInstallRegistry(DependencyInstallRegistry *registry)
{
    // The registry is given to the view at construction, so a different one drops the existing
    // view and builds a new one.
    if (registry == m_installRegistry)
        return;
    m_installRegistry = registry;
    if (dependencySubsection())
        setDetailView(DetailSlot::Dependencies, nullptr);
    syncDependencyView();
}

void RepositorySection::syncDependencyView()
{
    if (m_detailsDeferred)
        return;
    QWidget *current = detailView(DetailSlot::Dependencies);
    auto *dependencies = qobject_cast<DependencySubsection *>(current);
    // A view put into the slot by someone else stays as it is.
    if (current && !dependencies)
        return;
    // A placeholder has no project to check or install into.
    if (!m_options.showDependencyDetails || m_repository.isPlaceholder()) {
        if (dependencies)
            setDetailView(DetailSlot::Dependencies, nullptr);
        return;
    }
    // Both come from the snapshot's sync status through the header model.
    const bool blocksInstall = repoBlocksInstallUntilSynced();
    const QString syncLabel = repoSyncStatusLabel();
    if (!dependencies) {
        setDetailView(DetailSlot::Dependencies,
                      new DependencySubsection(path(), m_repository.dependencySummary(), blocksInstall,
                                               syncLabel,
                                               sectionBinding(SectionFlag::ShowDependenciesSection),
                                               m_progress.dependencyReloadInProgress,
                                               m_actions.onRefreshDependencies, m_installRegistry));
        return;
    }
    // An existing view is updated in place rather than rebuilt.
    dependencies->setRepository(path(), m_repository.dependencySummary());
    dependencies->setSyncState(blocksInstall, syncLabel);
    dependencies->setOnRefresh(m_actions.onRefreshDependencies);
    dependencies->setReloading(m_progress.dependencyReloadInProgress);
}

void RepositorySection::onHeaderTapped()
{
    // A card that cannot collapse ignores taps, so it never leaves its shown state.
    if (!m_options.canCollapse)
        return;
    m_expanded = !m_expanded;
    // The user looks at this card: its details are built now, not when the list gets to it.
    if (m_expanded)
        materializeDetails();
    refreshHeader();
    // A fade runs only for a positive duration; materializing first lets the real panel, not the
    // placeholder, fade in.
    refreshPanel(m_sectionRevealAnimation.durationMs > 0);
    Q_EMIT expandedToggled(m_expanded);
}

void RepositorySection::refreshHeader()
{
    m_header->setContent(RepositoryCardHeaderModel::headerContent(shownRepository(), m_options, m_progress,
                                                                  m_actions, m_expanded));
}

GitRepository RepositorySection::shownRepository() const
{
    // Before the git details exist nothing is hidden, so the raw snapshot is shown.
    if (!m_gitDetails)
        return m_repository;
    const QList<FileChange> hidden = m_gitDetails->hiddenChanges();
    // With five uncommitted changes and two hidden, the header sees a repository with three.
    return hidden.isEmpty() ? m_repository : m_repository.withoutUncommittedChanges(hidden);
}

void RepositorySection::refreshReadProblem()
{
    const std::optional<QString> text = RepositoryCardHeaderModel::readProblemText(m_repository);
    // Text and tooltip change only when there is a problem; otherwise the label is just hidden.
    if (text) {
        m_readProblemLabel->setText(OutsideText::shown(*text));
        m_readProblemLabel->setToolTip(OutsideText::toolTip(
            RepositoryCardHeaderModel::readProblemToolTip(m_repository).value_or(QString())));
    }
    m_readProblemLabel->setVisible(text.has_value());
}

void RepositorySection::applyPanelInsets()
{
    // Collapsible cards get content margins of 10, 8, 10, 8 and panel margins of 18, 2, 0, 6 with
    // notes indented 42; fixed cards get 4, 8, 4, 8 and 0, 2, 0, 6 with notes at 21.
    const int side = m_options.canCollapse ? 10 : 4;
    m_panelContent->layout()->setContentsMargins(side, 8, side, 8);
    m_panel->layout()->setContentsMargins(m_options.canCollapse ? 18 : 0, 2, 0, 6);
    // Under the name, past the chevron and the status symbol; git's failure notes line up.
    const int underName = m_options.canCollapse ? 42 : 21;
    m_readProblemLabel->setContentsMargins(underName, 0, 0, 4);
    m_fastForwardFailure->setLeftInset(underName);
    m_fetchFailure->setLeftInset(underName);
}

void RepositorySection::refreshPanel(bool animated)
{
    for (int i = 0; i < int(m_slotHosts.size()); ++i) {
        QWidget *host = m_slotHosts[i];
        // A host shows only when its options domain is on and it holds a view.
        host->setVisible(slotDomainShown(DetailSlot(i), m_options) && host->layout()->count() > 0);
    }

    // Shown and reserved never both hold: the panel stands when details are built, the placeholder
    // when they are deferred, neither when nothing should show.
    const bool shown = isDetailsPanelShown() && !m_detailsDeferred;
    const bool reserved = isDetailsPanelShown() && m_detailsDeferred;
    if (reserved) {
        const int height = estimatedDetailsHeight();
        // The height is set only when it differs, so unchanged estimates cause no relayout.
        if (m_placeholder->height() != height || m_placeholder->minimumHeight() != height)
            m_placeholder->setFixedHeight(height);
    }
    if (m_placeholder->isHidden() == reserved)
        m_placeholder->setVisible(reserved);
    // A fade still running is settled first, so the panel ends where the state says.
    if (m_panelFade) {
        m_panelFade->stop();
        delete m_panelFade;
        // Removing the effect leaves the panel fully opaque.
        m_panel->setGraphicsEffect(nullptr);
    }
    // The panel is already in the state asked for, so there is nothing to show, hide or fade.
    if (m_panel->isHidden() != shown)
        return;
    if (!animated) {
        m_panel->setVisible(shown);
        return;
    }
    // A fade-in starts transparent and a fade-out opaque; either way the panel is visible while
    // the fade runs.
    auto *effect = new QGraphicsOpacityEffect(m_panel);
    effect->setOpacity(shown ? 0.0 : 1.0);
    m_panel->setGraphicsEffect(effect);
    m_panel->setVisible(true);
    auto *fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(m_sectionRevealAnimation.durationMs);
    fade->setEasingCurve(m_sectionRevealAnimation.easing);
    fade->setStartValue(shown ? 0.0 : 1.0);
    fade->setEndValue(shown ? 1.0 : 0.0);
    // On finishing, the effect is removed and the panel set to its final visibility, hiding it
    // after a fade-out.
    connect(fade, &QPropertyAnimation::finished, this, [this, shown] {
        m_panel->setGraphicsEffect(nullptr);
        m_panel->setVisible(shown);
    });
    m_panelFade = fade;
    // The animation deletes itself when it stops.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
