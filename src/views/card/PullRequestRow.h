#pragma once

#include "models/GitHubPullRequest.h"
#include "views/card/GitHubItemRow.h"

// The row of one open pull request: a green merge glyph as its state; the whole row is the
// link, so the pointer anywhere over it lights the title up and shows a pointing hand, and a
// click anywhere outside the copy button opens the page. The metadata group shows "draft" in
// orange for a draft, and shows at all only for a draft or a labelled pull request.
class PullRequestRow : public GitHubItemRow
{
    Q_OBJECT

public:
    PullRequestRow(const GitHubPullRequest &pullRequest, const RepositorySectionLayout &layout,
                   CopyHandler onCopyRequested, QWidget *parent = nullptr);

    const GitHubPullRequest &pullRequest() const { return m_pullRequest; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    GitHubPullRequest m_pullRequest;
    bool m_pressed = false;
};
