#pragma once

#include "models/FileChange.h"
#include "models/GitBranch.h"
#include "views/card/FileChangeList.h"
#include "views/card/RepositorySectionLayout.h"
#include "views/card/RevealAnimation.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class CopyGlyphButton;
class ElidedLabel;
class FileChangeRow;
class GitRepository;
class QLabel;
class QVBoxLayout;
class RepoDataRowChrome;
class SymbolGlyph;

// One local branch in the Branches subsection: status dot, branch icon, name, copy button,
// "current" badge, "upstream gone" when the branch's upstream was deleted, and at the end either
// the number of the branch's changed files or, for a branch other than main and master, a warning
// mark. A branch with changes opens and closes its list of changed files (at most maxFileRows,
// then a "… and N more" line) with a click on its row; the open state belongs to the caller, who
// is told of every click. The count leaves out the rows hidden for a discard.
class GitBranchRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maxFileRows = FileChangeList::maxRows;

    // The changed files that belong to a branch and the directory their paths are relative to.
    struct Changes
    {
        QList<FileChange> changes;
        QString basePath;
    };

    struct Callbacks
    {
        // The text to copy and the toast text.
        std::function<void(const QString &, const QString &)> onCopy;
        // The row was clicked; the new open state.
        std::function<void(bool)> onToggled;
        std::function<void()> onDiscardSucceeded;
    };

    // The checked-out branch owns the repository's own changes when there are any; otherwise the
    // first worktree on the branch (in listed order, main and bare ones included) that has
    // changes gives its changes and path. None when neither applies.
    static std::optional<Changes> changesForBranch(const GitRepository &repository, const GitBranch &branch);

    GitBranchRow(const GitBranch &branch, const std::optional<Changes> &changes, bool isExpanded,
                 const RepositorySectionLayout &layout, Callbacks callbacks, QWidget *parent = nullptr);

    const GitBranch &branch() const { return m_branch; }
    bool isExpandable() const { return m_changes.has_value(); }
    // The changes the row lists and their base path; none for a row without changes.
    const std::optional<Changes> &changes() const { return m_changes; }
    bool isExpanded() const { return m_expanded; }
    void setRevealAnimation(const RevealAnimation &animation) { m_animation = animation; }

    // What a click on the row does: flips the open state of a branch with changes.
    void toggle();

    // The parts, for tests; null when not shown.
    RepoDataRowChrome *rowChrome() const { return m_chrome; }
    SymbolGlyph *chevron() const { return m_chevron; }
    SymbolGlyph *statusDot() const { return m_dot; }
    ElidedLabel *nameLabel() const { return m_name; }
    CopyGlyphButton *copyButton() const { return m_copyButton; }
    QLabel *currentBadge() const { return m_badge; }
    // "upstream gone", for a branch whose upstream no longer exists.
    QLabel *upstreamGoneLabel() const { return m_upstreamGone; }
    QLabel *countLabel() const { return m_count; }
    SymbolGlyph *warningMark() const { return m_warning; }
    QWidget *fileList() const { return m_fileList; }
    QList<FileChangeRow *> fileRows() const;
    QLabel *overflowLabel() const { return m_overflow; }
    // The changes of the open list whose rows are hidden for a discard; the count beside the
    // name leaves them out.
    QList<FileChange> hiddenChanges() const;

Q_SIGNALS:
    // Rows of the list were hidden for a discard or came back, or the list closed.
    void hiddenChangesChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showExpansion(bool animated);
    FileChangeList *buildFileList();
    void fade(QWidget *list, bool in);
    void refreshCount();

    GitBranch m_branch;
    std::optional<Changes> m_changes;
    bool m_expanded;
    RepositorySectionLayout m_layout;
    Callbacks m_callbacks;
    RevealAnimation m_animation = RevealAnimation::easeInOut(140);
    QVBoxLayout *m_body;
    RepoDataRowChrome *m_chrome;
    SymbolGlyph *m_chevron = nullptr;
    SymbolGlyph *m_dot;
    ElidedLabel *m_name;
    CopyGlyphButton *m_copyButton;
    QLabel *m_badge = nullptr;
    QLabel *m_upstreamGone = nullptr;
    QLabel *m_count = nullptr;
    SymbolGlyph *m_warning = nullptr;
    QPointer<FileChangeList> m_fileList;
    QLabel *m_overflow = nullptr;
};
