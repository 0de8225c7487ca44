#pragma once

#include "models/GitHubIssue.h"
#include "views/card/GitHubItemRow.h"

// The row of one open issue: a small green dot as its state, and the title as a link that
// lights up under the pointer and opens the issue's page when clicked. The rest of the row
// opens nothing. The metadata group shows only when the issue has labels.
class IssueRow : public GitHubItemRow
{
    Q_OBJECT

public:
    IssueRow(const GitHubIssue &issue, const RepositorySectionLayout &layout, CopyHandler onCopyRequested,
             QWidget *parent = nullptr);

    const GitHubIssue &issue() const { return m_issue; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    GitHubIssue m_issue;
    bool m_titlePressed = false;
};
