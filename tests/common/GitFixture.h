#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// A real git working repository in a temporary directory, with a bare "origin" in another
// one, for tests that need git to produce its real output. Every git call uses a fixed
// identity, branch "main" by default, no signing, and never the user's global or system
// configuration. A failing git call records a test failure (QTest) and returns empty output.
class GitFixture
{
public:
    // Creates `<temp>/<name>` with one commit on main, pushed to origin with upstream set.
    // With a non-empty `parentDir` the repository goes to `<parentDir>/<name>` instead (and is
    // removed again by the destructor), for tests that need it at a known place such as HOME.
    explicit GitFixture(const QString &name = QStringLiteral("repo"), const QString &parentDir = {});
    ~GitFixture();

    GitFixture(const GitFixture &) = delete;
    GitFixture &operator=(const GitFixture &) = delete;

    QString path() const { return m_path; }
    QString name() const { return m_name; }
    QString originPath() const { return m_originPath; }

    // Runs git in `dir` (default: the repository); returns standard output without trailing
    // line breaks. A non-zero exit is a test failure.
    QString git(const QStringList &args, const QString &dir = {});
    // Same, without failing the test: false on a non-zero exit.
    bool tryGit(const QStringList &args, const QString &dir = {}, QString *output = nullptr);

    // Writes a file below `dir` (default: the repository), creating directories.
    void writeFile(const QString &relativePath, const QByteArray &content = "x\n", const QString &dir = {});
    // Writes a file whose name is raw bytes (for names that are not valid UTF-8); removed again
    // by the destructor, since QDir cannot name it.
    void writeRawNamedFile(const QByteArray &name, const QByteArray &content = "x\n");
    // Writes, stages and commits one file.
    void commitFile(const QString &relativePath, const QByteArray &content = "x\n", const QString &dir = {});
    // Adds `count` empty commits to the current branch of `dir`.
    void addCommits(int count, const QString &dir = {});

    // Creates a branch at HEAD; with `push`, pushes it to origin and sets its upstream.
    void createBranch(const QString &branch, bool push = false);
    void checkout(const QString &branchOrCommit);
    void detachHead();
    // Commits `count` new commits to `branch` on origin from a separate clone, then fetches,
    // so the local branch is behind by `count` (plus whatever it has of its own).
    void pushFromOtherClone(const QString &branch, int count);
    // Pushes to origin a branch that exists only there, then fetches.
    void createRemoteOnlyBranch(const QString &branch);
    // Deletes `branch` on origin and prunes it locally, leaving the local upstream config behind.
    void deleteRemoteBranch(const QString &branch);

    // Adds a linked worktree on a new branch in a directory outside the repository; returns its path.
    QString addWorktree(const QString &branch);
    // An annotated tag on HEAD whose creation date is `created`.
    void tag(const QString &tagName, const QDateTime &created);
    // Makes a change and stashes it with `message`.
    void stash(const QString &message);
    void setCoreBare(bool bare = true);

private:
    QProcessEnvironment environment() const;
    QString tempDir();

    QString m_name;
    QString m_path;
    QString m_originPath;
    bool m_ownsPath = false;
    std::vector<std::unique_ptr<QTemporaryDir>> m_tempDirs;
    QList<QByteArray> m_rawFiles;
    int m_counter = 0;
};
