#include "models/GitOperation.h"

namespace {

QString verb(GitOperation::Kind kind)
{
    switch (kind) {
    case GitOperation::Kind::Rebase:
        return QStringLiteral("rebasing");
    case GitOperation::Kind::ApplyMailbox:
        return QStringLiteral("applying patches");
    case GitOperation::Kind::Merge:
        break;
    case GitOperation::Kind::CherryPick:
        return QStringLiteral("cherry-picking");
    case GitOperation::Kind::Revert:
        return QStringLiteral("reverting");
    case GitOperation::Kind::Bisect:
        return QStringLiteral("bisecting");
    }
    return QStringLiteral("merging");
}

QString noun(GitOperation::Kind kind)
{
    switch (kind) {
    case GitOperation::Kind::Rebase:
        return QStringLiteral("Rebase");
    case GitOperation::Kind::ApplyMailbox:
        return QStringLiteral("am session");
    case GitOperation::Kind::Merge:
        break;
    case GitOperation::Kind::CherryPick:
        return QStringLiteral("Cherry-pick");
    case GitOperation::Kind::Revert:
        return QStringLiteral("Revert");
    case GitOperation::Kind::Bisect:
        return QStringLiteral("Bisect");
    }
    return QStringLiteral("Merge");
}

} // namespace

QString GitOperation::label() const
{
    QString text = verb(m_kind);
    if (m_step > 0 && m_total > 0)
        text += QLatin1Char(' ') + QString::number(m_step) + QLatin1Char('/') + QString::number(m_total);
    return text;
}

QString GitOperation::badgeValue() const
{
    const QString word = verb(m_kind).section(QLatin1Char(' '), 0, 0);
    return word.left(1).toUpper() + word.mid(1);
}

QString GitOperation::description() const
{
    QString text = noun(m_kind);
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
    return labels.join(QStringLiteral(" \u00B7 "));
}
