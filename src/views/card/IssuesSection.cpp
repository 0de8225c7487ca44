/*
 * Builds and refreshes the two GitHub subsections of a repository card, issues and pull requests,
 * each a CollapsibleSubsection. Both lists come from one template, buildList, fed by the
 * repository's items, its per-list fetch failure and the scan flag; the same inputs drive each
 * header's count, suffix and count text. Subsections receive factories rather than widgets, and
 * the factories read the members when they run. So setRepository, setSectionLayout,
 * setOnCopyRequested and a change of the scan flag call rebuild. The reload flag only swaps header
 * buttons for spinners, and expansion writes go to both the caller's binding and the expansion
 * store.
 */
#include "views/card/IssuesSection.h"

#include "views/card/CollapsibleSubsection.h"
#include "views/card/InlineRow.h"
#include "views/card/IssueRow.h"
#include "views/card/PullRequestRow.h"
#include "views/common/ActivitySpinner.h"
#include "views/common/OutsideText.h"
#include "views/common/RepositoryInlineActionIcon.h"
#include "views/common/StatusColors.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

using ListFailure = std::optional<GitHubIssueFetchFailure::List>;

// The failure of one list (`&GitHubIssueFetchFailure::issues` or `::pullRequests`); none when it
// arrived.
ListFailure listFailure(const GitRepository &repository, ListFailure GitHubIssueFetchFailure::*list)
{
    // The member pointer picks one list's optional out of the failure, so it can be empty even
    // when the other list failed.
    const std::optional<GitHubIssueFetchFailure> &failure = repository.issueFetchFailure();
    return failure ? (*failure).*list : std::nullopt;
}

std::optional<QString> countSuffix(qsizetype count, const ListFailure &failure)
{
    if (failure) {
        // The count is as old as the list; without one, nothing is known.
        if (failure->lastFetchedAt)
            return QStringLiteral("as of ") + IssuesSection::fetchTimeText(*failure->lastFetchedAt);
        return std::nullopt;
    }
    // Only a list fetched without failure and holding at least one item gets "open"; an empty
    // fresh list gets no suffix.
    if (count >= 1)
        return QStringLiteral("open");
    return std::nullopt;
}

int shownCount(qsizetype count, const ListFailure &failure)
{
    // A failure with no earlier fetch makes the count unknown. Otherwise the stored count is shown
    // even when stale: a failed fetch after an earlier one that brought 4 issues still shows 4,
    // with an "as of" suffix.
    return failure && !failure->lastFetchedAt ? CollapsibleSubsection::unknownCount : int(count);
}

// An empty list that shows its loading row: before the first answer, or while a scan may still
// bring items, it knows nothing. The header count and the rows both ask this.
bool awaitsAnswer(qsizetype count, const ListFailure &failure, const GitRepository &repository,
                  bool scanInProgress)
{
    // A known failure, a missing origin or any item ends the wait. An empty list waits during a
    // scan; after the scan it still waits while the repository reports its issues as not yet
    // fetched.
    return count == 0 && !failure && !repository.gitHubOriginMissing()
        && (scanInProgress || repository.issuesNotYetFetched());
}

// The header count of one list: without a GitHub origin, or while the list waits for an answer,
// there is none to give.
void setCount(CollapsibleSubsection *subsection, qsizetype count, const ListFailure &failure,
              const GitRepository &repository, bool scanInProgress)
{
    // Count and suffix are set on every call. The count text is nullopt unless one of the two
    // cases below applies, and a missing origin is checked first.
    subsection->setCount(shownCount(count, failure), countSuffix(count, failure));
    std::optional<QString> text;
    if (repository.gitHubOriginMissing())
        text = IssuesSection::noGitHubOriginCountText();
    else if (awaitsAnswer(count, failure, repository, scanInProgress))
        text = IssuesSection::notYetFetchedCountText();
    subsection->setCountText(text);
}

// The rows of one list: the first maxRows items, an overflow row beyond, or one state row.
// After a failed fetch the list opens with why, and with when what follows was fetched; "No open
// issues" would then be a guess, so an empty list says nothing more. Without a GitHub origin
// nothing was asked, which the list says instead.
template<typename Row, typename Item>
QWidget *buildList(const QList<Item> &items, bool scanInProgress, const QString &loadingText,
                   const QString &emptyText, const ListFailure &failure, const GitRepository &repository,
                   const RepositorySectionLayout &layout, const GitHubItemRow::CopyHandler &onCopy)
{
    // Each state branch below returns early, so item rows are built only when there are items to
    // show.
    const bool originMissing = repository.gitHubOriginMissing();
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Without an origin only the info row is shown, even if items or a failure are stored.
    if (originMissing) {
        rows->addWidget(new RepositoryInlineStateRow(IssuesSection::noGitHubOriginText(), layout,
                                                     QStringLiteral("info.circle"), false, list));
        return list;
    }
    if (failure) {
        auto *reasonRow
            = new RepositoryInlineStateRow(IssuesSection::failureText(*failure), layout,
                                           QStringLiteral("exclamationmark.triangle"), false, list);
        // The full reason goes into the tooltip, passed through OutsideText::toolTip.
        reasonRow->setToolTip(OutsideText::toolTip(failure->reason));
        rows->addWidget(reasonRow);
        if (failure->lastFetchedAt)
            rows->addWidget(
                new RepositoryInlineStateRow(IssuesSection::lastFetchedText(*failure->lastFetchedAt), layout,
                                             QStringLiteral("clock"), false, list));
        // A failed empty list stops after the reason rows, with no empty-state text.
        if (items.isEmpty())
            return list;
    } else if (items.isEmpty()) {
        // Passing 0 and the empty failure runs the same test the header count uses, so the rows
        // and the count agree on loading.
        if (awaitsAnswer(0, failure, repository, scanInProgress))
            rows->addWidget(new RepositoryInlineStateRow(loadingText, layout, std::nullopt, true, list));
        else
            rows->addWidget(new RepositoryInlineStateRow(emptyText, layout,
                                                         QStringLiteral("checkmark.circle"), false, list));
        return list;
    }
    // At most maxRows item rows are built. overflowText subtracts maxRows, so a list three items
    // longer than maxRows ends with "... and 3 more on GitHub".
    const qsizetype shown = std::min<qsizetype>(items.size(), IssuesSection::maxRows);
    for (qsizetype i = 0; i < shown; ++i)
        rows->addWidget(new Row(items.at(i), layout, onCopy, list));
    if (items.size() > IssuesSection::maxRows)
        rows->addWidget(new RepositoryInlineStateRow(IssuesSection::overflowText(items.size()), layout,
                                                     QStringLiteral("ellipsis"), false, list));
    return list;
}

} // namespace

IssuesSection::IssuesSection(const GitRepository &repository, bool issueScanInProgress,
                             bool issueReloadInProgress, ExpansionBinding showIssuesSection,
                             ExpansionBinding showPullRequestsSection,
                             const RepositorySectionExpansionStore &expansionStore,
                             const RepositorySectionLayout &layout, std::function<void()> onRefreshIssues,
                             GitHubItemRow::CopyHandler onCopyRequested, QWidget *parent)
    : QWidget(parent)
    , m_repository(repository)
    , m_issueScanInProgress(issueScanInProgress)
    , m_issueReloadInProgress(issueReloadInProgress)
    , m_store(expansionStore)
    , m_layout(layout)
    , m_onRefreshIssues(std::move(onRefreshIssues))
    , m_onCopyRequested(std::move(onCopyRequested))
{
    // The subsection starts with count 0 and no suffix, and refreshCounts below sets the real
    // values. makeAccessory fills m_issuesAccessory while the arguments are evaluated, before the
    // subsection exists.
    m_issues = new CollapsibleSubsection(
        QStringLiteral("Issues"), QStringLiteral("exclamationmark.bubble"), 0, std::nullopt,
        storedBinding(std::move(showIssuesSection), RepositorySectionExpansionStore::issuesSubsection),
        makeAccessory(m_issuesAccessory), [this] { return buildIssues(); }, this);
    m_pullRequests = new CollapsibleSubsection(
        QStringLiteral("Pull Requests"), QStringLiteral("arrow.triangle.merge"), 0, std::nullopt,
        storedBinding(std::move(showPullRequestsSection),
                      RepositorySectionExpansionStore::pullRequestsSubsection),
        makeAccessory(m_pullRequestsAccessory), [this] { return buildPullRequests(); }, this);
    refreshCounts();

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(m_issues);
    stack->addWidget(m_pullRequests);
    // Sets the button and spinner visibility of both accessories, which makeAccessory leaves
    // untouched.
    refreshAccessories();
}

QString IssuesSection::fetchTimeText(const QDateTime &time)
{
    // Converts to local time and formats as year-month-day hours:minutes; both the count suffix
    // and the last-fetched row use this text.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString IssuesSection::noGitHubOriginText()
{
    return QStringLiteral("No GitHub origin: issues and pull requests are not fetched");
}

QString IssuesSection::noGitHubOriginCountText()
{
    return QStringLiteral("not on GitHub");
}

QString IssuesSection::notYetFetchedCountText()
{
    return QStringLiteral("loading") + QChar(0x2026);
}

QString IssuesSection::failureText(const GitHubIssueFetchFailure::List &failure)
{
    // An empty reason gives the text without a colon.
    if (failure.reason.isEmpty())
        return QStringLiteral("Could not fetch from GitHub");
    return QStringLiteral("Could not fetch from GitHub: ") + failure.reason;
}

QString IssuesSection::lastFetchedText(const QDateTime &time)
{
    return QStringLiteral("Last fetched ") + fetchTimeText(time);
}

QString IssuesSection::overflowText(qsizetype count)
{
    // The count must be above maxRows to give a positive number; buildList calls this only in that
    // case.
    return QStringLiteral("... and ") + QString::number(count - maxRows) + QStringLiteral(" more on GitHub");
}

void IssuesSection::setRepository(const GitRepository &repository)
{
    m_repository = repository;
    // Every repository change rebuilds, because both the counts and the lists read the repository.
    rebuild();
}

void IssuesSection::setProgress(bool issueScanInProgress, bool issueReloadInProgress)
{
    const bool scanChanged = issueScanInProgress != m_issueScanInProgress;
    m_issueScanInProgress = issueScanInProgress;
    m_issueReloadInProgress = issueReloadInProgress;
    // The accessories follow the reload flag on every call. A rebuild happens only when the scan
    // flag moved, because the counts and lists never read the reload flag.
    refreshAccessories();
    // The scan flag only decides between the loading and the empty state of a list.
    if (scanChanged)
        rebuild();
}

void IssuesSection::setSectionLayout(const RepositorySectionLayout &layout)
{
    // Equal layouts skip the rebuild.
    if (layout == m_layout)
        return;
    m_layout = layout;
    rebuild();
}

void IssuesSection::setOnCopyRequested(GitHubItemRow::CopyHandler onCopyRequested)
{
    m_onCopyRequested = std::move(onCopyRequested);
    // Item rows take the handler by value when they are built, so only rebuilt rows receive the
    // new one.
    rebuild();
}

RepositoryInlineActionIcon *IssuesSection::reloadButton(const CollapsibleSubsection *subsection) const
{
    // Any subsection other than the issues one, null included, gets the pull-request accessory.
    return subsection == m_issues ? m_issuesAccessory.button : m_pullRequestsAccessory.button;
}

ActivitySpinner *IssuesSection::reloadSpinner(const CollapsibleSubsection *subsection) const
{
    return subsection == m_issues ? m_issuesAccessory.spinner : m_pullRequestsAccessory.spinner;
}

QWidget *IssuesSection::makeAccessory(Accessory &accessory)
{
    auto *host = new QWidget;
    auto *layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    accessory.button = new RepositoryInlineActionIcon(QStringLiteral("arrow.clockwise"),
                                                      StatusColors::secondaryLabel(), host);
    accessory.button->setToolTip(QStringLiteral("Reload issues and pull requests"));
    // The accessible name repeats the tooltip text.
    accessory.button->setAccessibleName(accessory.button->toolTip());
    // One targeted refresh reloads issues and pull requests together.
    connect(accessory.button, &QAbstractButton::clicked, this, [this] {
        // The call goes through a local copy, so the function stays alive even if the refresh
        // replaces this section and its members.
        const std::function<void()> refresh = m_onRefreshIssues;
        if (refresh)
            refresh();
    });
    // Both button and spinner are added here; refreshAccessories later shows exactly one of them.
    accessory.spinner = new ActivitySpinner(ActivitySpinner::miniDiameter, host);
    accessory.spinner->setToolTip(QStringLiteral("Loading") + QChar(0x2026));
    layout->addWidget(accessory.button, 0, Qt::AlignVCenter);
    layout->addWidget(accessory.spinner, 0, Qt::AlignVCenter);
    return host;
}

ExpansionBinding IssuesSection::storedBinding(ExpansionBinding binding, const QString &name) const
{
    // A guarded pointer, because the binding may outlive the section; once the section is gone,
    // only the caller's binding is written and nothing is stored.
    const QPointer<const IssuesSection> section(this);
    auto set = [section, binding, name](bool value) {
        if (!section)
            return binding.write(value);
        // Copies: writing the caller's value may replace this section.
        const RepositorySectionExpansionStore store = section->m_store;
        const QString path = section->m_repository.path();
        binding.write(value);
        store.setSubsectionExpanded(path, name, value);
    };
    // Reading stays with the caller's getter; only writing is wrapped.
    return { binding.get, set };
}

QWidget *IssuesSection::buildIssues() const
{
    return buildList<IssueRow>(m_repository.issues(), m_issueScanInProgress,
                               QStringLiteral("Loading issues..."), QStringLiteral("No open issues"),
                               listFailure(m_repository, &GitHubIssueFetchFailure::issues), m_repository,
                               m_layout, m_onCopyRequested);
}

QWidget *IssuesSection::buildPullRequests() const
{
    return buildList<PullRequestRow>(m_repository.pullRequests(), m_issueScanInProgress,
                                     QStringLiteral("Loading pull requests..."),
                                     QStringLiteral("No open pull requests"),
                                     listFailure(m_repository, &GitHubIssueFetchFailure::pullRequests),
                                     m_repository, m_layout, m_onCopyRequested);
}

void IssuesSection::refreshCounts()
{
    setCount(m_issues, m_repository.issues().size(),
             listFailure(m_repository, &GitHubIssueFetchFailure::issues), m_repository,
             m_issueScanInProgress);
    setCount(m_pullRequests, m_repository.pullRequests().size(),
             listFailure(m_repository, &GitHubIssueFetchFailure::pullRequests), m_repository,
             m_issueScanInProgress);
}

void IssuesSection::rebuild()
{
    refreshCounts();
    // The factories read the members when called, so handing them over again after a change lets
    // each subsection build from the current state.
    m_issues->setContentFactory([this] { return buildIssues(); });
    m_pullRequests->setContentFactory([this] { return buildPullRequests(); });
}

void IssuesSection::refreshAccessories()
{
    // Both lists share one reload flag, so both headers switch together.
    for (Accessory *accessory : { &m_issuesAccessory, &m_pullRequestsAccessory }) {
        accessory->button->setVisible(!m_issueReloadInProgress);
        accessory->spinner->setVisible(m_issueReloadInProgress);
    }
}
