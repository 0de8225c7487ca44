/*
 * Turns git model values into short strings, so QCOMPARE can compare them and print them when it
 * fails. QTest uses the toString overload to print GitSyncStatus, which Q_DECLARE_METATYPE also
 * lets serve as a column in data-driven tests. The describe overloads and names turn lists into
 * QStringLists, one entry per element in list order. Most entries join their fields with '|'.
 */
#pragma once

#include "models/FileChange.h"
#include "models/GitBranch.h"
#include "models/GitRepository.h"
#include "models/GitStash.h"
#include "models/GitSyncStatus.h"
#include "models/GitWorktree.h"

#include <QStringList>
#include <QtTest>

// Readable forms of git model values for QCOMPARE tables and failure output.

Q_DECLARE_METATYPE(GitSyncStatus)

inline char *toString(const GitSyncStatus &status)
{
    // The kind prints as its integer value; e.g. kind 2 with upstream origin/main, 1 ahead and 0
    // behind gives "2(origin/main, +1, -0)".
    return QTest::toString(QStringLiteral("%1(%2, +%3, -%4)")
                               .arg(int(status.kind()))
                               .arg(status.upstream())
                               .arg(status.aheadCount())
                               .arg(status.behindCount()));
}

// Compact descriptions keep the tables readable and make failures print usefully.
inline QStringList describe(const QList<GitBranch> &branches)
{
    QStringList out;
    for (const GitBranch &b : branches)
        out << (b.isCurrent() ? QStringLiteral("*") : QString()) + b.name()
                + (b.isUpstreamGone() ? QStringLiteral(" (gone)") : QString());
    return out;
}

inline QStringList describe(const QList<FileChange> &changes)
{
    QStringList out;
    for (const FileChange &c : changes)
        out << c.status() + QLatin1Char('|') + c.filePath()
                + (c.originalPath().isEmpty() ? QString() : QLatin1Char('|') + c.originalPath());
    return out;
}

inline QStringList describe(const QList<GitStash> &stashes)
{
    QStringList out;
    for (const GitStash &s : stashes)
        out << s.reference() + QLatin1Char('|') + s.subject();
    return out;
}

// The repositories' names, in their order.
inline QStringList names(const QList<GitRepository> &repositories)
{
    QStringList out;
    for (const GitRepository &r : repositories)
        out << r.name();
    return out;
}

inline QStringList describe(const QList<GitWorktree> &worktrees)
{
    QStringList out;
    for (const GitWorktree &w : worktrees) {
        QStringList flags;
        if (w.isMainWorktree())
            flags << QStringLiteral("main");
        if (w.isBare())
            flags << QStringLiteral("bare");
        if (w.isDetached())
            flags << QStringLiteral("detached");
        if (w.isMissing())
            flags << QStringLiteral("missing");
        if (!w.changes().isEmpty())
            flags << QStringLiteral("changes");
        // A missing branch or commit prints as "-", and the flags keep the fixed order main, bare,
        // detached, missing, changes, joined by commas in the last field.
        out << QStringList { w.path(), w.branch().value_or(QStringLiteral("-")),
                             w.commitHash().value_or(QStringLiteral("-")), flags.join(QLatin1Char(',')) }
                   .join(QLatin1Char('|'));
    }
    return out;
}
