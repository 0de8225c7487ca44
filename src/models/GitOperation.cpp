/*
 * Turns a GitOperation into text: a lower-case label with the position, a capitalised one-word
 * badge and a sentence for the details. All three are built from one verb and one noun per kind. A
 * joiner combines the labels of several operations.
 */
#include "models/GitOperation.h"

namespace {

struct Words
{
    // git's own word in its status ("rebasing") and the name of the operation ("Rebase").
    const char *verb;
    const char *noun;
};

// Merge breaks out of the switch to the shared return, and that return also serves any value
// outside the six kinds.
Words words(GitOperation::Kind kind)
{
    switch (kind) {
    case GitOperation::Kind::Rebase:
        return { "rebasing", "Rebase" };
    case GitOperation::Kind::ApplyMailbox:
        return { "applying patches", "am session" };
    case GitOperation::Kind::Merge:
        break;
    case GitOperation::Kind::CherryPick:
        return { "cherry-picking", "Cherry-pick" };
    case GitOperation::Kind::Revert:
        return { "reverting", "Revert" };
    case GitOperation::Kind::Bisect:
        return { "bisecting", "Bisect" };
    }
    return { "merging", "Merge" };
}

} // namespace

QString GitOperation::label() const
{
    QString text = QLatin1String(words(m_kind).verb);
    // The position appears only when both numbers are positive: step 2 of 5 gives "rebasing 2/5",
    // while step 2 with total 0 gives just "rebasing".
    if (m_step > 0 && m_total > 0)
        text += QLatin1Char(' ') + QString::number(m_step) + QLatin1Char('/') + QString::number(m_total);
    return text;
}

QString GitOperation::badgeValue() const
{
    // Only the first word is kept, so "applying patches" becomes "Applying"; the position is never
    // added.
    const QString word = QString::fromLatin1(words(m_kind).verb).section(QLatin1Char(' '), 0, 0);
    return word.left(1).toUpper() + word.mid(1);
}

QString GitOperation::description() const
{
    QString text = QLatin1String(words(m_kind).noun);
    // An empty branch, as for a detached rebase or any other kind, leaves out " of …", giving for
    // example "Merge in progress".
    if (!m_branch.isEmpty())
        text += QStringLiteral(" of ") + m_branch;
    text += QStringLiteral(" in progress");
    if (m_step > 0 && m_total > 0)
        text += QStringLiteral(" (%1/%2)").arg(m_step).arg(m_total);
    return text;
}

QString gitOperationLabels(const QList<GitOperation> &operations)
{
    QStringList labels;
    for (const GitOperation &operation : operations)
        labels.append(operation.label());
    // The separator is a middle dot between spaces; an empty list joins to an empty string.
    return labels.join(QStringLiteral(" \u00B7 "));
}
