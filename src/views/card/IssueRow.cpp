/*
 * Turns a GitHubIssue into the shared row content and makes only the title clickable. An event
 * filter on the title label tracks hover for the link look. It opens the issue's page on a left
 * click that is both pressed and released over the title. Other events, and events of other
 * watched objects, go on to the base filter.
 */
#include "views/card/IssueRow.h"

#include "views/common/ElidedLabel.h"
#include "views/common/StatusColors.h"

#include <QMouseEvent>

namespace {

GitHubItemRow::Content issueContent(const GitHubIssue &issue)
{
    GitHubItemRow::Content content;
    content.number = issue.number();
    content.title = issue.title();
    content.labels = issue.labels();
    content.author = issue.author();
    content.url = issue.url();
    content.stateSymbol = QStringLiteral("circle.fill");
    content.stateGlyphSize = 7;
    content.copyHelpText = QStringLiteral("Copy issue title");
    content.copyConfirmation = QStringLiteral("Issue title copied");
    // Present but empty: with labels, the metadata group is shown without a status word. Without
    // labels the field stays nullopt and the row gets no metadata group.
    if (!issue.labels().isEmpty())
        content.metadataStatus = std::optional<QString>();
    content.metadataStatusColor = StatusColors::secondaryLabel();
    return content;
}

} // namespace

IssueRow::IssueRow(const GitHubIssue &issue, const RepositorySectionLayout &layout,
                   CopyHandler onCopyRequested, QWidget *parent)
    : GitHubItemRow(issueContent(issue), layout, std::move(onCopyRequested), parent)
    , m_issue(issue)
{
    titleLabel()->installEventFilter(this);
}

bool IssueRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != titleLabel())
        return GitHubItemRow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        setLinkHovered(true);
        break;
    case QEvent::Leave:
        setLinkHovered(false);
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_titlePressed = true;
            // The press is consumed so it does not reach the label; the flag ties the coming
            // release to this press.
            return true;
        }
        break;
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A release of another button, or one without a matching press here, is passed on.
        if (mouse->button() != Qt::LeftButton || !m_titlePressed)
            break;
        m_titlePressed = false;
        // Like a button: the click counts only when released over the title.
        if (titleLabel()->rect().contains(mouse->position().toPoint()))
            openLink();
        return true;
    }
    default:
        break;
    }
    return GitHubItemRow::eventFilter(watched, event);
}
