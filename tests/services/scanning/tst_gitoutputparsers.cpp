/*
 * Data-driven tests of the GitOutputParsers functions. Each _data slot builds rows that pair raw
 * git output with an expected result, and the matching slot fetches a row, runs the parser and
 * compares. Results are compared through describe, whose strings join fields with '|'. kHeads and
 * kUpstream supply the header lines used for sync status. Helper lambdas turn readable separators
 * into the NUL characters git writes in its -z style output.
 */
#include "common/GitModelDescriptions.h"
#include "common/TestHome.h"
#include "services/scanning/GitOutputParsers.h"

#include <QtTest>

namespace {

// Commit and head lines that sync parsing has to step over; the trailing line feed lets further
// header lines be appended directly.
const QString kHeads = QStringLiteral("# branch.oid 1234abcd\n# branch.head main\n");
// Names origin/main, which matches the origin value that the expected statuses are built with.
const QString kUpstream = QStringLiteral("# branch.upstream origin/main\n");

} // namespace

class TestGitOutputParsers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void syncStatus_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<GitSyncStatus>("expected");
        const QString origin = QStringLiteral("origin/main");

        // The ab header reads "+ahead -behind": +2 -0 gives ahead 2, +0 -4 gives behind 4, and +3
        // -5 gives diverged with both counts.
        QTest::newRow("ahead") << kHeads + kUpstream + QStringLiteral("# branch.ab +2 -0")
                               << GitSyncStatus::ahead(origin, 2);
        QTest::newRow("up to date") << kHeads + kUpstream + QStringLiteral("# branch.ab +0 -0")
                                    << GitSyncStatus::upToDate(origin);
        QTest::newRow("behind") << kHeads + kUpstream + QStringLiteral("# branch.ab +0 -4")
                                << GitSyncStatus::behind(origin, 4);
        QTest::newRow("diverged") << kHeads + kUpstream + QStringLiteral("# branch.ab +3 -5")
                                  << GitSyncStatus::diverged(origin, 3, 5);
        QTest::newRow("file entries ignored") << kHeads + kUpstream
                + QStringLiteral("# branch.ab +1 -0\n1 .M N... 100644 100644 100644 a b f.txt\n? x")
                                              << GitSyncStatus::ahead(origin, 1);
        // trimmed drops the final line feed; with no upstream line the status is noUpstream, even
        // though the commit and head headers are present.
        QTest::newRow("no upstream header") << kHeads.trimmed() << GitSyncStatus::noUpstream();
        // Counts are ignored when no upstream header has been seen.
        QTest::newRow("counts without upstream")
            << kHeads + QStringLiteral("# branch.ab +2 -1") << GitSyncStatus::noUpstream();
        // The upstream header alone means the configured upstream branch is gone.
        QTest::newRow("upstream gone") << kHeads + kUpstream.trimmed() << GitSyncStatus::upstreamGone(origin);
        // Empty output gives unknown, whereas output made only of line feeds gives noUpstream, so
        // "no output" and "no headers" stay distinct.
        QTest::newRow("empty") << QString() << GitSyncStatus::unknown();
        QTest::newRow("only line feeds") << QStringLiteral("\n\n") << GitSyncStatus::noUpstream();
        // A second upstream header replaces the first, so the counts apply to fork/dev.
        QTest::newRow("later upstream wins")
            << kUpstream + QStringLiteral("# branch.upstream fork/dev\n# branch.ab +1 -0")
            << GitSyncStatus::ahead(QStringLiteral("fork/dev"), 1);
        // "+x -" leaves both counts unreadable; both are taken as 0, which makes the status
        // upToDate.
        QTest::newRow("unreadable counts are 0")
            << kUpstream + QStringLiteral("# branch.ab +x -") << GitSyncStatus::upToDate(origin);
        // "+-2" is not taken as a count, so ahead stays 0 and only behind 3 remains.
        QTest::newRow("negative count is none")
            << kUpstream + QStringLiteral("# branch.ab +-2 -3") << GitSyncStatus::behind(origin, 3);
        // Runs of blanks between the fields are tolerated.
        QTest::newRow("extra blanks")
            << kUpstream + QStringLiteral("# branch.ab   +7    -0 ") << GitSyncStatus::ahead(origin, 7);
    }

    void syncStatus()
    {
        QFETCH(QString, output);
        QFETCH(GitSyncStatus, expected);
        QCOMPARE(GitOutputParsers::parseSyncStatus(output), expected);
    }

    void localBranches_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("expected");
        // Each line is name, tab, marker; a '*' marker shows as a '*' prefix on the name in
        // describe, and a blank marker leaves the name plain.
        QTest::newRow("current marker")
            << QStringLiteral("main\t \nfeature/x\t*")
            << QStringList { QStringLiteral("main"), QStringLiteral("*feature/x") };
        QTest::newRow("no tab") << QStringLiteral("solo") << QStringList { QStringLiteral("solo") };
        QTest::newRow("trailing tab") << QStringLiteral("main\t") << QStringList { QStringLiteral("main") };
        // Leading tabs do not produce an empty name; the first non-empty field is the name and the
        // next is the marker.
        QTest::newRow("leading tabs skipped")
            << QStringLiteral("\t\tmain\t*") << QStringList { QStringLiteral("*main") };
        // A line made only of tabs yields no branch.
        QTest::newRow("only tabs") << QStringLiteral("\t\t\nmain\t ")
                                   << QStringList { QStringLiteral("main") };
        QTest::newRow("empty") << QString() << QStringList();
        // Parenthesised entries containing a blank are git's pseudo-entries for a detached or
        // rebasing HEAD and are dropped.
        QTest::newRow("detached pseudo-entry dropped")
            << QStringLiteral("(HEAD detached at 1a2b3c4)\t*\nmain\t ")
            << QStringList { QStringLiteral("main") };
        QTest::newRow("rebase pseudo-entry dropped")
            << QStringLiteral("(no branch, rebasing main)\t*") << QStringList();
        // Parentheses alone do not mark a pseudo-entry; without a blank the text is an ordinary
        // name.
        QTest::newRow("parenthesis without blank is a name")
            << QStringLiteral("(odd)\t ") << QStringList { QStringLiteral("(odd)") };
    }

    void localBranches()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(GitOutputParsers::parseLocalBranches(output)), expected);
    }

    void goneUpstreams_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QStringList>("expected");
        // Lines of name, marker and upstream. main's upstream is listed remotely, stacked's
        // upstream topic is a local branch, and solo has none, so none of these three is gone;
        // topic and old have upstreams found nowhere, so both are gone.
        const QString local = QStringLiteral("main\t \torigin/main\ntopic\t*\torigin/topic\n"
                                             "stacked\t \ttopic\nold\t \tdeleted\nsolo\t \t");
        QTest::newRow("remote and local upstreams")
            << local << QStringLiteral("origin/HEAD\norigin/main\nfork/topic")
            << QStringList { QStringLiteral("main"), QStringLiteral("*topic (gone)"),
                             QStringLiteral("stacked"), QStringLiteral("old (gone)"),
                             QStringLiteral("solo") };
        // git's listings leave out nothing, even a name holding "HEAD".
        QTest::newRow("name holding HEAD")
            << QStringLiteral("fix\t*\torigin/HEAD-fix") << QStringLiteral("origin/HEAD-fix")
            << QStringList { QStringLiteral("*fix") };
        // With no remote branches, every remote-style upstream counts as gone.
        QTest::newRow("no remote branches") << QStringLiteral("main\t*\torigin/main") << QString()
                                            << QStringList { QStringLiteral("*main (gone)") };
    }

    void goneUpstreams()
    {
        QFETCH(QString, local);
        QFETCH(QString, remote);
        QFETCH(QStringList, expected);
        QList<GitBranch> branches = GitOutputParsers::parseLocalBranches(local);
        GitOutputParsers::markGoneUpstreams(branches, remote);
        QCOMPARE(describe(branches), expected);
        // Marking must keep the upstream name. For the first row, section 2 of the tab-split text
        // is "origin/main\ntopic", and its first line is "origin/main".
        QCOMPARE(branches.at(0).upstream(),
                 local.section(QLatin1Char('\t'), 2, 2).section(QLatin1Char('\n'), 0, 0));
    }

    void remoteBranches()
    {
        // The expected list keeps origin/main, origin/feature/a and fork/dev in input order; the
        // bare remote name, the HEAD entries and the empty line are not listed.
        const QString output = QStringLiteral("origin\norigin/HEAD\norigin/main\norigin/feature/a\n"
                                              "fork/xHEADy\n\nfork/dev");
        QCOMPARE(GitOutputParsers::parseRemoteBranches(output),
                 (QList<QString> { QStringLiteral("origin/main"), QStringLiteral("origin/feature/a"),
                                   QStringLiteral("fork/dev") }));
        // Empty output yields an empty list.
        QVERIFY(GitOutputParsers::parseRemoteBranches(QString()).isEmpty());
    }

    void changes_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("expected");
        // git's -z form: every path ends in a NUL, nothing is quoted, a rename's old path follows
        // its new one.
        const auto z = [](const char16_t *text) {
            // '|' stands for NUL only in the input; in the expected strings '|' is describe's
            // separator.
            return QString::fromUtf16(text).replace(QLatin1Char('|'), QChar(0));
        };
        // The code is the first two characters and the path starts after the third; the expected
        // string shows the code as M.
        QTest::newRow("leading blank kept as code")
            << z(u" M src/a.c|") << QStringList { QStringLiteral("M|src/a.c") };
        QTest::newRow("blank in path")
            << z(u"?? dir/with blank.txt|") << QStringList { QStringLiteral("??|dir/with blank.txt") };
        QTest::newRow("two-letter code") << z(u"AM x|") << QStringList { QStringLiteral("AM|x") };
        // "MM" has no path, so it is skipped; the next NUL-terminated field is read as a new
        // entry.
        QTest::newRow("too short skipped") << z(u"MM|D  gone|") << QStringList { QStringLiteral("D|gone") };
        // For a rename, the field after the new path is the old path, not a new entry.
        QTest::newRow("rename: new path, old one apart")
            << z(u"R  new|old name|") << QStringList { QStringLiteral("R|new|old name") };
        QTest::newRow("rename of names git would quote")
            << z(u"R  renamed ü.txt|ünïcode.txt|")
            << QStringList { QStringLiteral("R|renamed ü.txt|ünïcode.txt") };
        QTest::newRow("arrow inside a name stays")
            << z(u"?? a -> b|") << QStringList { QStringLiteral("??|a -> b") };
        // Both index (C, R in the first column) and worktree (R in the second column) renames take
        // the following field as their old path.
        QTest::newRow("copy and worktree rename")
            << z(u"C  copy.txt|orig.txt| R moved.txt|was.txt|?? u|")
            << QStringList { QStringLiteral("C|copy.txt|orig.txt"), QStringLiteral("R|moved.txt|was.txt"),
                             QStringLiteral("??|u") };
        // A rename whose output ends without a NUL or an old path still yields its new path.
        QTest::newRow("rename without its old path")
            << z(u"R  new") << QStringList { QStringLiteral("R|new") };
        QTest::newRow("quotes and line feeds are the name's own")
            << z(u"?? \"q\\\"x.txt\"|?? two\nlines|")
            << QStringList { QStringLiteral("??|\"q\\\"x.txt\""), QStringLiteral("??|two\nlines") };
        // A code made only of blanks is shown as "?".
        QTest::newRow("blank code") << z(u"   x|") << QStringList { QStringLiteral("?|x") };
        // The third character is skipped whatever it is, so "UUx" followed by "both" gives code UU
        // and path both.
        QTest::newRow("third character skipped")
            << z(u"UUxboth|") << QStringList { QStringLiteral("UU|both") };
        QTest::newRow("several entries keep order")
            << z(u" M b|?? a|A  c|")
            << QStringList { QStringLiteral("M|b"), QStringLiteral("??|a"), QStringLiteral("A|c") };
        QTest::newRow("empty") << QString() << QStringList();
    }

    void changes()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(GitOutputParsers::parseChanges(output)), expected);
    }

    // Read from git's bytes, a path that is not valid UTF-8 shows with a replacement character
    // and keeps its own bytes for acting on it; a valid one keeps its encoding.
    void changePathsKeepGitsBytes()
    {
        // sizeof - 1 drops only the literal's own terminator and keeps the embedded NULs; the '|'
        // here is part of a path, not a separator.
        const char raw[] = "?? bad\xff.txt\0R  new\xfe|x\0old\xfd\0 M caf\xc3\xa9.txt\0";
        const QByteArray output(raw, sizeof raw - 1);
        const QList<FileChange> changes = GitOutputParsers::parseChanges(output);
        QCOMPARE(describe(changes),
                 (QStringList { QStringLiteral("??|bad\ufffd.txt"), QStringLiteral("R|new\ufffd|x|old\ufffd"),
                                QStringLiteral("M|caf\u00e9.txt") }));
        // The raw bytes survive even where the displayed path holds a replacement character.
        QCOMPARE(changes.at(0).filePathBytes(), QByteArray("bad\xff.txt"));
        QCOMPARE(changes.at(1).filePathBytes(), QByteArray("new\xfe|x"));
        QCOMPARE(changes.at(2).filePathBytes(), QByteArray("caf\xc3\xa9.txt"));
        // A change built from the displayed path alone is unequal, so equality takes more into
        // account than the displayed path.
        QVERIFY(changes.at(0) != FileChange(QStringLiteral("??"), QStringLiteral("bad\ufffd.txt")));
    }

    void stashes_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("expected");
        // The unit separator character divides the stash reference from its subject.
        const QChar us(0x1F);
        QTest::newRow("reference and subject")
            << QStringLiteral("stash@{0}") + us + QStringLiteral("On main: wip")
            << QStringList { QStringLiteral("stash@{0}|On main: wip") };
        QTest::newRow("no separator")
            << QStringLiteral("stash@{1}") << QStringList { QStringLiteral("stash@{1}|") };
        QTest::newRow("empty subject")
            << QStringLiteral("stash@{2}") + us << QStringList { QStringLiteral("stash@{2}|") };
        // A line whose reference is empty is skipped, and the line after it is still read.
        QTest::newRow("empty reference skipped") << us + QStringLiteral("orphan\nstash@{0}") + us
                + QStringLiteral("kept") << QStringList { QStringLiteral("stash@{0}|kept") };
        // Only the first separator splits the line; later ones stay in the subject.
        QTest::newRow("split at first separator only")
            << QStringLiteral("stash@{0}") + us + QStringLiteral("a") + us + QStringLiteral("b")
            << QStringList { QStringLiteral("stash@{0}|a") + us + QStringLiteral("b") };
        QTest::newRow("empty") << QString() << QStringList();
    }

    void stashes()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(GitOutputParsers::parseStashes(output)), expected);
    }

    void worktrees_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("expected");
        // git ends every field with a NUL and every record with one more.
        const auto z = [](QString text) {
            // A blank line becomes a second NUL, which ends a record.
            return text.replace(QLatin1Char('\n'), QChar(0));
        };
        // describe gives path|branch|head|state, with '-' for a missing branch or head;
        // refs/heads/ is stripped from the branch name.
        QTest::newRow("main, detached, bare")
            << z(QStringLiteral("worktree /r/main\nHEAD aaa\nbranch refs/heads/main\n\n"
                                "worktree /r/linked\nHEAD bbb\ndetached\n\n"
                                "worktree /r/bare.git\nbare\n\n"))
            << QStringList { QStringLiteral("/r/main|main|aaa|main"),
                             QStringLiteral("/r/linked|-|bbb|detached"),
                             QStringLiteral("/r/bare.git|-|-|bare") };
        // The last field reads main for the first record and is empty for a plain linked one; a
        // lock leaves it unchanged, and prunable, with or without a reason, gives missing.
        QTest::newRow("lock ignored, prunable is missing, nested branch kept")
            << z(QStringLiteral(
                   "worktree /a\nHEAD 1\nbranch refs/heads/main\n\nworktree /b c\nHEAD 2\n"
                   "branch refs/heads/feature/x\nlocked reason\nprunable gitdir file points nowhere\n\n"
                   "worktree /d\nHEAD 3\nlocked\n\nworktree /e\nHEAD 4\nprunable"))
            << QStringList { QStringLiteral("/a|main|1|main"), QStringLiteral("/b c|feature/x|2|missing"),
                             QStringLiteral("/d|-|3|"), QStringLiteral("/e|-|4|missing") };
        // A branch outside refs/heads/ keeps its full ref name.
        QTest::newRow("branch outside refs/heads stays whole")
            << z(QStringLiteral("worktree /a\nbranch refs/remotes/origin/x"))
            << QStringList { QStringLiteral("/a|refs/remotes/origin/x|-|main") };
        // Attributes seen before any worktree line belong to no record and are dropped.
        QTest::newRow("attributes before first block dropped")
            << z(QStringLiteral("HEAD 1\nbranch refs/heads/x\ndetached\nworktree /p"))
            << QStringList { QStringLiteral("/p|-|-|main") };
        // A worktree field starts a new record even without an empty field closing the previous
        // one.
        QTest::newRow("no blank line between blocks")
            << z(QStringLiteral("worktree /a\nHEAD 1\nworktree /b\nHEAD 2"))
            << QStringList { QStringLiteral("/a|-|1|main"), QStringLiteral("/b|-|2|") };
        QTest::newRow("empty") << QString() << QStringList();
        // Without a worktree field there is no record, so the attributes yield nothing.
        QTest::newRow("no worktree line") << z(QStringLiteral("HEAD 1\nbare")) << QStringList();
        // The middle piece is not converted, so its line feed and the "worktree" text after it
        // stay inside the path field; only NUL separates fields.
        QTest::newRow("line feeds belong to the field")
            << z(QStringLiteral("worktree /r/main\nHEAD 1\n\n"))
                + QStringLiteral("worktree /r/a\nworktree /evil")
                + z(QStringLiteral("\nHEAD 2\nbranch refs/heads/evil\nlocked why\nbare\n\n"))
            << QStringList { QStringLiteral("/r/main|-|1|main"),
                             QStringLiteral("/r/a\nworktree /evil|evil|2|bare") };
    }

    void worktrees()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(GitOutputParsers::parseWorktrees(output)), expected);
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestGitOutputParsers)
#include "tst_gitoutputparsers.moc"
