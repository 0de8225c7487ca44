/*
 * Turns the text that git commands print into model objects. It reads branch sync state from
 * porcelain v2 branch headers, local and remote branch lists, NUL-separated short status, stash
 * lines split on U+001F, and NUL-separated worktree records. Each parser walks the output line by
 * line or field by field and skips what it does not recognise rather than failing.
 * markGoneUpstreams then checks parsed branches against a remote listing.
 */
#include "services/scanning/GitOutputParsers.h"

#include <QSet>

#include <optional>

namespace GitOutputParsers {

namespace {

QList<QStringView> nonEmptyLines(const QString &output)
{
    return QStringView(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The integer after a leading "+" or "-" sign character; 0 when missing or not a number.
int countAfterSign(QStringView word)
{
    bool ok = false;
    // mid(1) drops the sign: "+3" gives 3, and "-x" gives 0.
    const int value = word.mid(1).toInt(&ok, 10);
    return ok ? value : 0;
}

bool isBlankOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QStringView trimBlanksAndTabs(QStringView text)
{
    while (!text.isEmpty() && isBlankOrTab(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isBlankOrTab(text.back()))
        text.chop(1);
    return text;
}

} // namespace

GitSyncStatus parseSyncStatus(const QString &output)
{
    // Empty output gives unknown; non-empty output with no upstream header gives noUpstream below.
    if (output.isEmpty())
        return GitSyncStatus::unknown();

    static const QLatin1String upstreamHeader("# branch.upstream ");
    static const QLatin1String aheadBehindHeader("# branch.ab ");

    std::optional<QString> upstream;
    bool sawAheadBehind = false;
    int ahead = 0;
    int behind = 0;
    for (QStringView line : nonEmptyLines(output)) {
        if (line.startsWith(upstreamHeader)) {
            upstream = line.mid(upstreamHeader.size()).toString();
        } else if (line.startsWith(aheadBehindHeader)) {
            sawAheadBehind = true;
            // A header such as "+2 -5" gives ahead 2 and behind 5, which selects diverged below.
            const auto words = line.mid(aheadBehindHeader.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (QStringView word : words) {
                if (word.startsWith(QLatin1Char('+')))
                    ahead = countAfterSign(word);
                else if (word.startsWith(QLatin1Char('-')))
                    behind = countAfterSign(word);
            }
        }
    }

    if (!upstream)
        return GitSyncStatus::noUpstream();
    // git prints the upstream header but no ahead/behind header when the configured upstream
    // branch no longer exists.
    if (!sawAheadBehind)
        return GitSyncStatus::upstreamGone(*upstream);
    // Diverged is tested first, since both counts being set would otherwise match ahead.
    if (ahead >= 1 && behind >= 1)
        return GitSyncStatus::diverged(*upstream, ahead, behind);
    if (ahead >= 1)
        return GitSyncStatus::ahead(*upstream, ahead);
    if (behind >= 1)
        return GitSyncStatus::behind(*upstream, behind);
    return GitSyncStatus::upToDate(*upstream);
}

QList<GitBranch> parseLocalBranches(const QString &output)
{
    QList<GitBranch> branches;
    for (QStringView line : nonEmptyLines(output)) {
        // Leading tabs are stripped, and a line made only of tabs is then skipped.
        while (line.startsWith(QLatin1Char('\t')))
            line = line.mid(1);
        if (line.isEmpty())
            continue;
        // git lists a detached HEAD (or a rebase in progress) as a pseudo-entry such as
        // "(HEAD detached at 1a2b3c4)"; it is no branch, and counting it would show a branch
        // the user never made. Real branch names cannot contain blanks.
        if (line.startsWith(QLatin1Char('('))
            && line.left(line.indexOf(QLatin1Char('\t'))).contains(QLatin1Char(' ')))
            continue;
        // The fields are name, "*" for the current branch, and upstream; value() yields empty
        // views for missing fields, so "main\t*\torigin/main" gives the current branch main
        // tracking origin/main.
        const QList<QStringView> fields = line.split(QLatin1Char('\t'));
        const bool isCurrent = fields.value(1) == QLatin1String("*");
        branches.append(GitBranch(fields.at(0).toString(), isCurrent, fields.value(2).toString()));
    }
    return branches;
}

void markGoneUpstreams(QList<GitBranch> &branches, const QString &remoteBranchOutput)
{
    // Both listings and the upstream field shorten names the same way, so a name that neither
    // listing holds belongs to no existing branch.
    QSet<QStringView> existing;
    for (QStringView line : nonEmptyLines(remoteBranchOutput))
        existing.insert(line);
    for (const GitBranch &branch : std::as_const(branches))
        existing.insert(branch.name());
    // An upstream "origin/old" is marked gone when neither the remote listing nor a local branch
    // bears that name; an empty upstream is never gone.
    for (GitBranch &branch : branches)
        branch.setUpstreamGone(!branch.upstream().isEmpty() && !existing.contains(branch.upstream()));
}

QList<QString> parseRemoteBranches(const QString &output)
{
    QList<QString> names;
    for (QStringView line : nonEmptyLines(output)) {
        // Keeps names with a slash, such as "origin/main", and drops any containing HEAD, such as
        // "origin/HEAD"; a bare name without a slash is dropped too.
        if (line.contains(QLatin1Char('/')) && !line.contains(QLatin1String("HEAD")))
            names.append(line.toString());
    }
    return names;
}

QList<FileChange> parseChanges(const QString &output)
{
    // The text is converted to UTF-8 bytes and parsed in its byte form.
    return parseChanges(output.toUtf8());
}

QList<FileChange> parseChanges(const QByteArray &output)
{
    QList<FileChange> changes;
    const QList<QByteArray> fields = output.split('\0');
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QByteArray &field = fields.at(i);
        // The shortest entry is two status characters, a blank and one path byte, so shorter
        // fields are skipped, including the empty one after the final NUL.
        if (field.size() < 3)
            continue;
        const QByteArray code = field.left(2);
        // " M" trims to "M"; a code of two blanks becomes "?".
        QString status = trimBlanksAndTabs(QString::fromUtf8(code)).toString();
        if (status.isEmpty())
            status = QStringLiteral("?");
        // A rename or copy is followed by a field of its own with the path it came from.
        QByteArray originalPath;
        // An R or C in either column consumes the next field as the origin by advancing i, so it
        // is not parsed as an entry; when none follows, originalPath stays empty.
        if (code.contains('R') || code.contains('C')) {
            if (i + 1 < fields.size())
                originalPath = fields.at(++i);
        }
        changes.append(FileChange::fromGitPaths(std::move(status), field.mid(3), originalPath));
    }
    return changes;
}

QList<GitStash> parseStashes(const QString &output)
{
    QList<GitStash> stashes;
    for (QStringView line : nonEmptyLines(output)) {
        // A line is reference, U+001F, then subject; with no separator the whole line is the
        // reference, and a line starting with the separator is skipped.
        const qsizetype separator = line.indexOf(QChar(0x1F));
        const QStringView reference = separator < 0 ? line : line.left(separator);
        if (reference.isEmpty())
            continue;
        const QStringView subject = separator < 0 ? QStringView() : line.mid(separator + 1);
        stashes.append(GitStash(reference.toString(), subject.toString()));
    }
    return stashes;
}

QList<GitWorktree> parseWorktrees(const QString &output)
{
    QList<GitWorktree> worktrees;
    if (output.isEmpty())
        return worktrees;

    struct Block
    {
        QString path;
        std::optional<QString> head;
        std::optional<QString> branch;
        bool isBare = false;
        bool isDetached = false;
        bool isMissing = false;
    };
    std::optional<Block> open;
    const auto closeBlock = [&] {
        if (!open)
            return;
        worktrees.append(GitWorktree(open->path, open->branch, open->head, open->isBare, open->isDetached,
                                     worktrees.isEmpty()));
        worktrees.last().setMissing(open->isMissing);
        open.reset();
    };

    static const QLatin1String worktreePrefix("worktree ");
    static const QLatin1String headPrefix("HEAD ");
    static const QLatin1String localBranchPrefix("branch refs/heads/");
    static const QLatin1String branchPrefix("branch ");
    static const QLatin1String prunablePrefix("prunable ");

    // Fields are NUL-separated; the empty field between records matches no prefix, and each
    // "worktree" line closes the block before it.
    for (QStringView line : QStringView(output).split(QChar(0))) {
        if (line.startsWith(worktreePrefix)) {
            closeBlock();
            open = Block { line.mid(worktreePrefix.size()).toString(), {}, {}, false, false, false };
        } else if (!open) {
            // Attributes before the first worktree line belong to nothing.
            continue;
        } else if (line.startsWith(headPrefix)) {
            open->head = line.mid(headPrefix.size()).toString();
        } else if (line.startsWith(localBranchPrefix)) {
            // Checked before the general branch prefix, so "branch refs/heads/main" stores "main";
            // any other ref is kept whole.
            open->branch = line.mid(localBranchPrefix.size()).toString();
        } else if (line.startsWith(branchPrefix)) {
            open->branch = line.mid(branchPrefix.size()).toString();
        } else if (line == QLatin1String("detached")) {
            open->isDetached = true;
        } else if (line == QLatin1String("bare")) {
            open->isBare = true;
        } else if (line.startsWith(prunablePrefix) || line == QLatin1String("prunable")) {
            // "prunable" both alone and followed by a reason marks the worktree missing.
            open->isMissing = true;
        }
    }
    // The last block has no later "worktree" line to close it.
    closeBlock();
    return worktrees;
}

} // namespace GitOutputParsers
