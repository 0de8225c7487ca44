/*
 * Drives the real git binary through QProcess to build repositories for tests. runGit is the only
 * place a process starts: it prepends fixed -c settings and uses an environment stripped of
 * inherited GIT_ variables. The constructor creates the bare origin and the working repository in
 * temporary directories held by m_tempDirs, which live as long as the fixture; tempDir hands out a
 * fresh one per call. git reports failure through QTest::qFail, while tryGit reports it only
 * through its return value. The helpers that push from a separate clone end with a fetch, so the
 * fixture's remote-tracking refs see the new commits.
 */
#include "common/GitFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

QStringList fixedConfig()
{
    QStringList args;
    // These are passed as -c options on every call, so they apply whatever else git reads; e.g.
    // init.defaultBranch=main makes the constructor's first branch main, which its push names.
    for (const char *setting : { "init.defaultBranch=main", "commit.gpgsign=false", "tag.gpgsign=false",
                                 // no background housekeeping after commits and pushes
                                 "maintenance.auto=false", "gc.auto=0", "receive.autogc=false" })
        args << QStringLiteral("-c") << QString::fromLatin1(setting);
    return args;
}

bool runGit(const QStringList &args, const QString &dir, const QProcessEnvironment &env, QString *output,
            QString *error)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir);
    process.setProgram(QStringLiteral("git"));
    process.setArguments(fixedConfig() + args);
    process.start();
    // Waits at most 30 seconds; a run still going then is reported as failed, and the output read
    // so far is still returned.
    const bool finished = process.waitForFinished(30000);
    QString out = QString::fromUtf8(process.readAllStandardOutput());
    // Only trailing newlines are stripped from standard output, so leading spaces survive;
    // standard error, by contrast, is fully trimmed.
    while (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    if (output)
        *output = out;
    if (error)
        *error = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

GitFixture::GitFixture(const QString &name, const QString &parentDir)
    : m_name(name)
{
    // Without parentDir the repository sits in a temporary directory that m_tempDirs removes; with
    // one, m_ownsPath makes the destructor remove it.
    if (parentDir.isEmpty()) {
        m_path = tempDir() + QLatin1Char('/') + name;
    } else {
        m_path = QDir(parentDir).filePath(name);
        m_ownsPath = true;
    }
    QDir().mkpath(m_path);
    m_originPath = tempDir() + QStringLiteral("/origin.git");

    // This runs in m_path, which exists by now; origin's path is absolute, so the working
    // directory does not affect where it is created.
    git({ QStringLiteral("init"), QStringLiteral("--bare"), QStringLiteral("-q"), m_originPath }, m_path);
    git({ QStringLiteral("init"), QStringLiteral("-q") });
    // The first commit must come before the push, since an unborn main has nothing to push.
    commitFile(QStringLiteral("README.md"), "hello\n");
    git({ QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), m_originPath });
    git({ QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("origin"),
          QStringLiteral("main") });
}

GitFixture::~GitFixture()
{
    // The destructor body runs before members are destroyed, so the temporary directories holding
    // these paths still exist here.
    for (const QByteArray &file : std::as_const(m_rawFiles))
        ::unlink(file.constData());
    if (m_ownsPath)
        QDir(m_path).removeRecursively();
}

QProcessEnvironment GitFixture::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Inherited GIT_ variables such as GIT_DIR would point commands at another repository, so all
    // of them are removed before the fixed ones are added.
    for (const QString &key : env.keys()) {
        if (key.startsWith(QLatin1String("GIT_")))
            env.remove(key);
    }
    env.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
    env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    // Keeps git from asking for credentials, so a failing push ends instead of waiting for input.
    env.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    env.insert(QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Fixture Author"));
    env.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("author@example.invalid"));
    env.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Fixture Committer"));
    env.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("committer@example.invalid"));
    // The C locale keeps git's messages in one language for tests that compare them.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return env;
}

QString GitFixture::tempDir()
{
    // Each call makes a new directory; the unique_ptr in m_tempDirs keeps it until the fixture is
    // destroyed.
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quorvane-git-XXXXXX"));
    const QString path = dir->path();
    m_tempDirs.push_back(std::move(dir));
    return path;
}

bool GitFixture::tryGit(const QStringList &args, const QString &dir, QString *output)
{
    // An empty dir means the repository; standard error is discarded.
    return runGit(args, dir.isEmpty() ? m_path : dir, environment(), output, nullptr);
}

QString GitFixture::git(const QStringList &args, const QString &dir)
{
    QString output;
    QString error;
    if (!runGit(args, dir.isEmpty() ? m_path : dir, environment(), &output, &error)) {
        const QString message = QStringLiteral("git %1 failed: %2").arg(args.join(QLatin1Char(' ')), error);
        // qFail records the failure with this file and line, but execution goes on and whatever
        // output there was is still returned.
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    }
    return output;
}

void GitFixture::writeFile(const QString &relativePath, const QByteArray &content, const QString &dir)
{
    const QString filePath = QDir(dir.isEmpty() ? m_path : dir).filePath(relativePath);
    QDir().mkpath(QFileInfo(filePath).path());
    QFile file(filePath);
    // A short write counts as a failure, as does a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        QTest::qFail(qPrintable(QStringLiteral("cannot write ") + filePath), __FILE__, __LINE__);
}

void GitFixture::writeRawNamedFile(const QByteArray &name, const QByteArray &content)
{
    // The path is built from bytes, not through QString, so a name that is not valid UTF-8 reaches
    // open unchanged.
    const QByteArray filePath = QFile::encodeName(m_path) + '/' + name;
    const int fd = ::open(filePath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool ok = fd >= 0 && ::write(fd, content.constData(), size_t(content.size())) == content.size();
    if (fd >= 0) {
        ::close(fd);
        // The path is recorded whenever the file was created, even if the write fell short, so the
        // destructor still removes it.
        m_rawFiles.append(filePath);
    }
    if (!ok)
        QTest::qFail("cannot write a raw-named file", __FILE__, __LINE__);
}

void GitFixture::commitFile(const QString &relativePath, const QByteArray &content, const QString &dir)
{
    writeFile(relativePath, content, dir);
    // The "--" keeps a path that starts with a dash from being read as an option.
    git({ QStringLiteral("add"), QStringLiteral("--"), relativePath }, dir);
    git({ QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"),
          QStringLiteral("Add ") + relativePath },
        dir);
}

void GitFixture::addCommits(int count, const QString &dir)
{
    for (int i = 0; i < count; ++i) {
        // m_counter is shared with stash and never reset, so messages stay distinct across calls;
        // e.g. two calls of addCommits(2) give "Commit 1" through "Commit 4".
        git({ QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
              QStringLiteral("-m"), QStringLiteral("Commit %1").arg(++m_counter) },
            dir);
    }
}

void GitFixture::createBranch(const QString &branch, bool push)
{
    git({ QStringLiteral("branch"), branch });
    if (push)
        git({ QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("origin"),
              branch });
}

void GitFixture::checkout(const QString &branchOrCommit)
{
    git({ QStringLiteral("checkout"), QStringLiteral("-q"), branchOrCommit });
}

void GitFixture::detachHead()
{
    git({ QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--detach") });
}

void GitFixture::pushFromOtherClone(const QString &branch, int count)
{
    // Each call gets a fresh temporary directory, so repeated calls never clone into an existing
    // path.
    const QString clone = tempDir() + QStringLiteral("/clone");
    git({ QStringLiteral("clone"), QStringLiteral("-q"), QStringLiteral("--branch"), branch, m_originPath,
          clone });
    // Passing the clone as dir makes the commits land there, not in the fixture's repository.
    addCommits(count, clone);
    git({ QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"), branch }, clone);
    // The fetch moves origin/<branch> in the fixture's repository while the local branch stays
    // where it was.
    git({ QStringLiteral("fetch"), QStringLiteral("-q"), QStringLiteral("origin") });
}

void GitFixture::createRemoteOnlyBranch(const QString &branch)
{
    const QString clone = tempDir() + QStringLiteral("/clone");
    // The clone checks out origin's default branch, and the new branch starts from there.
    git({ QStringLiteral("clone"), QStringLiteral("-q"), m_originPath, clone });
    git({ QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), branch }, clone);
    addCommits(1, clone);
    git({ QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"), branch }, clone);
    git({ QStringLiteral("fetch"), QStringLiteral("-q"), QStringLiteral("origin") });
}

void GitFixture::deleteRemoteBranch(const QString &branch)
{
    git({ QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"), QStringLiteral("--delete"),
          branch });
    // Without --prune, the fetch would keep the stale origin/<branch> ref.
    git({ QStringLiteral("fetch"), QStringLiteral("-q"), QStringLiteral("--prune"),
          QStringLiteral("origin") });
}

QString GitFixture::addWorktree(const QString &branch)
{
    QString folder = m_name + QLatin1Char('-') + branch;
    // Slashes become dashes so the worktree gets one folder; e.g. fixture "repo" and branch
    // "feature/x" give "repo-feature-x", not a nested path.
    folder.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QString worktreePath = tempDir() + QLatin1Char('/') + folder;
    git({ QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-b"),
          branch, worktreePath });
    return worktreePath;
}

void GitFixture::tag(const QString &tagName, const QDateTime &created)
{
    QProcessEnvironment env = environment();
    // Git reads "<seconds> +0000" as a raw timestamp, and an annotated tag's date comes from its
    // committer date; e.g. 1700000000 seconds gives "1700000000 +0000".
    env.insert(QStringLiteral("GIT_COMMITTER_DATE"),
               QStringLiteral("%1 +0000").arg(created.toSecsSinceEpoch()));
    QString error;
    const QStringList args { QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("-m"), tagName,
                             tagName };
    if (!runGit(args, m_path, env, nullptr, &error))
        QTest::qFail(qPrintable(QStringLiteral("git tag failed: ") + error), __FILE__, __LINE__);
}

void GitFixture::stash(const QString &message)
{
    // A new counter value each time makes README.md differ from HEAD, so stash push always has a
    // change to save.
    writeFile(QStringLiteral("README.md"), QStringLiteral("stashed %1\n").arg(++m_counter).toUtf8());
    git({ QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-m"),
          message });
}

void GitFixture::setCoreBare(bool bare)
{
    // Sets core.bare in the repository's own config, since git config here runs in m_path.
    git({ QStringLiteral("config"), QStringLiteral("core.bare"),
          bare ? QStringLiteral("true") : QStringLiteral("false") });
}
