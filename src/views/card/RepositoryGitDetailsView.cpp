/*
 * Builds and keeps the git half of a repository card's details as a vertical stack of pieces:
 * branches, worktrees, remote branches, tags, stashes, the issues section, then notes for a
 * configuration issue, operations in progress and a detached HEAD. rebuild deletes every piece and
 * recreates them in that fixed order from the stored repository, visibility flags, layout and
 * issue state. The setters rebuild only when a change alters which pieces exist or how they are
 * built; otherwise they push the new state into the live pieces. Most callbacks hold a QPointer to
 * the view and read m_actions when fired, so they do nothing once the view is gone and follow
 * later setActions calls. Changes hidden after discards are gathered from branch rows and the
 * detached-HEAD list, and hiddenChangesChanged fires whenever that set may have changed.
 */
#include "views/card/RepositoryGitDetailsView.h"

#include "models/GitReferenceVisibility.h"
#include "views/card/CollapsibleSubsection.h"
#include "views/card/FileChangeList.h"
#include "views/card/FileChangeRow.h"
#include "views/card/GitReferenceRow.h"
#include "views/card/GitRefreshAccessory.h"
#include "views/card/IssuesSection.h"
#include "views/card/OverflowLine.h"
#include "views/common/CardFont.h"
#include "views/common/CopyToastPresenter.h"
#include "views/common/OutsideText.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolGlyph.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Returns a parentless widget whose vertical layout has no margins and the given row spacing; the
// caller fills it with rows and hands it on as subsection content.
QWidget *rowList(int spacing)
{
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(spacing);
    return list;
}

} // namespace

RepositoryGitDetailsView::RepositoryGitDetailsView(const GitRepository &repository, bool showRemotes,
                                                   bool showTags, const Bindings &bindings,
                                                   const RepositorySectionLayout &layout,
                                                   const RepositoryCardActions &actions,
                                                   bool gitReloadInProgress, const IssueState &issues,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_repository(repository)
    , m_showRemotes(showRemotes)
    , m_showTags(showTags)
    , m_bindings(bindings)
    , m_layout(layout)
    , m_actions(actions)
    , m_gitReloadInProgress(gitReloadInProgress)
    , m_issueState(issues)
    , m_stack(new QVBoxLayout(this))
    , m_toast(new CopyToastPresenter(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
    // All pieces are built once here; later changes arrive through the setters.
    rebuild();
}

void RepositoryGitDetailsView::setRepository(const GitRepository &repository)
{
    // Compared before the assignment, which discards the old git state. A git change rebuilds
    // every piece; anything else can only affect the issues section and the rows' listed state.
    const bool gitChanged = !repository.hasSameGitState(m_repository);
    m_repository = repository;
    if (gitChanged) {
        rebuild();
        return;
    }
    syncIssuesView();
    // Rows hidden after a discard stay until a listing drops them; this one still has them.
    for (FileChangeRow *row : findChildren<FileChangeRow *>())
        row->changeStillListed();
}

void RepositoryGitDetailsView::setIssueState(const IssueState &issues)
{
    // Equal state leaves everything as is, progress flags included.
    if (issues == m_issueState)
        return;
    const bool presenceChanged = issues.showIssues != m_issueState.showIssues;
    m_issueState = issues;
    // Adding or removing the issues view changes the order of the pieces.
    if (presenceChanged)
        rebuild();
    else
        syncIssuesView();
}

void RepositoryGitDetailsView::syncIssuesView()
{
    // No issues section exists while the issue state hides issues, so there is nothing to sync.
    if (!m_issuesView)
        return;
    const GitRepository &shown = m_issuesView->repository();
    // Only the fields the issues section draws are compared, so a change elsewhere in the
    // repository does not reset it; the progress flags below are pushed every time.
    if (shown.path() != m_repository.path() || shown.issues() != m_repository.issues()
        || shown.pullRequests() != m_repository.pullRequests()
        || shown.issueFetchFailure() != m_repository.issueFetchFailure()
        || shown.gitHubOriginMissing() != m_repository.gitHubOriginMissing()
        || shown.issuesNotYetFetched() != m_repository.issuesNotYetFetched())
        m_issuesView->setRepository(m_repository);
    m_issuesView->setProgress(m_issueState.scanInProgress, m_issueState.reloadInProgress);
}

void RepositoryGitDetailsView::setVisibility(bool showRemotes, bool showTags)
{
    // Both flags decide whether the remote and tag subsections exist at all, so any change to
    // either rebuilds.
    if (showRemotes == m_showRemotes && showTags == m_showTags)
        return;
    m_showRemotes = showRemotes;
    m_showTags = showTags;
    rebuild();
}

void RepositoryGitDetailsView::setGitReloadInProgress(bool inProgress)
{
    // Stored so accessories created by a later rebuild start in this state; null QPointers, for
    // accessories already deleted, are skipped.
    m_gitReloadInProgress = inProgress;
    for (const QPointer<GitRefreshAccessory> &accessory : std::as_const(m_accessories))
        if (accessory)
            accessory->setInProgress(inProgress);
}

void RepositoryGitDetailsView::setActions(const RepositoryCardActions &actions)
{
    // The rows call through m_actions at click time, so nothing needs rebuilding.
    m_actions = actions;
}

void RepositoryGitDetailsView::setSectionLayout(const RepositorySectionLayout &layout)
{
    // Rows are built with the layout captured by value, so a different layout needs a full
    // rebuild.
    if (layout == m_layout)
        return;
    m_layout = layout;
    rebuild();
}

void RepositoryGitDetailsView::setRowRevealAnimation(const RevealAnimation &animation)
{
    // Stored for branch rows built later, when subsection content is created again, and applied
    // now to the rows that exist.
    m_rowAnimation = animation;
    for (GitBranchRow *row : branchRows())
        row->setRevealAnimation(animation);
}

QString RepositoryGitDetailsView::worktreeLabel(const GitWorktree &worktree)
{
    // Examples: branch "main" gives "main · " and the short path; a detached worktree at hash
    // "abcdef1234" gives "detached @ abcdef1 · …", without a hash "detached @ ? · …".
    QString first;
    if (worktree.branch())
        first = *worktree.branch();
    else if (worktree.isDetached())
        first = QStringLiteral("detached @ ")
            + (worktree.commitHash() ? worktree.commitHash()->left(7) : QStringLiteral("?"));
    else
        first = QStringLiteral("worktree");
    return first + QStringLiteral(" \u00B7 ") + worktree.shortPath();
}

QString RepositoryGitDetailsView::worktreeState(const GitWorktree &worktree)
{
    // "missing" takes precedence; otherwise the labels of the operations in progress, which can be
    // empty, and then the row gets no detail.
    if (worktree.isMissing())
        return QStringLiteral("missing");
    return gitOperationLabels(worktree.operationsInProgress());
}

void RepositoryGitDetailsView::copyReferenceToClipboard(const QString &text, const QString &toastText)
{
    m_toast->copyToClipboard(text, toastText);
}

QList<QWidget *> RepositoryGitDetailsView::pieces() const
{
    QList<QWidget *> result;
    // Widgets of the stack in display order; layout items without a widget are skipped.
    for (int i = 0; i < m_stack->count(); ++i)
        if (QWidget *widget = m_stack->itemAt(i)->widget())
            result.append(widget);
    return result;
}

QList<GitBranchRow *> RepositoryGitDetailsView::branchRows() const
{
    // Empty when there is no branches subsection or it has no content widget; only direct children
    // of the content list count.
    if (!m_branches || !m_branches->content())
        return {};
    return m_branches->content()->findChildren<GitBranchRow *>(Qt::FindDirectChildrenOnly);
}

QList<GitReferenceRow *> RepositoryGitDetailsView::referenceRows(const CollapsibleSubsection *section)
{
    if (!section || !section->content())
        return {};
    return section->content()->findChildren<GitReferenceRow *>(Qt::FindDirectChildrenOnly);
}

QLabel *RepositoryGitDetailsView::overflowLabel(const CollapsibleSubsection *section)
{
    if (!section || !section->content())
        return nullptr;
    // The direct child label with object name "overflow"; null when the section, its content or
    // such a label is missing.
    return section->content()->findChild<QLabel *>(QStringLiteral("overflow"), Qt::FindDirectChildrenOnly);
}

QList<FileChange> RepositoryGitDetailsView::hiddenChanges() const
{
    QList<FileChange> result;
    for (const GitBranchRow *row : branchRows()) {
        // Rows whose changes have a base path other than this repository's are left out.
        if (row->changes() && row->changes()->basePath == m_repository.path())
            result.append(row->hiddenChanges());
    }
    if (m_detachedChanges)
        result.append(m_detachedChanges->hiddenChanges());
    return result;
}

void RepositoryGitDetailsView::clearPieces()
{
    // Read before the loop below deletes the rows that hiddenChanges walks.
    const bool hidAny = !hiddenChanges().isEmpty();
    // takeAt(0) returns null once the stack is empty; deleting each widget also deletes its child
    // widgets.
    while (QLayoutItem *item = m_stack->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Emptied so it holds only the accessories the coming build creates, since refreshAccessory
    // appends on every build.
    m_accessories.clear();
    // New rows hide nothing: the snapshot's counts hold again.
    if (hidAny)
        Q_EMIT hiddenChangesChanged();
}

void RepositoryGitDetailsView::rebuild()
{
    clearPieces();
    // add skips the null that a builder returns when it has nothing to show; every member pointer
    // below is reassigned or reset so none keeps pointing at a deleted piece.
    const auto add = [this](QWidget *piece) {
        if (piece)
            m_stack->addWidget(piece);
    };
    add(m_branches = buildBranches());
    if (m_branches) {
        // Closing the subsection drops its rows, hidden ones too.
        connect(m_branches, &CollapsibleSubsection::contentShownChanged, this,
                &RepositoryGitDetailsView::hiddenChangesChanged);
    }
    add(m_worktrees = buildWorktrees());
    m_remote = nullptr;
    if (m_showRemotes) {
        // Remote branches, filtered to the visible ones, get the "non-default" suffix, a refresh
        // accessory, a 10-pixel icon slot and eliding text; tags get none of these.
        add(m_remote
            = buildCappedList(tr("Remote"), QStringLiteral("cloud"), tr("non-default"),
                              GitReferenceVisibility::visibleRemoteBranches(m_repository.remoteBranches()),
                              m_bindings.showRemoteSection, true, true, true, tr("Copy remote branch name"),
                              tr("Remote branch copied")));
    }
    m_tags = nullptr;
    if (m_showTags) {
        add(m_tags = buildCappedList(tr("Tags"), QStringLiteral("tag"), std::nullopt, m_repository.tags(),
                                     m_bindings.showTagsSection, false, false, false, tr("Copy tag name"),
                                     tr("Tag name copied")));
    }
    add(m_stashes = buildStashes());
    m_issuesView = nullptr;
    if (m_issueState.showIssues) {
        // These callbacks can outlive the view, so they go through a QPointer; refresh reads
        // m_actions when called, so a later setActions applies without a rebuild.
        const QPointer<RepositoryGitDetailsView> view(this);
        add(m_issuesView = new IssuesSection(
                m_repository, m_issueState.scanInProgress, m_issueState.reloadInProgress,
                m_bindings.showIssuesSection, m_bindings.showPullRequestsSection, m_bindings.expansionStore,
                m_layout,
                [view] {
                    if (!view)
                        return;
                    const RepositoryCardActions::Action refresh = view->m_actions.onRefreshIssues;
                    if (refresh)
                        refresh();
                },
                [view](const QString &text, const QString &toastText) {
                    if (view)
                        view->copyReferenceToClipboard(text, toastText);
                }));
    }
    m_configurationNote = nullptr;
    if (m_repository.gitConfigurationIssue()) {
        add(buildNote(QStringLiteral("exclamationmark.triangle"),
                      tr("Git config issue: core.bare=true despite an existing worktree"),
                      m_configurationNote));
    }
    m_operationNote = nullptr;
    if (!m_repository.operationsInProgress().isEmpty()) {
        // One note carries every operation's description, joined by " · ".
        QStringList descriptions;
        for (const GitOperation &operation : m_repository.operationsInProgress())
            descriptions.append(operation.description());
        add(buildNote(QStringLiteral("exclamationmark.octagon"),
                      descriptions.join(QStringLiteral(" \u00B7 ")), m_operationNote));
    }
    m_detachedNote = nullptr;
    m_detachedChanges = nullptr;
    if (m_repository.isDetachedHead())
        add(buildDetachedHead());
    // Raised last so the copy toast is drawn above the pieces just created.
    if (QWidget *toast = m_toast->toast())
        toast->raise();
}

GitRefreshAccessory *RepositoryGitDetailsView::refreshAccessory()
{
    // Starts with the current reload flag; a click reads onRefreshGit at that moment and does
    // nothing when it is unset.
    auto *accessory = new GitRefreshAccessory(m_gitReloadInProgress, [this] {
        const RepositoryCardActions::Action refresh = m_actions.onRefreshGit;
        if (refresh)
            refresh();
    });
    // Tracked so setGitReloadInProgress can update it later.
    m_accessories.append(accessory);
    return accessory;
}

CollapsibleSubsection *RepositoryGitDetailsView::buildBranches()
{
    if (m_repository.branches().isEmpty())
        return nullptr;
    const QPointer<RepositoryGitDetailsView> view(this);
    // The content factory works on this copy, so its rows show the repository as it was when the
    // subsection was built; a git change rebuilds the whole view anyway.
    const GitRepository repository = m_repository;
    auto content = [view, repository]() -> QWidget * {
        QWidget *list = rowList(2);
        // Once the view is gone the factory still returns a valid, empty list.
        if (!view)
            return list;
        for (const GitBranch &branch : repository.branches()) {
            const std::optional<GitBranchRow::Changes> changes
                = GitBranchRow::changesForBranch(repository, branch);
            // A stored expansion wins; without one only the current branch starts open, e.g.
            // current "main" opens while "feature" stays closed.
            std::optional<bool> stored;
            if (view->m_bindings.branchChangesExpanded)
                stored = view->m_bindings.branchChangesExpanded(branch.name());
            GitBranchRow::Callbacks callbacks;
            callbacks.onCopy = [view](const QString &text, const QString &toastText) {
                if (view)
                    view->copyReferenceToClipboard(text, toastText);
            };
            const QString name = branch.name();
            callbacks.onToggled = [view, name](bool expanded) {
                if (view && view->m_bindings.setBranchChangesExpanded)
                    view->m_bindings.setBranchChangesExpanded(name, expanded);
            };
            callbacks.onDiscardSucceeded = view->discardSucceededAction();
            auto *row = new GitBranchRow(branch, changes, stored.value_or(branch.isCurrent()), view->m_layout,
                                         std::move(callbacks), list);
            row->setRevealAnimation(view->m_rowAnimation);
            // Forwarded so the view reports whenever any row's hidden set changes.
            connect(row, &GitBranchRow::hiddenChangesChanged, view.data(),
                    &RepositoryGitDetailsView::hiddenChangesChanged);
            list->layout()->addWidget(row);
        }
        return list;
    };
    // The count is the number of branches; the refresh accessory is created now, not when content
    // is built.
    return new CollapsibleSubsection(tr("Branches"), QStringLiteral("arrow.triangle.branch"),
                                     int(m_repository.branches().size()), std::nullopt,
                                     m_bindings.showBranches, refreshAccessory(), content);
}

CollapsibleSubsection *RepositoryGitDetailsView::buildWorktrees()
{
    // Only visible worktrees count; with none there is no subsection.
    const QList<GitWorktree> worktrees = GitReferenceVisibility::visibleWorktrees(m_repository.worktrees());
    if (worktrees.isEmpty())
        return nullptr;
    const QPointer<RepositoryGitDetailsView> view(this);
    const RepositorySectionLayout layout = m_layout;
    auto content = [view, worktrees, layout]() -> QWidget * {
        QWidget *list = rowList(0);
        for (const GitWorktree &worktree : worktrees) {
            GitReferenceRow::Content row;
            row.icon = QStringLiteral("folder.fill");
            // Red marks a missing worktree, orange any other.
            row.iconColor
                = StatusColors::color(worktree.isMissing() ? StatusColor::Red : StatusColor::Orange);
            row.text = worktreeLabel(worktree);
            if (const QString state = worktreeState(worktree); !state.isEmpty())
                row.detail = state;
            row.textColor = StatusColors::secondaryLabel();
            row.searchHighlight = true;
            row.copyHelpText = tr("Copy worktree label");
            row.onCopy = [view, text = row.text] {
                if (view)
                    view->copyReferenceToClipboard(text, tr("Worktree label copied"));
            };
            list->layout()->addWidget(new GitReferenceRow(row, layout, list));
        }
        return list;
    };
    return new CollapsibleSubsection(tr("Worktrees"), QStringLiteral("folder.badge.gearshape"),
                                     int(worktrees.size()), std::nullopt, m_bindings.showWorktrees,
                                     refreshAccessory(), content);
}

CollapsibleSubsection *
RepositoryGitDetailsView::buildCappedList(const QString &title, const QString &icon,
                                          const std::optional<QString> &suffix, const QStringList &items,
                                          ExpansionBinding binding, bool withAccessory, bool iconSlot,
                                          bool elides, const QString &helpText, const QString &toastText)
{
    if (items.isEmpty())
        return nullptr;
    const QPointer<RepositoryGitDetailsView> view(this);
    const RepositorySectionLayout layout = m_layout;
    auto content = [=]() -> QWidget * {
        QWidget *list = rowList(0);
        // At most maxReferenceRows rows are built; the subsection's count still gives the full
        // number of items.
        const int shown = std::min<int>(items.size(), maxReferenceRows);
        for (int i = 0; i < shown; ++i) {
            GitReferenceRow::Content row;
            row.icon = icon;
            row.iconColor = StatusColors::tertiaryLabel();
            row.iconSlotWidth = iconSlot ? 10 : 0;
            row.text = items.at(i);
            row.textColor = StatusColors::secondaryLabel();
            row.textElides = elides;
            row.copyHelpText = helpText;
            row.onCopy = [view, text = row.text, toastText] {
                if (view)
                    view->copyReferenceToClipboard(text, toastText);
            };
            list->layout()->addWidget(new GitReferenceRow(row, layout, list));
        }
        // With maxReferenceRows + 3 items the line reports 3 more. Its indent is the leading
        // inset, chevron slot and icon slot plus 28: insets 8, 12 and 14.5 give 62.5, which lround
        // makes 63.
        if (items.size() > maxReferenceRows) {
            const double padding
                = layout.rowLeadingInset + layout.rowChevronSlotWidth + layout.rowPrimaryIconSlotWidth + 28;
            list->layout()->addWidget(
                new OverflowLine(int(items.size()) - maxReferenceRows, 10, int(std::lround(padding)), list));
        }
        return list;
    };
    return new CollapsibleSubsection(title, icon, int(items.size()), suffix, std::move(binding),
                                     withAccessory ? refreshAccessory() : nullptr, content);
}

CollapsibleSubsection *RepositoryGitDetailsView::buildStashes()
{
    // stashCount decides whether the subsection exists and the count it shows; the stash list can
    // still be empty, which the content answers with one "unavailable" row.
    if (m_repository.stashCount() < 1)
        return nullptr;
    const QPointer<RepositoryGitDetailsView> view(this);
    const QList<GitStash> stashes = m_repository.stashes();
    const RepositorySectionLayout layout = m_layout;
    auto content = [view, stashes, layout]() -> QWidget * {
        QWidget *list = rowList(0);
        if (stashes.isEmpty()) {
            GitReferenceRow::Content row;
            row.icon = QStringLiteral("exclamationmark.circle");
            row.iconColor = StatusColors::tertiaryLabel();
            row.text = tr("Stash details unavailable");
            row.textColor = StatusColors::tertiaryLabel();
            list->layout()->addWidget(new GitReferenceRow(row, layout, list));
            return list;
        }
        for (const GitStash &stash : stashes) {
            GitReferenceRow::Content row;
            row.icon = QStringLiteral("tray.full");
            row.iconColor = StatusColors::tertiaryLabel();
            row.text = stash.reference();
            row.textColor = StatusColors::secondaryLabel();
            row.textElides = false;
            row.monospaced = true;
            row.detail = stash.subject().isEmpty() ? tr("No stash message") : stash.subject();
            row.copyHelpText = tr("Copy stash reference");
            row.onCopy = [view, text = row.text] {
                if (view)
                    view->copyReferenceToClipboard(text, tr("Stash reference copied"));
            };
            list->layout()->addWidget(new GitReferenceRow(row, layout, list));
        }
        return list;
    };
    // Stashes have no refresh accessory.
    return new CollapsibleSubsection(tr("Stashes"), QStringLiteral("tray.full"), m_repository.stashCount(),
                                     std::nullopt, m_bindings.showStashesSection, nullptr, content);
}

QWidget *RepositoryGitDetailsView::buildNote(const QString &icon, const QString &text,
                                             QPointer<QLabel> &label)
{
    auto *note = new QWidget;
    auto *row = new QHBoxLayout(note);
    row->setContentsMargins(10, 2, 0, 2);
    row->setSpacing(4);
    row->addWidget(new SymbolGlyph(icon, 11, StatusColors::secondaryLabel(), QSize(12, 12), note), 0,
                   Qt::AlignVCenter);
    // The label is also written into the caller's pointer, so the view keeps hold of its note
    // label; plain text format keeps the text from being read as rich text.
    label = new QLabel(OutsideText::shown(text), note);
    label->setTextFormat(Qt::PlainText);
    label->setFont(CardFont::system(11, QFont::Normal));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, StatusColors::secondaryLabel());
    label->setPalette(palette);
    row->addWidget(label, 1, Qt::AlignVCenter);
    return note;
}

std::function<void()> RepositoryGitDetailsView::discardSucceededAction()
{
    // A discard can outlive this view; the actions as they were then still refresh.
    const QPointer<RepositoryGitDetailsView> view(this);
    return [view, built = m_actions.onRequestRefresh] {
        // While the view lives its current onRequestRefresh is used; afterwards the one captured
        // when this callback was made.
        const RepositoryCardActions::Action refresh = view ? view->m_actions.onRequestRefresh : built;
        if (refresh)
            refresh();
    };
}

QWidget *RepositoryGitDetailsView::buildDetachedHead()
{
    QWidget *note = buildNote(
        QStringLiteral("exclamationmark.octagon"),
        tr("Detached HEAD at %1").arg(m_repository.currentBranch().value_or(QStringLiteral("unknown"))),
        m_detachedNote);
    const QList<GitBranch> &branches = m_repository.branches();
    // When any branch is current its row already lists the uncommitted changes, so only the note
    // is returned; the same when there are no changes.
    const bool branchListsChanges = std::any_of(branches.cbegin(), branches.cend(),
                                                [](const GitBranch &branch) { return branch.isCurrent(); });
    if (m_repository.uncommittedChanges().isEmpty() || branchListsChanges)
        return note;

    // The changes belong to no branch row: listed open under the note, as the current branch's are.
    auto *piece = new QWidget;
    auto *stack = new QVBoxLayout(piece);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    stack->addWidget(note);
    const QPointer<RepositoryGitDetailsView> view(this);
    FileChangeList::Callbacks callbacks;
    callbacks.onCopy = [view](const QString &text, const QString &toastText) {
        if (view)
            view->copyReferenceToClipboard(text, toastText);
    };
    callbacks.onDiscardSucceeded = discardSucceededAction();
    // Kept in m_detachedChanges so hiddenChanges includes the rows hidden here; its signal is
    // forwarded like the branch rows'.
    m_detachedChanges = new FileChangeList(m_repository.path(), m_repository.uncommittedChanges(),
                                           std::move(callbacks), piece);
    connect(m_detachedChanges, &FileChangeList::hiddenChangesChanged, this,
            &RepositoryGitDetailsView::hiddenChangesChanged);
    stack->addWidget(m_detachedChanges);
    return piece;
}
