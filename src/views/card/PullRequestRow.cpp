/*
 * Turns one pull request into a GitHubItemRow and makes the whole row act as its link.
 * pullRequestContent copies the model's fields into the shared row content and adds the merge
 * glyph, copy texts and orange status colour. The constructor passes that content to the base row
 * and keeps the pull request. Enter and leave switch the link highlight on and off. A left press
 * followed by a left release inside the row opens the link, and m_pressed ties the two events
 * together.
 */
#include "views/card/PullRequestRow.h"

#include "views/common/StatusColors.h"

#include <QMouseEvent>

namespace {

GitHubItemRow::Content pullRequestContent(const GitHubPullRequest &pullRequest)
{
    GitHubItemRow::Content content;
    content.number = pullRequest.number();
    content.title = pullRequest.title();
    content.labels = pullRequest.labels();
    content.author = pullRequest.author();
    content.url = pullRequest.url();
    content.isDraft = pullRequest.isDraft();
    content.stateSymbol = QStringLiteral("arrow.triangle.merge");
    content.stateGlyphSize = 10;
    content.copyHelpText = QStringLiteral("Copy pull request title");
    content.copyConfirmation = QStringLiteral("Pull request title copied");
    // The status text is set only in this branch. A draft gets "draft", a labelled non-draft gets
    // an explicit empty optional, and a pull request with neither leaves the field as
    // default-constructed.
    if (pullRequest.isDraft() || !pullRequest.labels().isEmpty())
        content.metadataStatus = pullRequest.isDraft() ? std::optional<QString>(QStringLiteral("draft"))
                                                       : std::optional<QString>();
    content.metadataStatusColor = StatusColors::color(StatusColor::Orange);
    return content;
}

} // namespace

PullRequestRow::PullRequestRow(const GitHubPullRequest &pullRequest, const RepositorySectionLayout &layout,
                               CopyHandler onCopyRequested, QWidget *parent)
    : GitHubItemRow(pullRequestContent(pullRequest), layout, std::move(onCopyRequested), parent)
    , m_pullRequest(pullRequest)
{
    // Qt restores the previous cursor when the pointer leaves, so enter and leave stay balanced.
    setCursor(Qt::PointingHandCursor);
}

void PullRequestRow::enterEvent(QEnterEvent *event)
{
    setLinkHovered(true);
    GitHubItemRow::enterEvent(event);
}

void PullRequestRow::leaveEvent(QEvent *event)
{
    setLinkHovered(false);
    GitHubItemRow::leaveEvent(event);
}

void PullRequestRow::mousePressEvent(QMouseEvent *event)
{
    // Other buttons go to the base row, and so does a release not preceded by a left press here.
    if (event->button() != Qt::LeftButton)
        return GitHubItemRow::mousePressEvent(event);
    m_pressed = true;
    event->accept();
}

void PullRequestRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return GitHubItemRow::mouseReleaseEvent(event);
    m_pressed = false;
    event->accept();
    // A release outside the row cancels the click, as with a push button; m_pressed is cleared
    // either way.
    if (rect().contains(event->position().toPoint()))
        openLink();
}
