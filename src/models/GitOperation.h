#pragma once

#include <QList>
#include <QString>

// A git operation left unfinished in a working tree: a stopped rebase, an uncommitted merge, a
// cherry-pick, a revert, an am session or a bisect. git keeps working on it at the next
// `--continue` (or `bisect good`) until it is finished or aborted.
class GitOperation
{
public:
    enum class Kind { Rebase, ApplyMailbox, Merge, CherryPick, Revert, Bisect };

    GitOperation() = default;
    // `step` and `total` are the rebase's or am session's position, 0 when unknown; `branch`
    // is the branch a rebase works on, empty for a detached one and for other kinds.
    explicit GitOperation(Kind kind, int step = 0, int total = 0, QString branch = {})
        : m_kind(kind)
        , m_step(step)
        , m_total(total)
        , m_branch(std::move(branch))
    { }

    Kind kind() const { return m_kind; }
    int step() const { return m_step; }
    int total() const { return m_total; }
    const QString &branch() const { return m_branch; }

    // git's own word, lower case, with the position when known: "merging", "rebasing 2/5",
    // "cherry-picking", "reverting", "bisecting", "applying patches 1/3".
    QString label() const;
    // The label capitalised without the position, for a badge: "Merging", "Rebasing".
    QString badgeValue() const;
    // One line for the card's details: "Rebase of feature in progress (2/5)".
    QString description() const;

    friend bool operator==(const GitOperation &, const GitOperation &) = default;

private:
    Kind m_kind = Kind::Merge;
    int m_step = 0;
    int m_total = 0;
    QString m_branch;
};

// "merging · bisecting": the labels joined by " · "; empty for none.
QString gitOperationLabels(const QList<GitOperation> &operations);
