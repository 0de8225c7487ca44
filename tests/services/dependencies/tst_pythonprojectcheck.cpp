#include "common/PackageIndexStub.h"
#include "common/PythonVenvFixture.h"
#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "models/HomePath.h"
#include "services/core/AppConfiguration.h"
#include "services/dependencies/PackageIndexCheck.h"
#include "services/dependencies/PythonInterpreterDetection.h"
#include "services/dependencies/PythonProjectCheck.h"

#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

DependencyUpdate python(const QString &package, const QString &current, const QString &latest,
                        DependencyUpdateType type, DependencyUpdateOrigin origin)
{
    return DependencyUpdate(DependencyEcosystem::Python, package, current, latest, type, origin);
}

// The check blocks while its children run, and the index stub answers on this thread's event
// loop, so the check runs on a thread of its own.
std::optional<DependencyEcosystemResult> scanOffThread(const QString &repoPath, const QString &projectPath)
{
    DependencyEcosystemResult result;
    std::unique_ptr<QThread> thread(
        QThread::create([&] { result = DependencyScanner::scanPythonProject(repoPath, projectPath); }));
    thread->start();
    if (!QTest::qWaitFor([&] { return thread->isFinished(); }, 240000)) {
        thread->wait();
        return std::nullopt;
    }
    return result;
}

bool writeExecutable(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(text) == text.size()
        && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString uvStubPath()
{
    return QDir(HomePath::home()).filePath(QStringLiteral(".local/bin/uv"));
}

} // namespace

class TestPythonProjectCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_template = m_dir.filePath(QStringLiteral("template"));
        QVERIFY(PythonVenvFixture::create(m_template));
        QVERIFY(m_index.listen());
        QVERIFY(PythonVenvFixture::writePipConfig(m_template, m_index.simpleURL()));
        DependencyScanner::setPythonPackageIndexURL(m_index.baseURL());
    }

    void cleanup() { QFile::remove(uvStubPath()); }

    void packageIndexSetting()
    {
        QCOMPARE(AppConfiguration().pythonPackageIndexURL, QStringLiteral("https://pypi.org"));
        const auto configuration
            = AppConfiguration::fromJson(QByteArray("{\"pythonPackageIndexURL\": \"http://127.0.0.1:9\"}"));
        QVERIFY(configuration);
        QCOMPARE(configuration->pythonPackageIndexURL, QStringLiteral("http://127.0.0.1:9"));
        QCOMPARE(configuration->toJson().value(QLatin1String("pythonPackageIndexURL")).toString(),
                 QStringLiteral("http://127.0.0.1:9"));
    }

    void projectWithoutVenvNeedsSync()
    {
        QTemporaryDir repo;
        const DependencyEcosystemResult result
            = DependencyScanner::scanPythonProject(repo.path(), repo.path());
        QCOMPARE(result.status(), DependencyHealth::SyncNeeded);
        QCOMPARE(result.manager(), QStringLiteral("pip"));
        QCOMPARE(result.project(), std::optional<QString>(QStringLiteral(".")));
        QCOMPARE(result.message().value_or(QString()),
                 QStringLiteral("No local virtualenv found (.venv/ or venv/). Install to sync."));
    }

    void pipListWithDriftBlockedAndOrigins()
    {
        const QString repo = m_dir.filePath(QStringLiteral("full"));
        const QString project = repo + QStringLiteral("/service");
        const QString venv = project + QStringLiteral("/.venv");
        QVERIFY(QDir().mkpath(project));
        QVERIFY(PythonVenvFixture::copy(m_template, venv));
        QVERIFY(PythonVenvFixture::writePipConfig(venv, m_index.simpleURL()));
        QVERIFY(PythonVenvFixture::addDistribution(venv, QStringLiteral("alpha"), QStringLiteral("1.0")));
        QVERIFY(PythonVenvFixture::addDistribution(venv, QStringLiteral("beta"), QStringLiteral("1.0")));
        QVERIFY(PythonVenvFixture::addDistribution(venv, QStringLiteral("gamma"), QStringLiteral("1.0"),
                                                   { QStringLiteral("beta<2") }));
        QVERIFY(PythonVenvFixture::addDistribution(venv, QStringLiteral("delta"), QStringLiteral("1.0")));
        TestFiles::writeFile(project + QStringLiteral("/requirements.txt"), "alpha>=2.0\ngamma\n");

        const auto result = scanOffThread(repo, project);
        QVERIFY(result);
        QCOMPARE(result->manager(), QStringLiteral("pip"));
        QCOMPARE(result->project(), std::optional<QString>(QStringLiteral("service")));
        QCOMPARE(result->status(), DependencyHealth::UpdatesAvailable);
        QCOMPARE(result->updates(),
                 (QList<DependencyUpdate> { python("alpha", "2.0", "3.0", DependencyUpdateType::Major,
                                                   DependencyUpdateOrigin::ManifestDirect),
                                            python("beta", "1.0", "2.1", DependencyUpdateType::Blocked,
                                                   DependencyUpdateOrigin::ManifestTransitive),
                                            python("delta", "1.0", "1.2", DependencyUpdateType::Minor,
                                                   DependencyUpdateOrigin::VenvOnly) }));
        QCOMPARE(result->message().value_or(QString()),
                 QStringLiteral(
                     "Local virtualenv lags behind requirements for 1 package(s); showing manifest + venv "
                     "sources \u2022 1 update(s) blocked by constraints: beta==2.1 blocked: gamma 1.0 "
                     "(installed) requires beta<2"));
    }

    void nothingOutdatedIsUpToDate()
    {
        const QString repo = m_dir.filePath(QStringLiteral("current"));
        const QString venv = repo + QStringLiteral("/venv");
        QVERIFY(PythonVenvFixture::copy(m_template, venv));
        QVERIFY(PythonVenvFixture::writePipConfig(venv, m_index.simpleURL()));
        QVERIFY(PythonVenvFixture::addDistribution(venv, QStringLiteral("gamma"), QStringLiteral("1.0")));
        const auto result = scanOffThread(repo, repo);
        QVERIFY(result);
        QCOMPARE(result->status(), DependencyHealth::UpToDate);
        QCOMPARE(result->manager(), QStringLiteral("pip"));
        QCOMPARE(result->message(), std::nullopt);
    }

    void requirementsNotInstalledNeedSync()
    {
        // pip's list is current, but most of what the requirement files ask for is not installed.
        const QString repo = m_dir.filePath(QStringLiteral("missing"));
        const QString venv = repo + QStringLiteral("/.venv");
        QVERIFY(PythonVenvFixture::copy(m_template, venv));
        QVERIFY(PythonVenvFixture::writePipConfig(venv, m_index.simpleURL()));
        QVERIFY(PythonVenvFixture::addDistribution(venv, QStringLiteral("gamma"), QStringLiteral("1.0")));
        QVERIFY(
            PythonVenvFixture::addDistribution(venv, QStringLiteral("Typing_Ext"), QStringLiteral("1.0")));
        TestFiles::writeFile(repo + QStringLiteral("/requirements.txt"),
                             "gamma\ntyping.ext>=1.0  # comment\n-r other.txt\n"
                             "skipped; python_version < '3'\n");
        TestFiles::writeFile(repo + QStringLiteral("/requirements-dev.txt"),
                             "zeta[extra]==2.0\nalpha\nbeta>=1.0\n");
        const auto result = scanOffThread(repo, repo);
        QVERIFY(result);
        QCOMPARE(result->status(), DependencyHealth::SyncNeeded);
        QCOMPARE(result->manager(), QStringLiteral("pip"));
        QVERIFY(result->updates().isEmpty());
        QCOMPARE(result->message().value_or(QString()),
                 QStringLiteral("Local virtualenv is missing 3 required package(s): alpha, beta, +1 more. "
                                "Run install to sync."));
    }

    void pipThenUvThenPackageIndex()
    {
        // No pip in the environment, and a uv that cannot list outdated packages: the package
        // index is asked, with uv's list of what is installed.
        const QString repo = m_dir.filePath(QStringLiteral("fallback"));
        const QString venv = repo + QStringLiteral("/.venv");
        QVERIFY(PythonVenvFixture::create(venv, false));
        const QString log = m_dir.filePath(QStringLiteral("uv-calls.log"));
        QVERIFY(writeExecutable(uvStubPath(),
                                "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + log.toUtf8()
                                    + "'\ncase \" $* \" in *' --outdated '*) exit 2;; esac\n"
                                      "printf '%s' '[{\"name\":\"alpha\",\"version\":\"1.0\"},"
                                      "{\"name\":\"private-thing\",\"version\":\"0.1\"}]'\n"));

        const auto result = scanOffThread(repo, repo);
        QVERIFY(result);
        QCOMPARE(result->manager(), QStringLiteral("uv"));
        QCOMPARE(result->status(), DependencyHealth::UpdatesAvailable);
        QCOMPARE(result->updates(),
                 (QList<DependencyUpdate> { python("alpha", "1.0", "3.0", DependencyUpdateType::Major,
                                                   DependencyUpdateOrigin::VenvOnly) }));
        QFile calls(log);
        QVERIFY(calls.open(QIODevice::ReadOnly));
        const QString python = PythonVenvFixture::python(venv);
        QCOMPARE(QString::fromUtf8(calls.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList { "pip list --outdated --format=json --python " + python,
                                "pip list --format=json --python " + python }));
    }

    void unreachableIndexIsNeverUpToDate()
    {
        // pip prints "[]" when it reaches no index; without uv the package-index check runs and
        // reaches nothing either.
        const QString repo = m_dir.filePath(QStringLiteral("offline"));
        const QString venv = repo + QStringLiteral("/.venv");
        QVERIFY(PythonVenvFixture::copy(m_template, venv));
        QVERIFY(PythonVenvFixture::addDistribution(venv, QStringLiteral("alpha"), QStringLiteral("1.0")));
        QString deadURL;
        {
            HttpTestServer closed([](int, const HttpTestServer::Request &, QTcpSocket *) {});
            QVERIFY(closed.listen());
            deadURL = closed.url().toString(QUrl::StripTrailingSlash);
        }
        QVERIFY(PythonVenvFixture::writePipConfig(venv, deadURL + QStringLiteral("/simple/")));
        const QString previous = DependencyScanner::pythonPackageIndexURL();
        DependencyScanner::setPythonPackageIndexURL(deadURL);
        const auto result = scanOffThread(repo, repo);
        DependencyScanner::setPythonPackageIndexURL(previous);
        QVERIFY(result);
        QCOMPARE(result->status(), DependencyHealth::Unknown);
        QCOMPARE(result->manager(), QStringLiteral("pip"));
        QCOMPARE(result->message().value_or(QString()),
                 QStringLiteral("Could not reach the package index to check for updates"));
    }

    void nearestEnvironmentWithoutConstraints()
    {
        QTemporaryDir repo;
        const QString project = repo.filePath(QStringLiteral("a/b"));
        QVERIFY(QDir().mkpath(project));
        QVERIFY(writeExecutable(repo.filePath(QStringLiteral(".venv/bin/python3")), "#!/bin/sh\nexit 1\n"));
        QVERIFY(writeExecutable(repo.filePath(QStringLiteral("a/.venv/bin/python3")), "#!/bin/sh\nexit 1\n"));
        QCOMPARE(DependencyScanner::detectPythonExecutable(project, repo.path()),
                 std::optional<QString>(repo.filePath(QStringLiteral("a/.venv/bin/python3"))));
        // The project's own environment wins at once, .venv/bin/python before venv/bin/python.
        QVERIFY(writeExecutable(project + QStringLiteral("/venv/bin/python"), "#!/bin/sh\nexit 1\n"));
        QVERIFY(writeExecutable(project + QStringLiteral("/.venv/bin/python"), "#!/bin/sh\nexit 1\n"));
        QCOMPARE(DependencyScanner::detectPythonExecutable(project, repo.path()),
                 std::optional<QString>(project + QStringLiteral("/.venv/bin/python")));
        // Environments above the repository root, or of a repository the project is not in, do not count.
        const QString other = repo.filePath(QStringLiteral("a/c"));
        QVERIFY(QDir().mkpath(other));
        QCOMPARE(DependencyScanner::detectPythonExecutable(other, other), std::nullopt);
        QCOMPARE(DependencyScanner::detectPythonExecutable(other, repo.filePath(QStringLiteral("b"))),
                 std::nullopt);
    }

    void environmentThatMeetsMoreMinimumsWins()
    {
        // The farther environment meets both minimums, the nearer one only requests'.
        const QString repo = m_dir.filePath(QStringLiteral("scored"));
        const QString project = repo + QStringLiteral("/apps/api");
        QVERIFY(QDir().mkpath(project));
        const QString nearVenv = repo + QStringLiteral("/apps/.venv");
        const QString farVenv = repo + QStringLiteral("/.venv");
        QVERIFY(PythonVenvFixture::copy(m_template, nearVenv));
        QVERIFY(PythonVenvFixture::copy(m_template, farVenv));
        QVERIFY(PythonVenvFixture::addDistribution(nearVenv, QStringLiteral("requests"),
                                                   QStringLiteral("2.31.0")));
        QVERIFY(
            PythonVenvFixture::addDistribution(nearVenv, QStringLiteral("Flask"), QStringLiteral("2.3.3")));
        QVERIFY(PythonVenvFixture::addDistribution(farVenv, QStringLiteral("requests"),
                                                   QStringLiteral("2.32.0")));
        QVERIFY(
            PythonVenvFixture::addDistribution(farVenv, QStringLiteral("Flask"), QStringLiteral("3.0.1")));
        TestFiles::writeFile(project + QStringLiteral("/requirements.txt"), "requests>=2.31.0\nflask>=3.0\n");
        QCOMPARE(DependencyScanner::detectPythonExecutable(project, repo),
                 std::optional<QString>(farVenv + QStringLiteral("/bin/python3")));
        // Equal scores: the nearer environment stays.
        TestFiles::writeFile(project + QStringLiteral("/requirements-dev.txt"), "flask>=1.0\n");
        QCOMPARE(DependencyScanner::detectPythonExecutable(project, repo),
                 std::optional<QString>(nearVenv + QStringLiteral("/bin/python3")));
    }

private:
    QTemporaryDir m_dir;
    QString m_template;
    PackageIndexStub m_index { { { QStringLiteral("alpha"), QStringLiteral("3.0") },
                                 { QStringLiteral("beta"), QStringLiteral("2.1") },
                                 { QStringLiteral("gamma"), QStringLiteral("1.0") },
                                 { QStringLiteral("delta"), QStringLiteral("1.2") } } };
};

QUORVANE_TEST_GUILESS_MAIN(TestPythonProjectCheck)
#include "tst_pythonprojectcheck.moc"
