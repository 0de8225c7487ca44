/*
 * Exercises GitDiscardService against real git repositories built by GitFixture. makeChanges sets
 * up one of each kind of change, and statusEntries reads "git status --porcelain -z" through
 * GitOutputParsers into "status path" strings. Each test discards one entry, then compares the
 * status set and file contents before and after. Other tests cover linked worktrees, paths leading
 * out of the repository, submodules and nested clones, names that are not UTF-8, repositories
 * without a commit, the fingerprint of an untracked directory, and how git failures are reported.
 * initTestCase scales process timings down, and cleanup resets the git executable override after
 * every test.
 */
#include "common/GitFixture.h"
#include "common/TestHome.h"
#include "platform/ProcessTimings.h"
#include "services/core/GitCommand.h"
#include "services/scanning/GitDiscardService.h"
#include "services/scanning/GitOutputParsers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

// The content of every file in the first commit. Discarding a tracked change must bring back
// exactly these bytes.
const QByteArray Committed = "committed\n";

// The short status as a set of "status path" entries, paths as the scan reads them.
QSet<QString> statusEntries(GitFixture &repo, const QString &dir = {})
{
    // A set, so the comparison ignores order. With -z, git leaves names unquoted, so a file
    // literally named "q" in double quotes is listed under that very name.
    QSet<QString> entries;
    const QString output
        = repo.git({ QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-z") }, dir);
    for (const FileChange &change : GitOutputParsers::parseChanges(output))
        entries.insert(change.status() + QLatin1Char(' ') + change.filePath());
    return entries;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // "<missing>" marks a path that cannot be opened, such as a file the discard removed.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// What a file holds, the path given as the bytes the system uses.
QByteArray rawContents(const QByteArray &path)
{
    // fopen takes the path bytes unchanged, so a name that is not valid UTF-8 is never re-encoded
    // through QString on the way.
    std::FILE *file = std::fopen(path.constData(), "rb");
    if (!file)
        return "<missing>";
    QByteArray content;
    char chunk[256];
    size_t got = 0;
    // Reads in 256-byte chunks until fread returns 0 at end of file.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        content.append(chunk, qsizetype(got));
    std::fclose(file);
    return content;
}

// One of every kind of change, on top of a commit of the tracked files.
void makeChanges(GitFixture &repo)
{
    // "./" keeps QDir from taking ":colon.txt" for a resource path.
    for (const char *name : { "tracked.txt", "x.txt", "-rf", "café.txt", "staged.txt", "gone.txt",
                              "./:colon.txt", "\"q\"", "q" })
        repo.writeFile(QString::fromUtf8(name), Committed);
    // Commits every file with the Committed content, including gone.txt, which is deleted below.
    repo.git({ QStringLiteral("add"), QStringLiteral(".") });
    repo.git({ QStringLiteral("commit"), QStringLiteral("-qm"), QStringLiteral("files") });

    // Every committed file except gone.txt gets new content. Names such as -rf, café.txt,
    // :colon.txt and the quoted q look like options, pathspecs, non-ASCII text or quoting to git
    // or a shell.
    for (const char *name :
         { "tracked.txt", "x.txt", "-rf", "café.txt", "staged.txt", "./:colon.txt", "\"q\"", "q" })
        repo.writeFile(QString::fromUtf8(name), "changed\n");
    // Only staged.txt is staged, so its entry reads "M staged.txt" and the others "M <name>".
    repo.git({ QStringLiteral("add"), QStringLiteral("staged.txt") });
    QVERIFY(QFile::remove(repo.path() + QLatin1String("/gone.txt")));
    repo.writeFile(QStringLiteral("added.txt"), "new\n");
    repo.git({ QStringLiteral("add"), QStringLiteral("added.txt") });
    // Untracked files whose names look like a glob, contain a blank or start with a colon.
    repo.writeFile(QStringLiteral("*.txt"), "untracked\n");
    repo.writeFile(QStringLiteral("other.txt"), "untracked\n");
    repo.writeFile(QStringLiteral("a b.txt"), "untracked\n");
    repo.writeFile(QStringLiteral("./:new.txt"), "untracked\n");
    repo.writeFile(QStringLiteral("newdir/one.txt"), "untracked\n");
    repo.writeFile(QStringLiteral("newdir/sub/two.txt"), "untracked\n");
}

} // namespace

class TestGitDiscardService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Process timings run at a tenth of their usual scale for the whole test run.
    void initTestCase() { ProcessTimings::setScaleForTesting(0.1); }
    // Resets the git executable after every test, so an override set in one test never reaches the
    // next, even if that test failed midway.
    void cleanup() { GitDiscardService::setExecutableForTesting(QString()); }

    // Each discard takes away exactly the chosen entry of the status listing and nothing else.
    void discardsOnlyTheChosenChange_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("modified") << QStringLiteral("M tracked.txt") << QStringLiteral("tracked.txt")
                                  << Committed;
        QTest::newRow("staged") << QStringLiteral("M staged.txt") << QStringLiteral("staged.txt")
                                << Committed;
        QTest::newRow("deleted") << QStringLiteral("D gone.txt") << QStringLiteral("gone.txt") << Committed;
        QTest::newRow("added") << QStringLiteral("A added.txt") << QStringLiteral("added.txt")
                               << QByteArray("<missing>");
        QTest::newRow("dash name") << QStringLiteral("M -rf") << QStringLiteral("-rf") << Committed;
        QTest::newRow("utf-8 name") << QStringLiteral("M café.txt") << QStringLiteral("café.txt")
                                    << Committed;
        // A name in double quotes is the file's own; it never stands for the name inside them.
        QTest::newRow("name in quotes") << QStringLiteral("M \"q\"") << QStringLiteral("\"q\"") << Committed;
        QTest::newRow("untracked glob name")
            << QStringLiteral("?? *.txt") << QStringLiteral("*.txt") << QByteArray("<missing>");
        QTest::newRow("untracked blank name")
            << QStringLiteral("?? a b.txt") << QStringLiteral("a b.txt") << QByteArray("<missing>");
        QTest::newRow("leading colon")
            << QStringLiteral("M :colon.txt") << QStringLiteral(":colon.txt") << Committed;
        QTest::newRow("untracked leading colon")
            << QStringLiteral("?? :new.txt") << QStringLiteral(":new.txt") << QByteArray("<missing>");
        QTest::newRow("untracked directory")
            << QStringLiteral("?? newdir/") << QStringLiteral("newdir") << QByteArray("<missing>");
    }
    void discardsOnlyTheChosenChange()
    {
        QFETCH(QString, entry);
        QFETCH(QString, file);
        QFETCH(QByteArray, after);

        GitFixture repo;
        makeChanges(repo);
        const QSet<QString> before = statusEntries(repo);
        // On failure, the message lists every status entry joined with "|".
        QVERIFY2(before.contains(entry), qPrintable(QStringList(before.values()).join(QLatin1Char('|'))));

        const qsizetype blank = entry.indexOf(QLatin1Char(' '));
        // std::nullopt means the discard succeeded; otherwise it holds an error message.
        QCOMPARE(GitDiscardService::discardFileChange(repo.path(), entry.mid(blank + 1), entry.left(blank)),
                 std::nullopt);

        QSet<QString> expected = before;
        expected.remove(entry);
        // Only the chosen entry has left the status; every other change is still there.
        QCOMPARE(statusEntries(repo), expected);
        QCOMPARE(contents(repo.path() + QLatin1Char('/') + file), after);
        // The glob-like names never reach other files.
        QCOMPARE(contents(repo.path() + QLatin1String("/x.txt")), QByteArray("changed\n"));
        QCOMPARE(contents(repo.path() + QLatin1String("/other.txt")), QByteArray("untracked\n"));
        // The plain file q must keep its change when its quoted namesake is discarded.
        if (file != QLatin1String("q"))
            QCOMPARE(contents(repo.path() + QLatin1String("/q")), QByteArray("changed\n"));
    }

    void discardsInALinkedWorktreeOnly()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("shared.txt"), Committed);
        const QString worktree = repo.addWorktree(QStringLiteral("side"));
        repo.writeFile(QStringLiteral("shared.txt"), "main change\n");
        repo.writeFile(QStringLiteral("shared.txt"), "side change\n", worktree);

        // Discarding in the linked worktree resets only the worktree's copy. The main checkout's
        // change is left as it was.
        QCOMPARE(
            GitDiscardService::discardFileChange(worktree, QStringLiteral("shared.txt"), QStringLiteral("M")),
            std::nullopt);
        QCOMPARE(contents(worktree + QLatin1String("/shared.txt")), Committed);
        QCOMPARE(contents(repo.path() + QLatin1String("/shared.txt")), QByteArray("main change\n"));
    }

    void refusesPathsOutsideTheRepository_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("refused");
        QTest::newRow("parent") << QStringLiteral("../outside/victim.txt") << QStringLiteral("??") << true;
        QTest::newRow("inner parent")
            << QStringLiteral("sub/../../outside/victim.txt") << QStringLiteral("M") << true;
        // @OUTSIDE@ is replaced below with the absolute path of the outside directory.
        QTest::newRow("absolute") << QStringLiteral("@OUTSIDE@/victim.txt") << QStringLiteral("??") << true;
        QTest::newRow("symlinked parent")
            << QStringLiteral("link/victim.txt") << QStringLiteral("??") << true;
        // Never unquoted: git's quoted spelling of a parent is a name inside the repository.
        QTest::newRow("quoted parent")
            << QStringLiteral("\"..\\057outside/victim.txt\"") << QStringLiteral("??") << false;
        // An empty path is refused rather than taken to mean the whole repository.
        QTest::newRow("empty") << QString() << QStringLiteral("??") << true;
    }
    void refusesPathsOutsideTheRepository()
    {
        QFETCH(QString, path);
        QFETCH(QString, status);
        QFETCH(bool, refused);

        QTemporaryDir dir;
        const QString repoPath = dir.filePath(QStringLiteral("repo"));
        const QString outside = dir.filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(repoPath + QLatin1String("/sub")));
        QVERIFY(QDir().mkpath(outside));
        GitFixture repo(QStringLiteral("repo"), dir.path());
        repo.writeFile(QStringLiteral("victim.txt"), "keep\n", outside);
        QVERIFY(QFile::link(outside, repoPath + QLatin1String("/link")));
        path.replace(QLatin1String("@OUTSIDE@"), outside);

        const auto error = GitDiscardService::discardFileChange(repoPath, path, status);
        QCOMPARE(error.has_value(), refused);
        if (refused)
            QVERIFY2(error->startsWith(QLatin1String("Refusing to discard")), qPrintable(*error));
        // In every row, including the quoted parent that is not refused, the file outside keeps
        // its content.
        QCOMPARE(contents(outside + QLatin1String("/victim.txt")), QByteArray("keep\n"));
        // The symlink itself also survives.
        QVERIFY(QFileInfo(repoPath + QLatin1String("/link")).isSymLink());
    }

    // git would leave them alone and say nothing; the service says why it does nothing.
    void refusesNestedRepositories_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("path");

        QTest::newRow("changed submodule") << "M"
                                           << "sub";
        QTest::newRow("untracked clone") << "??"
                                         << "nested/";
        QTest::newRow("untracked clone, no slash") << "??"
                                                   << "nested";
    }
    void refusesNestedRepositories()
    {
        QFETCH(QString, status);
        QFETCH(QString, path);

        GitFixture repo;
        GitFixture other(QStringLiteral("other"));
        other.commitFile(QStringLiteral("x.txt"), "one\n");
        // protocol.file.allow=always lets git add a submodule from a local path.
        repo.git({ QStringLiteral("-c"), QStringLiteral("protocol.file.allow=always"),
                   QStringLiteral("submodule"), QStringLiteral("add"), QStringLiteral("-q"), other.path(),
                   QStringLiteral("sub") });
        repo.git({ QStringLiteral("commit"), QStringLiteral("-qm"), QStringLiteral("sub") });
        // Changing a file inside the submodule makes the parent list it as "M sub".
        repo.writeFile(QStringLiteral("sub/x.txt"), "two\n");
        repo.git({ QStringLiteral("clone"), QStringLiteral("-q"), other.path(), QStringLiteral("nested") });
        const QSet<QString> before = statusEntries(repo);
        QVERIFY(before.contains(QStringLiteral("M sub")));
        QVERIFY(before.contains(QStringLiteral("?? nested/")));

        // Detection works with or without the trailing slash, while a file inside the submodule is
        // not itself a nested repository.
        QVERIFY(GitDiscardService::isNestedRepository(repo.path(), path));
        QVERIFY(!GitDiscardService::isNestedRepository(repo.path(), QStringLiteral("sub/x.txt")));
        const auto error = GitDiscardService::discardFileChange(repo.path(), path, status);
        // The exact message, ending in the path as it was passed.
        QCOMPARE(error.value_or(QString()),
                 QStringLiteral("Refusing to discard a submodule or nested repository: ") + path);
        // Nothing changed: the status, the submodule's file and the clone are all as before.
        QCOMPARE(statusEntries(repo), before);
        QCOMPARE(contents(repo.path() + QLatin1String("/sub/x.txt")), QByteArray("two\n"));
        QVERIFY(QFileInfo::exists(repo.path() + QLatin1String("/nested/x.txt")));
    }

    // A name that is not valid UTF-8 reaches git as the bytes git listed: the discard takes away
    // that file, and not the one whose name is what it decodes to.
    void discardsANameThatIsNotUtf8_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("untracked") << QStringLiteral("untracked") << QStringLiteral("??")
                                   << QByteArray("<missing>");
        QTest::newRow("modified") << QStringLiteral("modified") << QStringLiteral("M") << Committed;
        QTest::newRow("staged new") << QStringLiteral("staged") << QStringLiteral("A")
                                    << QByteArray("<missing>");
    }
    void discardsANameThatIsNotUtf8()
    {
        QFETCH(QString, kind);
        QFETCH(QString, status);
        QFETCH(QByteArray, after);

        GitFixture repo;
        // 0xff never occurs in UTF-8, so this name cannot be decoded without loss.
        const QByteArray name("bad\xff.txt");
        // The file's full path as raw bytes, for reading it back with rawContents.
        const QByteArray file = QFile::encodeName(repo.path()) + '/' + name;
        if (kind == QLatin1String("modified")) {
            repo.writeRawNamedFile(name, Committed);
            repo.git({ QStringLiteral("add"), QStringLiteral("-A") });
            repo.git({ QStringLiteral("commit"), QStringLiteral("-qm"), QStringLiteral("raw") });
        }
        repo.writeRawNamedFile(name, "changed\n");
        if (kind == QLatin1String("staged"))
            repo.git({ QStringLiteral("add"), QStringLiteral("-A") });
        // The name the bytes decode to, replacement character and all.
        const QString decoded = QString::fromUtf8(name);
        // A second file named after the lossy decoding. A discard that went by the decoded string
        // would hit it.
        repo.writeFile(decoded, "decoy\n");

        // git is run directly to get the raw output bytes. -uall lists untracked files one by one
        // instead of by directory.
        const GitCommand::Execution listing = GitCommand::execute(
            QStringList { QStringLiteral("-C"), repo.path(), QStringLiteral("status"),
                          QStringLiteral("--porcelain"), QStringLiteral("-z"), QStringLiteral("-uall") },
            GitCommand::DefaultTimeout);
        QVERIFY(listing.succeeded());
        const QList<FileChange> changes = GitOutputParsers::parseChanges(listing.standardOutputBytes);
        const auto change = std::find_if(changes.cbegin(), changes.cend(),
                                         [&](const FileChange &c) { return c.filePathBytes() == name; });
        QVERIFY(change != changes.cend());
        QCOMPARE(change->status(), status);
        QCOMPARE(change->filePath(), decoded);
        // isStillChanged is true before the discard and false after, both times given the raw
        // bytes.
        QVERIFY(GitDiscardService::isStillChanged(repo.path(), change->filePathBytes()));

        QCOMPARE(GitDiscardService::discardFileChange(repo.path(), change->filePathBytes(), change->status()),
                 std::nullopt);
        QCOMPARE(rawContents(file), after);
        QVERIFY(!GitDiscardService::isStillChanged(repo.path(), change->filePathBytes()));
        QCOMPARE(contents(repo.path() + QLatin1Char('/') + decoded), QByteArray("decoy\n"));
        // Afterwards only the decoy is left, as an untracked file.
        QCOMPARE(statusEntries(repo), QSet<QString> { QLatin1String("?? ") + decoded });
    }

    // A repository without commits has no HEAD to restore from: a staged new file leaves the index
    // and the working tree, and the other staged files stay as they were.
    void discardsAStagedFileBeforeTheFirstCommit_data()
    {
        QTest::addColumn<bool>("changedAfterStaging");
        QTest::addColumn<QString>("status");
        QTest::newRow("staged") << false << QStringLiteral("A");
        QTest::newRow("staged, then changed") << true << QStringLiteral("AM");
    }
    void discardsAStagedFileBeforeTheFirstCommit()
    {
        QFETCH(bool, changedAfterStaging);
        QFETCH(QString, status);

        // The fixture's own repository is not used; it only runs git and writes files in the new,
        // commit-less one.
        GitFixture fixture;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fresh"));
        fixture.git({ QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"),
                      QStringLiteral("main"), path });
        fixture.writeFile(QStringLiteral("new.txt"), "new\n", path);
        fixture.writeFile(QStringLiteral("kept.txt"), "kept\n", path);
        fixture.git({ QStringLiteral("add"), QStringLiteral("new.txt"), QStringLiteral("kept.txt") }, path);
        // Changing the file after staging turns its entry into "AM".
        if (changedAfterStaging)
            fixture.writeFile(QStringLiteral("new.txt"), "newer\n", path);
        QCOMPARE(statusEntries(fixture, path),
                 (QSet<QString> { status + QLatin1String(" new.txt"), QStringLiteral("A kept.txt") }));

        QCOMPARE(GitDiscardService::discardFileChange(path, QStringLiteral("new.txt"), status), std::nullopt);
        QCOMPARE(contents(path + QLatin1String("/new.txt")), QByteArray("<missing>"));
        QCOMPARE(contents(path + QLatin1String("/kept.txt")), QByteArray("kept\n"));
        QCOMPARE(statusEntries(fixture, path), QSet<QString> { QStringLiteral("A kept.txt") });
    }

    // An untracked directory's digest follows what lies below it, every level, but not what a
    // link inside it leads to.
    void fingerprintsADirectory_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("differs");
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("file added deep down") << "dir/a/b/new.txt" << true;
        QTest::newRow("file edited deep down") << "dir/a/b/c.txt" << true;
        QTest::newRow("file outside the directory") << "other.txt" << false;
        QTest::newRow("file behind a link") << "elsewhere/inside.txt" << false;
    }
    void fingerprintsADirectory()
    {
        QFETCH(QString, change);
        QFETCH(bool, differs);

        GitFixture repo(QStringLiteral("repo"));
        repo.commitFile(QStringLiteral("tracked.txt"));
        repo.writeFile(QStringLiteral("dir/a/b/c.txt"), "one\n");
        repo.writeFile(QStringLiteral("elsewhere/inside.txt"), "one\n");
        QVERIFY(
            QFile::link(repo.path() + QLatin1String("/elsewhere"), repo.path() + QLatin1String("/dir/link")));
        // The directory is passed as bytes with a trailing slash, the form in which git lists an
        // untracked directory.
        const QByteArray before = GitDiscardService::workingTreeFingerprint(repo.path(), QByteArray("dir/"));
        if (!change.isEmpty())
            repo.writeFile(change, "edited, longer\n");
        const QByteArray after = GitDiscardService::workingTreeFingerprint(repo.path(), QByteArray("dir/"));
        QCOMPARE(after != before, differs);
    }

    void reportsFailures()
    {
        GitFixture repo;
        // git's own complaint, trimmed.
        auto error = GitDiscardService::discardFileChange(repo.path(), QStringLiteral("unknown.txt"),
                                                          QStringLiteral("M"));
        QVERIFY(error.has_value());
        QVERIFY2(error->startsWith(QLatin1String("error: pathspec 'unknown.txt' did not match")),
                 qPrintable(*error));
        // git's message is returned without its trailing newline.
        QVERIFY(!error->endsWith(QLatin1Char('\n')));

        // A silent non-zero exit.
        GitDiscardService::setExecutableForTesting(QStringLiteral("/bin/false"));
        error
            = GitDiscardService::discardFileChange(repo.path(), QStringLiteral("a.txt"), QStringLiteral("M"));
        QCOMPARE(error, QStringLiteral("git discard command failed with exit code 1"));

        // Nothing to start.
        GitDiscardService::setExecutableForTesting(repo.path() + QLatin1String("/no-such-git"));
        error
            = GitDiscardService::discardFileChange(repo.path(), QStringLiteral("a.txt"), QStringLiteral("M"));
        QVERIFY(error.has_value());
        QVERIFY2(error->startsWith(QLatin1String("Could not run git discard command: ")), qPrintable(*error));
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestGitDiscardService)
#include "tst_gitdiscardservice.moc"
