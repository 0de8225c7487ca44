#include "common/PackageIndexStub.h"
#include "common/PythonVenvFixture.h"
#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "common/Watchdog.h"
#include "models/HomePath.h"
#include "services/core/AppConfiguration.h"
#include "services/dependencies/PackageIndexAnswers.h"
#include "services/dependencies/PackageIndexCheck.h"
#include "services/dependencies/PythonInterpreterDetection.h"
#include "services/dependencies/PythonProjectCheck.h"

#include <QTemporaryDir>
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
    return Watchdog::runWithin(
        [repoPath, projectPath] {
            return DependencyScanner::checkPythonProject(repoPath, projectPath).result;
        },
        240000);
}

// An address on 127.0.0.1 where nothing answers any more; empty when no port could be had.
QString deadAddress()
{
    HttpTestServer closed([](int, const HttpTestServer::Request &, QTcpSocket *) {});
    return closed.listen() ? closed.url().toString(QUrl::StripTrailingSlash) : QString();
}

// scanOffThread() of a project at the root of `repo`, with the app's own package-index check, the
// last fallback, asking `indexURL`.
std::optional<DependencyEcosystemResult> scanWithIndexCheckAt(const QString &indexURL, const QString &repo)
{
    const QString previous = DependencyScanner::pythonPackageIndexURL();
    DependencyScanner::setPythonPackageIndexURL(indexURL);
    std::optional<DependencyEcosystemResult> result = scanOffThread(repo, repo);
    DependencyScanner::setPythonPackageIndexURL(previous);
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

// Files relative to a project: path -> content.
using ProjectFiles = QList<QPair<QString, QByteArray>>;

// Contents that stand for something that is no regular file (see TestFiles::makeNonRegular).
const QByteArray fifoFile("\0fifo", 5);
const QByteArray deviceFile("\0device", 7);

void writeProjectFiles(const QString &project, const ProjectFiles &files)
{
    for (const auto &[path, content] : files) {
        const QString target = QDir(project).filePath(path);
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        if (content.startsWith('\0'))
            TestFiles::makeNonRegular(target, QString::fromLatin1(content.mid(1)));
        else
            TestFiles::writeFile(target, content);
    }
}

// The environment's interpreter becomes a shell script that runs the real one, kept beside it
// as bin/python3-real, and runs `checkPrefix` first for the check scripts (those run with -c).
bool wrapInterpreter(const QString &venv, const QByteArray &checkPrefix)
{
    const QString python = PythonVenvFixture::python(venv);
    const QString real = python + QStringLiteral("-real");
    if (!QFile::rename(python, real))
        return false;
    return writeExecutable(python,
                           "#!/bin/sh\nif [ \"$1\" = -c ]; then\n" + checkPrefix + "\nfi\nexec '"
                               + real.toUtf8() + "' \"$@\"\n");
}

// "3.11" for an environment with lib/python3.11.
QString pythonVersion(const QString &venv)
{
    return QFileInfo(QFileInfo(PythonVenvFixture::sitePackages(venv)).path()).fileName().mid(6);
}

const QByteArray hashedRequirements = "# pip-compile --generate-hashes\n"
                                      "alpha==1.0 \\\n"
                                      "    --hash=sha256:aaaa \\\n"
                                      "    --hash=sha256:bbbb\n"
                                      "    # via -r requirements.in\n"
                                      "gamma==1.0 \\\n"
                                      "    --hash=sha256:cccc\n"
                                      "zeta[fast]==2.0 ; python_version >= \"3\" \\\n"
                                      "    --hash=sha256:dddd\n";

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
            = DependencyScanner::checkPythonProject(repo.path(), repo.path()).result;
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
                     "Local virtualenv does not meet 1 requirement(s): alpha 1.0 installed, requirements.txt "
                     "wants >=2.0. Run install to sync. \u2022 "
                     "Local virtualenv lags behind requirements for 1 package(s); showing manifest + venv "
                     "sources \u2022 1 update(s) blocked by constraints: beta==2.1 blocked: gamma 1.0 "
                     "(installed) requires beta<2"));
    }

    void nothingOutdatedIsUpToDate()
    {
        const QString repo = m_dir.filePath(QStringLiteral("current"));
        const QString venv = repo + QStringLiteral("/venv");
        QVERIFY(environmentWithGamma(venv));
        const auto result = scanOffThread(repo, repo);
        QVERIFY(result);
        QCOMPARE(result->status(), DependencyHealth::UpToDate);
        QCOMPARE(result->manager(), QStringLiteral("pip"));
        QCOMPARE(result->message(), std::nullopt);
    }

    void requirementLayouts_data()
    {
        QTest::addColumn<ProjectFiles>("files");
        QTest::addColumn<DependencyHealth>("status");
        QTest::addColumn<QString>("message");
        // In every case the environment holds gamma 1.0 and Typing_Ext 1.0 (which requires gamma
        // and zeta), nothing else of the project's.
        const auto missing = [](const QString &names, int count) {
            return QStringLiteral(
                       "Local virtualenv is missing %1 required package(s): %2. Run install to sync.")
                .arg(count)
                .arg(names);
        };
        // pip's list is current, but most of what the requirement files ask for is not installed.
        QTest::newRow("requirement files") << ProjectFiles {
            { "requirements.txt",
              "gamma\ntyping.ext>=1.0  # comment\n-r other.txt\nskipped; python_version < '3'\n" },
            { "other.txt", "gamma\n" },
            { "requirements-dev.txt", "zeta[extra]==2.0\nalpha\nbeta>=1.0\n" }
        } << DependencyHealth::SyncNeeded << missing("alpha, beta, +1 more", 3);
        QTest::newRow("hashes and continuations")
            << ProjectFiles { { "requirements.txt", hashedRequirements } } << DependencyHealth::SyncNeeded
            << missing("alpha, zeta", 2);
        QTest::newRow("include in a subdirectory, relative to the including file") << ProjectFiles {
            { "requirements.txt", "gamma\n-r requirements/base.txt\n" },
            { "requirements/base.txt", "alpha>=1  # a comment\n--requirement common.txt\n" },
            { "requirements/common.txt", "zeta\n" }
        } << DependencyHealth::SyncNeeded << missing("alpha, zeta", 2);
        QTest::newRow("constraints only constrain")
            << ProjectFiles { { "requirements-dev.txt", "--requirement=base.txt\n" },
                              { "base.txt", "-c constraints.txt\ngamma\nzeta\n" },
                              { "constraints.txt", "alpha==1.0\nzeta==2.0\n-c more-constraints.txt\n" },
                              { "more-constraints.txt", "beta<3\n" } }
            << DependencyHealth::SyncNeeded << missing("zeta", 1);
        QTest::newRow("include cycle")
            << ProjectFiles { { "requirements.txt", "gamma\n-r a.txt\n" },
                              { "a.txt", "-r b.txt\nalpha\n" },
                              { "b.txt", "-r a.txt\n-r ./requirements.txt\nzeta\n" } }
            << DependencyHealth::SyncNeeded << missing("alpha, zeta", 2);
        QTest::newRow("byte-order mark")
            << ProjectFiles { { "requirements.txt", "\xEF\xBB\xBFzeta\r\ngamma\r\n" } }
            << DependencyHealth::SyncNeeded << missing("zeta", 1);
        QTest::newRow("pyproject.toml only")
            << ProjectFiles { { "pyproject.toml",
                                "[build-system]\nrequires = [\"setuptools\"]\n\n[project]\nname = \"app\"\n"
                                "dependencies = [\n  \"gamma>=1.0\",  # installed\n"
                                "  'zeta[fast]>=2; python_version >= \"3\"',\n"
                                "  \"skipped; python_version < '3'\",\n]\n\n"
                                "[project.optional-dependencies]\ndev = [\"alpha\"]\n" } }
            << DependencyHealth::SyncNeeded << missing("zeta", 1);
        QTest::newRow("requirement files before pyproject.toml")
            << ProjectFiles { { "requirements.txt", "gamma\n" },
                              { "pyproject.toml", "[project]\nname = \"app\"\ndependencies = [\"zeta\"]\n" } }
            << DependencyHealth::UpToDate << QString();
        QTest::newRow("pyproject.toml without a project table")
            << ProjectFiles { { "pyproject.toml", "[tool.poetry]\nname = \"app\"\n" } }
            << DependencyHealth::UpToDate << QString();
        // The interpreter itself, optional packages and those for other interpreters or platforms
        // are not required.
        QTest::newRow("Poetry's dependency table")
            << ProjectFiles { { "pyproject.toml",
                                "[tool.poetry]\nname = \"app\"\n\n[tool.poetry.dependencies]\n"
                                "python = \"^3.8\"\ngamma = \"^1.0\"\n\"typing.ext\" = \"*\"\n"
                                "zeta = { version = \"^2\", extras = [\"fast\"] }\n"
                                "alpha = { version = \"^1\", optional = true }\n"
                                "backport = { version = \"^1\", python = \"<3.8\" }\n"
                                "beta = [{ version = \"^1\", markers = \"sys_platform == 'win32'\" },\n"
                                "        { version = \"^2\", python = \"2.7 || <3.1\" }]\n"
                                "delta = [{ version = \"^1\", python = \"<3.8\" }, { version = \"^2\", "
                                "python = \">=3.8\" }]\n\n"
                                "[tool.poetry.group.dev.dependencies]\nomega = \"*\"\n" } }
            << DependencyHealth::SyncNeeded << missing("delta, zeta", 2);
        QTest::newRow("dynamic dependencies of a project not installed")
            << ProjectFiles { { "pyproject.toml",
                                "[project]\nname = \"app\"\ndynamic = [\"version\", \"dependencies\"]\n" } }
            << DependencyHealth::Error
            << "Could not check for missing requirements: pyproject.toml: the dependencies are dynamic and "
               "app is not installed in the environment to read them from; install the project to check them";
        // The environment's Typing_Ext lists its own requirements.
        QTest::newRow("dynamic dependencies of the installed project") << ProjectFiles {
            { "pyproject.toml", "[project]\nname = \"typing.ext\"\ndynamic = [\"dependencies\"]\n" }
        } << DependencyHealth::SyncNeeded << missing("zeta", 1);
        QTest::newRow("only the version dynamic")
            << ProjectFiles { { "pyproject.toml", "[project]\nname = \"app\"\ndynamic = [\"version\"]\n" } }
            << DependencyHealth::UpToDate << QString();
        QTest::newRow("unreadable pyproject.toml")
            << ProjectFiles { { "pyproject.toml", "[project]\ndependencies = [\"zeta\"\n" } }
            << DependencyHealth::Error
            << "Could not check for missing requirements: pyproject.toml: "; // then the TOML reader's words
        QTest::newRow("everything installed") << ProjectFiles {
            { "requirements.txt", "gamma==1.0 \\\n    --hash=sha256:cccc\n-c constraints.txt\n" },
            { "constraints.txt", "zeta==2.0\n" }
        } << DependencyHealth::UpToDate << QString();
    }

    void requirementLayouts()
    {
        QFETCH(ProjectFiles, files);
        QFETCH(DependencyHealth, status);
        QFETCH(QString, message);
        const QString repo = m_dir.filePath(QStringLiteral("layout-%1").arg(++m_cases));
        const QString project = repo + QStringLiteral("/app");
        const QString venv = project + QStringLiteral("/.venv");
        QVERIFY(environmentWithGamma(venv));
        QVERIFY(PythonVenvFixture::addDistribution(venv, QStringLiteral("Typing_Ext"), QStringLiteral("1.0"),
                                                   { QStringLiteral("gamma>=1"), QStringLiteral("zeta>=2"),
                                                     QStringLiteral("alpha; extra == \"dev\"") }));
        writeProjectFiles(project, files);
        checkLayout(repo, project, status, message);
    }

    void requirementsAgainstInstalledVersions_data()
    {
        QTest::addColumn<ProjectFiles>("files");
        QTest::addColumn<DependencyHealth>("status");
        QTest::addColumn<QString>("message");
        // The environment holds six 1.17.0, gamma 1.0, beta 2.1 and delta 1.3b1; the index has
        // nothing newer than those, so pip lists nothing outdated.
        const auto unmet = [](const QString &texts, int count) {
            return QStringLiteral(
                       "Local virtualenv does not meet %1 requirement(s): %2. Run install to sync.")
                .arg(count)
                .arg(texts);
        };
        const QString sixPinned = QStringLiteral("six 1.17.0 installed, requirements.txt wants ==1.16.0");
        QTest::newRow("pin below the installed version")
            << ProjectFiles { { "requirements.txt", "six==1.16.0\ngamma==1.0\n" } }
            << DependencyHealth::SyncNeeded << unmet(sixPinned, 1);
        QTest::newRow("pin above the installed version")
            << ProjectFiles { { "requirements.txt", "six==1.18.0\n" } } << DependencyHealth::SyncNeeded
            << unmet("six 1.17.0 installed, requirements.txt wants ==1.18.0", 1);
        QTest::newRow("minimum above the newest version")
            << ProjectFiles { { "requirements.txt", "six>=3.0\n" } } << DependencyHealth::SyncNeeded
            << unmet("six 1.17.0 installed, requirements.txt wants >=3.0", 1);
        QTest::newRow("upper bound") << ProjectFiles { { "requirements.txt", "six>=1.0,<1.17\n" } }
                                     << DependencyHealth::SyncNeeded
                                     << unmet("six 1.17.0 installed, requirements.txt wants <1.17,>=1.0", 1);
        QTest::newRow("compatible release not met")
            << ProjectFiles { { "requirements.txt", "beta~=2.0.1\n" } } << DependencyHealth::SyncNeeded
            << unmet("beta 2.1 installed, requirements.txt wants ~=2.0.1", 1);
        QTest::newRow("compatible release met") << ProjectFiles { { "requirements.txt", "beta~=2.0\n" } }
                                                << DependencyHealth::UpToDate << QString();
        QTest::newRow("extras") << ProjectFiles { { "requirements.txt", "six[tests]==1.16.0\n" } }
                                << DependencyHealth::SyncNeeded << unmet(sixPinned, 1);
        QTest::newRow("marker that does not apply")
            << ProjectFiles { { "requirements.txt", "six==1.16.0 ; python_version < \"3\"\nsix>=1.0\n" } }
            << DependencyHealth::UpToDate << QString();
        QTest::newRow("installed pre-release") << ProjectFiles { { "requirements.txt", "delta>=1.0\n" } }
                                               << DependencyHealth::UpToDate << QString();
        QTest::newRow("everything met") << ProjectFiles {
            { "requirements.txt", "six==1.17.0\ngamma>=1.0\nBeta>=2,<3 --hash=sha256:abcd\n" }
        } << DependencyHealth::UpToDate << QString();
        QTest::newRow("several, in reading order")
            << ProjectFiles { { "requirements.txt", "-r base/common.txt\ngamma>=2\n" },
                              { "base/common.txt", "six==1.16.0\nbeta<2\n" } }
            << DependencyHealth::SyncNeeded
            << unmet("gamma 1.0 installed, requirements.txt wants >=2; six 1.17.0 installed, base/common.txt "
                     "wants ==1.16.0; +1 more",
                     3);
        // pip holds what it installs to the constraints, and installs nothing only constrained.
        QTest::newRow("constraints of what is required")
            << ProjectFiles { { "requirements.txt", "six\n-c constraints.txt\n" },
                              { "constraints.txt", "six==1.16.0\ngamma==2.0\n" } }
            << DependencyHealth::SyncNeeded
            << unmet("six 1.17.0 installed, constraints.txt wants ==1.16.0", 1);
        QTest::newRow("pyproject.toml")
            << ProjectFiles { { "pyproject.toml",
                                "[project]\nname = \"app\"\ndependencies = [\"six<1.17\"]\n" } }
            << DependencyHealth::SyncNeeded << unmet("six 1.17.0 installed, pyproject.toml wants <1.17", 1);

        // What "pip install -r" stops at is the project's error.
        const QString unreadable = QStringLiteral("Could not read the requirements: ");
        QTest::newRow("missing include")
            << ProjectFiles { { "requirements.txt", "six\n-r base.txt\n" } } << DependencyHealth::Error
            << unreadable + "requirements.txt line 2: base.txt could not be read (No such file or directory)";
        QTest::newRow("missing constraints file in an included file")
            << ProjectFiles { { "requirements.txt", "six==1.16.0\n--requirement sub/base.txt\n" },
                              { "sub/base.txt", "gamma\n\n-c ../constraints.txt\n" } }
            << DependencyHealth::Error
            << unreadable
                + "sub/base.txt line 3: constraints.txt could not be read (No such file or directory)";
        QTest::newRow("rejected line")
            << ProjectFiles { { "requirements.txt",
                                "six\n# a comment\ngamma \\\n  ==1.0\notherpkg >>= 1.0\n" } }
            << DependencyHealth::Error
            << unreadable + "requirements.txt line 5: \"otherpkg >>= 1.0\" is not a valid requirement";
        QTest::newRow("rejected lines in two files")
            << ProjectFiles { { "requirements.txt", "-r base.txt\nsix== 1 2\n" },
                              { "base.txt", "gamma\nzeta >>= 1\n" } }
            << DependencyHealth::Error
            << unreadable
                + "requirements.txt line 2: \"six== 1 2\" is not a valid requirement; base.txt line 2: "
                  "\"zeta "
                  ">>= 1\" is not a valid requirement";
        QTest::newRow("long rejected line")
            << ProjectFiles { { "requirements.txt", "six\n" + QByteArray(200, 'x') + " >>= 1\n" } }
            << DependencyHealth::Error
            << unreadable + "requirements.txt line 2: \"" + QString(119, QLatin1Char('x'))
                + "\u2026\" is not a valid requirement";
        QTest::newRow("not UTF-8") << ProjectFiles { { "requirements.txt", "six\n# caf\xE9\n" } }
                                   << DependencyHealth::Error
                                   << unreadable + "requirements.txt could not be read (not UTF-8 text)";
        QTest::newRow("declared encoding")
            << ProjectFiles { { "requirements.txt", "# -*- coding: latin-1 -*-\nsix\n# caf\xE9\n" } }
            << DependencyHealth::UpToDate << QString();
        // A FIFO or a device in a file's place would hold the check, or feed it, without end.
        QTest::newRow("requirements.txt that is a FIFO")
            << ProjectFiles { { "requirements.txt", fifoFile } } << DependencyHealth::Error
            << "requirements.txt is not a regular file (a FIFO)";
        QTest::newRow("requirements.txt that is a link to /dev/zero")
            << ProjectFiles { { "requirements.txt", deviceFile } } << DependencyHealth::Error
            << "requirements.txt is not a regular file (a link to a character device)";
        QTest::newRow("pyproject.toml that is a FIFO")
            << ProjectFiles { { "pyproject.toml", fifoFile } } << DependencyHealth::Error
            << "pyproject.toml is not a regular file (a FIFO)";
        QTest::newRow("included file that is a FIFO")
            << ProjectFiles { { "requirements.txt", "six\n-r base.txt\n" }, { "base.txt", fifoFile } }
            << DependencyHealth::Error
            << unreadable
                + "requirements.txt line 2: base.txt could not be read (a FIFO, not a regular file)";
        QTest::newRow("included file that is a link to /dev/zero")
            << ProjectFiles { { "requirements.txt", "six\n-r base.txt\n" }, { "base.txt", deviceFile } }
            << DependencyHealth::Error
            << unreadable
                + "requirements.txt line 2: base.txt could not be read (a character device, not a regular "
                  "file)";
        // Addresses, paths and options are pip's to read.
        QTest::newRow("what pip reads itself") << ProjectFiles {
            { "requirements.txt",
              "./vendor/thing\nhttps://example.invalid/a-1.0.whl\nb-1.0+cpu-py3-none-any.whl\n-e .\n"
              "--index-url http://127.0.0.1:9/simple\nsix --hash=sha256:abcd\n" }
        } << DependencyHealth::UpToDate << QString();

        const QString missing = QStringLiteral(
            "Local virtualenv is missing 1 required package(s): requests. Run install to sync.");
        QTest::newRow("Pipfile package not installed") << ProjectFiles {
            { "Pipfile",
              "[[source]]\nurl = \"https://pypi.org/simple\"\nname = \"pypi\"\n\n"
              "[packages]\nsix = \"*\"\nrequests = {version = \">=2\", extras = [\"socks\"]}\n"
              "winonly = {version = \"*\", sys_platform = \"== 'win32'\"}\n"
              "old = {version = \"*\", markers = \"python_version < '3'\"}\n\n"
              "[dev-packages]\npytest = \"*\"\n" }
        } << DependencyHealth::SyncNeeded << missing;
        QTest::newRow("Pipfile pin not met")
            << ProjectFiles { { "Pipfile", "[packages]\nsix = \"==1.16.0\"\ngamma = \"1.0\"\n" } }
            << DependencyHealth::SyncNeeded << unmet("six 1.17.0 installed, Pipfile wants ==1.16.0", 1);
        QTest::newRow("Pipfile beside a pyproject.toml of tool settings")
            << ProjectFiles { { "pyproject.toml", "[tool.black]\nline-length = 100\n" },
                              { "Pipfile", "[packages]\nrequests = \"*\"\n" } }
            << DependencyHealth::SyncNeeded << missing;
        QTest::newRow("requirement files before the Pipfile")
            << ProjectFiles { { "requirements.txt", "six\n" },
                              { "Pipfile", "[packages]\nrequests = \"*\"\n" } }
            << DependencyHealth::UpToDate << QString();
        QTest::newRow("Pipfile entry that is no requirement")
            << ProjectFiles { { "Pipfile", "[packages]\nsix = \"== 1 2\"\n" } } << DependencyHealth::Error
            << unreadable + "Pipfile: \"six== 1 2\" is not a valid requirement";
        QTest::newRow("Pipfile version that is no text")
            << ProjectFiles { { "Pipfile", "[packages]\nsix = 1\n" } } << DependencyHealth::Error
            << "Could not check for missing requirements: Pipfile: the version of six in [packages] is not a "
               "string";
        QTest::newRow("unreadable Pipfile")
            << ProjectFiles { { "Pipfile", "[packages\nsix = \"*\"\n" } } << DependencyHealth::Error
            << "Could not check for missing requirements: Pipfile: "; // then the TOML reader's words
    }

    void requirementsAgainstInstalledVersions()
    {
        QFETCH(ProjectFiles, files);
        QFETCH(DependencyHealth, status);
        QFETCH(QString, message);
        // One environment at the repository's root serves every case's project.
        const QString repo = m_dir.filePath(QStringLiteral("versions"));
        const QString venv = repo + QStringLiteral("/.venv");
        if (!QFileInfo::exists(venv)) {
            QVERIFY(environmentWithGamma(venv));
            QVERIFY(
                PythonVenvFixture::addDistribution(venv, QStringLiteral("six"), QStringLiteral("1.17.0")));
            QVERIFY(PythonVenvFixture::addDistribution(venv, QStringLiteral("beta"), QStringLiteral("2.1")));
            QVERIFY(
                PythonVenvFixture::addDistribution(venv, QStringLiteral("delta"), QStringLiteral("1.3b1")));
        }
        const QString project = repo + QStringLiteral("/case-%1").arg(++m_cases);
        writeProjectFiles(project, files);
        checkLayout(repo, project, status, message);
    }

    void interpreterWithoutImportlibMetadata_data()
    {
        QTest::addColumn<QByteArray>("checkPrefix");
        QTest::addColumn<DependencyHealth>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("pipfile"); // none when empty
        // As a Python 3.7 fails on the check: its traceback ends on stderr.
        QTest::newRow("check fails")
            << QByteArray("echo 'Traceback (most recent call last):' >&2\n"
                          "echo '  File \"<string>\", line 9, in <module>' >&2\n"
                          "echo \"ModuleNotFoundError: No module named 'importlib.metadata'\" >&2\nexit 1")
            << DependencyHealth::Error
            << QStringLiteral("Could not check for missing requirements: ModuleNotFoundError: No module "
                              "named 'importlib.metadata'")
            << QByteArray();
        // An answer that is not a list of names is no answer.
        QTest::newRow("check prints no list")
            << QByteArray("echo '{\"missing\": [\"zeta\", 1]}'\nexit 0") << DependencyHealth::Error
            << QStringLiteral("Could not check for missing requirements: the check printed no list")
            << QByteArray();
        // The real interpreter without importlib.metadata and tomllib: pkg_resources and the
        // plain pyproject reader stand in.
        QTest::newRow("fallbacks") << QByteArray(
            "PYTHONPATH=\"$(dirname \"$0\")/../blocked\"\nexport PYTHONPATH")
                                   << DependencyHealth::SyncNeeded
                                   << QStringLiteral(
                                          "Local virtualenv is missing 1 required package(s): zeta. Run "
                                          "install to sync.")
                                   << QByteArray();
        QTest::newRow("no fallback") << QByteArray(
            "PYTHONPATH=\"$(dirname \"$0\")/../blocked-all\"\nexport PYTHONPATH")
                                     << DependencyHealth::Error
                                     << QStringLiteral(
                                            "Could not check for missing requirements: Python %1 has "
                                            "neither importlib.metadata nor pkg_resources")
                                     << QByteArray();
        // A Pipfile is TOML through and through; without a reader it is not guessed at.
        QTest::newRow("Pipfile without a TOML reader")
            << QByteArray("PYTHONPATH=\"$(dirname \"$0\")/../blocked-toml\"\nexport PYTHONPATH")
            << DependencyHealth::Error
            << QStringLiteral("Could not check for missing requirements: Pipfile: this Python has no TOML "
                              "reader (tomllib, from Python 3.11 on, or tomli), so its packages cannot be "
                              "checked")
            << QByteArray("[packages]\nzeta = \"*\"\n");
    }

    void interpreterWithoutImportlibMetadata()
    {
        QFETCH(QByteArray, checkPrefix);
        QFETCH(DependencyHealth, status);
        QFETCH(QString, message);
        QFETCH(QByteArray, pipfile);
        const QString repo = m_dir.filePath(QStringLiteral("old-%1").arg(++m_cases));
        const QString venv = repo + QStringLiteral("/.venv");
        QVERIFY(environmentWithGamma(venv));
        QVERIFY(
            PythonVenvFixture::addDistribution(venv, QStringLiteral("Typing_Ext"), QStringLiteral("1.0")));
        QVERIFY(QDir(venv).mkpath(QStringLiteral("blocked")));
        QVERIFY(QDir(venv).mkpath(QStringLiteral("blocked-all")));
        QVERIFY(QDir(venv).mkpath(QStringLiteral("blocked-toml")));
        const QByteArray blockedToml
            = "import sys\nsys.modules['tomllib'] = None\nsys.modules['tomli'] = None\n";
        const QByteArray blocked = blockedToml + "sys.modules['importlib.metadata'] = None\n";
        TestFiles::writeFile(venv + QStringLiteral("/blocked-toml/sitecustomize.py"), blockedToml);
        TestFiles::writeFile(venv + QStringLiteral("/blocked/sitecustomize.py"), blocked);
        TestFiles::writeFile(venv + QStringLiteral("/blocked-all/sitecustomize.py"),
                             blocked + "sys.modules['pkg_resources'] = None\n");
        // Environments of Python 3.12 and later come without setuptools.
        if (QByteArray(QTest::currentDataTag()) == "fallbacks"
            && !QFileInfo::exists(PythonVenvFixture::sitePackages(venv) + QStringLiteral("/pkg_resources")))
            QSKIP("this environment has no pkg_resources to fall back on");
        QVERIFY(wrapInterpreter(venv, checkPrefix));
        writeProjectFiles(repo,
                          { { "pyproject.toml",
                              "[project]\nname = \"app\"\ndependencies = [\n  \"typing.ext>=1\", \"gamma\",\n"
                              "  \"zeta\",  # not installed\n]\n" } });
        if (!pipfile.isEmpty())
            writeProjectFiles(repo, { { "Pipfile", pipfile } });
        const auto result = scanOffThread(repo, repo);
        QVERIFY(result);
        QCOMPARE(result->message().value_or(QString()),
                 message.contains(QLatin1String("%1")) ? message.arg(pythonVersion(venv)) : message);
        QCOMPARE(result->status(), status);
    }

    void brokenVirtualenvIsNotMissing_data()
    {
        QTest::addColumn<QString>("environment"); // relative to the repository
        QTest::addColumn<QString>("linkTarget"); // of bin/python3; none leaves bin/ empty
        QTest::addColumn<QString>("message");
        QTest::newRow("dangling link")
            << ".venv"
            << "/nonexistent/python3.9"
            << "Virtualenv .venv/ has no working interpreter (bin/python3 is missing). Recreate it to sync.";
        QTest::newRow("no interpreter at all")
            << "venv" << QString()
            << "Virtualenv venv/ has no working interpreter (bin/python is missing). Recreate it to sync.";
        QTest::newRow("above the project") << ".venv"
                                           << "python3.9"
                                           << "Virtualenv ../.venv/ has no working interpreter (bin/python3 "
                                              "is missing). Recreate it to sync.";
    }

    void brokenVirtualenvIsNotMissing()
    {
        QFETCH(QString, environment);
        QFETCH(QString, linkTarget);
        QFETCH(QString, message);
        QTemporaryDir repo;
        const QString project = repo.filePath(QStringLiteral("app"));
        const QString home = message.contains(QLatin1String("../")) ? repo.path() : project;
        const QString venv = QDir(home).filePath(environment);
        QVERIFY(PythonVenvFixture::copy(m_template, venv));
        QVERIFY(QDir().mkpath(project));
        for (const char *name : { "bin/python3", "bin/python", "bin/python3.11" })
            QFile::remove(QDir(venv).filePath(QString::fromLatin1(name)));
        if (!linkTarget.isEmpty()) {
            QVERIFY(QFile::link(linkTarget, QDir(venv).filePath(QStringLiteral("bin/python3"))));
            QVERIFY(
                QFile::link(QStringLiteral("python3"), QDir(venv).filePath(QStringLiteral("bin/python"))));
        }
        TestFiles::writeFile(project + QStringLiteral("/requirements.txt"), "gamma\n");
        const DependencyEcosystemResult result
            = DependencyScanner::checkPythonProject(repo.path(), project).result;
        QCOMPARE(result.message().value_or(QString()), message);
        QCOMPARE(result.status(), DependencyHealth::Error);
        QCOMPARE(result.manager(), QStringLiteral("pip"));
        // A folder that only shares the name is no virtualenv.
        QTemporaryDir other;
        QVERIFY(QDir().mkpath(other.filePath(QStringLiteral("venv/src"))));
        QCOMPARE(DependencyScanner::checkPythonProject(other.path(), other.path())
                     .result.message()
                     .value_or(QString()),
                 QStringLiteral("No local virtualenv found (.venv/ or venv/). Install to sync."));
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

    void unreachableIndexIsNeverUpToDate_data()
    {
        QTest::addColumn<QByteArray>("requirements");
        // Whether the package-index check asks the index stub at its simple API's address, which
        // answers 404 below it, instead of a closed port.
        QTest::addColumn<bool>("simpleAddress");
        QTest::addColumn<DependencyHealth>("status");
        QTest::addColumn<QString>("message"); // %1: the index stub's address
        QTest::newRow("nothing missing") << QByteArray() << false << DependencyHealth::Unknown
                                         << "Could not reach the package index to check for updates";
        // What is missing is known without the index.
        QTest::newRow("missing requirements")
            << QByteArray("alpha\nzeta\n") << false << DependencyHealth::SyncNeeded
            << "Local virtualenv is missing 1 required package(s): zeta. Run install to sync. \u2022 Could "
               "not "
               "reach the package index to check for updates";
        // The index answered, so the user learns what was asked and what came back.
        const QString refused
            = QStringLiteral("The package index answered 404 Not Found for %1/simple/pypi/alpha/json; check "
                             "pythonPackageIndexURL");
        QTest::newRow("index answers 404") << QByteArray() << true << DependencyHealth::Error << refused;
        QTest::newRow("index answers 404, missing requirements")
            << QByteArray("alpha\nzeta\n") << true << DependencyHealth::Error
            << "Local virtualenv is missing 1 required package(s): zeta. Run install to sync. \u2022 "
                + refused;
    }

    void unreachableIndexIsNeverUpToDate()
    {
        // pip prints "[]" when it reaches no index; without uv the package-index check runs and
        // reaches nothing either.
        QFETCH(QByteArray, requirements);
        QFETCH(bool, simpleAddress);
        QFETCH(DependencyHealth, status);
        QFETCH(QString, message);
        if (message.contains(QLatin1String("%1")))
            message = message.arg(m_index.baseURL());
        const QString repo = m_dir.filePath(QStringLiteral("offline-%1").arg(++m_cases));
        const QString venv = repo + QStringLiteral("/.venv");
        QVERIFY(PythonVenvFixture::copy(m_template, venv));
        QVERIFY(PythonVenvFixture::addDistribution(venv, QStringLiteral("alpha"), QStringLiteral("1.0")));
        if (!requirements.isEmpty())
            TestFiles::writeFile(repo + QStringLiteral("/requirements.txt"), requirements);
        const QString deadURL = deadAddress();
        QVERIFY(!deadURL.isEmpty());
        QVERIFY(PythonVenvFixture::writePipConfig(venv, deadURL + QStringLiteral("/simple/")));
        const auto result = scanWithIndexCheckAt(simpleAddress ? m_index.simpleURL() : deadURL, repo);
        QVERIFY(result);
        QCOMPARE(result->message().value_or(QString()), message);
        QCOMPARE(result->status(), status);
        QCOMPARE(result->manager(), QStringLiteral("pip"));
        QVERIFY(result->updates().isEmpty());
    }

    void pipLogAnswers_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QStringList>("notFound");
        QTest::addColumn<QString>("serverError");
        QTest::addColumn<QString>("noUsableAnswer");
        const QByteArray head = "2026-01-01T00:00:00,000 ";
        QTest::newRow("404 and 410, once each")
            << head
                + "Could not fetch URL http://i/simple/Private_Thing/: 404 Client Error: Not Found for url: "
                  "http://i/simple/private-thing/ - skipping\n"
                + head + "Could not fetch URL http://i/simple/gone/: 410 Client Error: Gone for url: x\n"
                + head + "Could not fetch URL http://i/simple/private-thing/: 404 Client Error: x\n"
            << QStringList { "gone", "private-thing" } << QString() << QString();
        QTest::newRow("another index has it")
            << head + "Could not fetch URL http://a/simple/beta/: 404 Client Error: Not Found for url: x\n"
                + head + "Fetched page http://b/simple/beta/ as text/html\n" + head
                + "  Found link http://b/simple/beta/beta-1.0.tar.gz (from http://b/simple/beta/), version: "
                  "1.0\n"
            << QStringList() << QString() << QString();
        QTest::newRow("retries ran out on a server error, no user information shown")
            << head
                + "Could not fetch URL https://user:secret@i.example/simple/boom/: "
                  "HTTPSConnectionPool(host='i."
                  "example', port=443): Max retries exceeded with url: /simple/boom/ (Caused by "
                  "ResponseError('too many 503 error responses')) - skipping\n"
                + head
                + "Could not fetch URL http://i/simple/later/: 502 Server Error: Bad Gateway for url: x\n"
            << QStringList()
            << "The package index answered 503 Service Unavailable for https://i.example/simple/boom/"
            << QString();
        QTest::newRow("unreachable is neither") << head
                + "Could not fetch URL http://i/simple/a/: connection error: Connection refused - skipping\n"
                                                << QStringList() << QString() << QString();
        // A server that is no index answers every page with 200: pip skips or reads each and
        // finds no version anywhere.
        const QByteArray skipped
            = "WARNING: Skipping page https://token@i/simple/pip/ because the GET request got Content-Type: "
              "application/json. The only supported Content-Types are application/vnd.pypi.simple.v1+json, "
              "application/vnd.pypi.simple.v1+html, and text/html\n";
        QTest::newRow("every page skipped")
            << head + skipped + head + "Skipping link: not a file: http://i/simple/pip/\n" + head
                + "WARNING: Skipping page http://i/simple/alpha/ because the GET request got Content-Type: "
                  "text/plain. The only supported Content-Types are text/html\n"
            << QStringList() << QString()
            << "The package index gave no usable answer: Skipping page https://i/simple/pip/ because the "
               "GET request got Content-Type: application/json";
        QTest::newRow("pages without files")
            << head + "Fetched page http://i/simple/pip/ as text/html\n" + head
                + "  Skipping link: not a file: http://i/login (from http://i/simple/pip/)\n" + head
                + "  Skipping link: unsupported archive format: .html: http://i/terms.html (from "
                  "http://i/simple/pip/)\n"
                + head + "Skipping link: not a file: http://i/simple/pip/\n" + head
                + "Could not fetch URL http://i/simple/x/: 404 Client Error: Not Found for url: x\n" + head
                + "Fetched page http://i/simple/alpha/ as text/html\n"
            << QStringList { "x" } << QString()
            << "The package index gave no usable answer: http://i/simple/pip/ lists no versions";
        // One answer is enough: the packages it did not answer are skipped as before.
        QTest::newRow("one page answered")
            << head + skipped + head + "Fetched page http://i/simple/alpha/ as text/html\n" + head
                + "  Found link http://i/simple/alpha/alpha-1.0-py3-none-any.whl (from "
                  "http://i/simple/alpha/), version: 1.0\n"
            << QStringList() << QString() << QString();
        // A real page whose files this interpreter cannot use still is an answer.
        QTest::newRow("only files this interpreter cannot use")
            << head + "Fetched page http://i/simple/alpha/ as text/html\n" + head
                + "  Skipping link: none of the wheel's tags (cp27-cp27m-win32) are compatible (run pip "
                  "debug --verbose to show compatible tags): http://i/a/alpha-1.0-cp27-cp27m-win32.whl (from "
                  "http://i/simple/alpha/)\n"
            << QStringList() << QString() << QString();
    }

    void pipLogAnswers()
    {
        QFETCH(QByteArray, log);
        QFETCH(QStringList, notFound);
        QFETCH(QString, serverError);
        QFETCH(QString, noUsableAnswer);
        const DependencyScanner::PackageIndexAnswers answers
            = DependencyScanner::packageIndexAnswersFromPipLog(log);
        QCOMPARE(answers.notFound, notFound);
        QCOMPARE(answers.serverError.value_or(QString()), serverError);
        QCOMPARE(answers.noUsableAnswer.value_or(QString()), noUsableAnswer);
    }

    void indexThatAnswersNothingUsable_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QByteArray>("contentType"); // of the 200 answer for `junkFor`; none when empty
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("junkFor"); // a package, or every request when empty
        QTest::addColumn<DependencyHealth>("status");
        QTest::addColumn<QString>("message"); // a pattern; %1: the index's address
        const QStringList both { QStringLiteral("alpha"), QStringLiteral("gamma") };
        QTest::newRow("index answers, nothing outdated")
            << QStringList { "gamma" } << QByteArray() << QByteArray() << QString()
            << DependencyHealth::UpToDate << QString();
        QTest::newRow("index answers, one outdated") << both << QByteArray() << QByteArray() << QString()
                                                     << DependencyHealth::UpdatesAvailable << QString();
        QTest::newRow("JSON error body with status 200")
            << both << QByteArray("application/json")
            << QByteArray("{\"error\": \"Service unavailable, try again later\"}") << QString()
            << DependencyHealth::Unknown
            << "The package index gave no usable answer: Skipping page %1/simple/[a-z]+/ because the GET "
               "request got Content-Type: application/json";
        QTest::newRow("login page")
            << both << QByteArray("text/html; charset=utf-8")
            << QByteArray("<!DOCTYPE html><html><body><form action=\"/login\"><input name=\"user\">"
                          "</form><a href=\"/forgot\">Forgot?</a> <a href=\"/terms.html\">Terms</a>"
                          "</body></html>")
            << QString() << DependencyHealth::Unknown
            << "The package index gave no usable answer: %1/simple/[a-z]+/ lists no versions";
        // Another package was answered: what was skipped stays unlisted, as for a 404.
        QTest::newRow("JSON error body for one package")
            << both << QByteArray("application/json") << QByteArray("{\"error\": \"no\"}")
            << QStringLiteral("alpha") << DependencyHealth::UpToDate << QString();
    }

    void indexThatAnswersNothingUsable()
    {
        QFETCH(QStringList, installed);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, junkFor);
        QFETCH(DependencyHealth, status);
        QFETCH(QString, message);
        PackageIndexStub index({ { QStringLiteral("alpha"), QStringLiteral("3.0") },
                                 { QStringLiteral("gamma"), QStringLiteral("1.0") } });
        QVERIFY(index.listen());
        if (!contentType.isEmpty())
            index.answerWithBody(contentType, body, junkFor);
        const QString repo = m_dir.filePath(QStringLiteral("unusable-%1").arg(++m_cases));
        const QString venv = repo + QStringLiteral("/.venv");
        QVERIFY(PythonVenvFixture::copy(m_template, venv));
        QVERIFY(PythonVenvFixture::writePipConfig(venv, index.simpleURL()));
        for (const QString &name : installed)
            QVERIFY(PythonVenvFixture::addDistribution(venv, name, QStringLiteral("1.0")));
        // The package-index check, the last fallback, reaches nothing either.
        const QString deadURL = deadAddress();
        QVERIFY(!deadURL.isEmpty());
        const auto result = scanWithIndexCheckAt(deadURL, repo);
        QVERIFY(result);
        const QString shown = result->message().value_or(QString());
        const QRegularExpression expected(QRegularExpression::anchoredPattern(
            message.contains(QLatin1String("%1")) ? message.arg(QRegularExpression::escape(index.baseURL()))
                                                  : message));
        QVERIFY2(expected.match(shown).hasMatch(), qPrintable(shown));
        QCOMPARE(result->status(), status);
        QCOMPARE(result->manager(), QStringLiteral("pip"));
        QCOMPARE(result->updates().isEmpty(), status != DependencyHealth::UpdatesAvailable);
    }

    void packageIndexCheckNeedsAUsableAnswer_data()
    {
        QTest::addColumn<QByteArray>("contentType"); // of every 200 answer; none when empty
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("checkPrefix"); // run before each check script; none when empty
        QTest::addColumn<DependencyHealth>("status");
        QTest::addColumn<QString>("message"); // %1: the index's address
        QTest::newRow("index answers") << QByteArray() << QByteArray() << QByteArray()
                                       << DependencyHealth::UpdatesAvailable << QString();
        QTest::newRow("JSON error body with status 200")
            << QByteArray("application/json") << QByteArray("{\"message\": \"Service unavailable\"}")
            << QByteArray() << DependencyHealth::Unknown
            << "The package index gave no usable answer: %1/pypi/alpha/json answered JSON without a version";
        QTest::newRow("login page")
            << QByteArray("text/html") << QByteArray("<html><body>Sign in</body></html>") << QByteArray()
            << DependencyHealth::Unknown
            << "The package index gave no usable answer: %1/pypi/alpha/json answered text/html, not JSON";
        // Whatever made the check print something else, nothing was learnt about updates.
        QTest::newRow("check prints no answer")
            << QByteArray() << QByteArray()
            << QByteArray("case \"$2\" in *'JSON API for the newest'*) echo 'Welcome!'; exit 0;; esac")
            << DependencyHealth::Error << "Could not check PyPI for updates";
    }

    void packageIndexCheckNeedsAUsableAnswer()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, checkPrefix);
        QFETCH(DependencyHealth, status);
        QFETCH(QString, message);
        PackageIndexStub index({ { QStringLiteral("alpha"), QStringLiteral("3.0") } });
        QVERIFY(index.listen());
        if (!contentType.isEmpty())
            index.answerWithBody(contentType, body);
        // No pip, and a uv that lists what is installed but not what is outdated.
        const QString repo = m_dir.filePath(QStringLiteral("api-%1").arg(++m_cases));
        const QString venv = repo + QStringLiteral("/.venv");
        QVERIFY(PythonVenvFixture::create(venv, false));
        if (!checkPrefix.isEmpty())
            QVERIFY(wrapInterpreter(venv, checkPrefix));
        QVERIFY(writeExecutable(uvStubPath(),
                                "#!/bin/sh\ncase \" $* \" in *' --outdated '*) exit 2;; esac\n"
                                "printf '%s' '[{\"name\":\"alpha\",\"version\":\"1.0\"}]'\n"));
        const auto result = scanWithIndexCheckAt(index.baseURL(), repo);
        QVERIFY(result);
        QCOMPARE(result->message().value_or(QString()),
                 message.contains(QLatin1String("%1")) ? message.arg(index.baseURL()) : message);
        QCOMPARE(result->status(), status);
        QCOMPARE(result->manager(), QStringLiteral("uv"));
        QCOMPARE(result->updates().isEmpty(), status != DependencyHealth::UpdatesAvailable);
    }

    void indexAnswersBesidesPackages_data()
    {
        QTest::addColumn<QStringList>("installed"); // beside gamma, which the index has
        QTest::addColumn<QByteArray>("requirements");
        QTest::addColumn<QString>("failing"); // answered with `failStatus`; "*" for every package
        QTest::addColumn<int>("failStatus");
        QTest::addColumn<DependencyHealth>("status");
        QTest::addColumn<QString>("message"); // its start; %1: the index's address
        QTest::newRow("404 for a requirement")
            << QStringList { "private-thing" } << QByteArray("gamma\nPrivate_Thing>=0.1\n") << QString() << 0
            << DependencyHealth::Error
            << "The package index does not have Private_Thing; check the name or the index";
        // pip itself is not on the stub either.
        QTest::newRow("404 for what nothing requires")
            << QStringList { "private-thing" } << QByteArray("gamma\n") << QString() << 0
            << DependencyHealth::UpToDate << QString();
        QTest::newRow("500 for one package")
            << QStringList { "boom" } << QByteArray() << "boom" << 500 << DependencyHealth::Error
            << "The package index answered 500 Internal Server Error for %1/simple/boom/";
        // The package-index check cannot reach its own index, which is not what failed.
        QTest::newRow("503 for every package")
            << QStringList() << QByteArray() << "*" << 503 << DependencyHealth::Error
            << "The package index answered 503 Service Unavailable for %1/simple/";
    }

    void indexAnswersBesidesPackages()
    {
        QFETCH(QStringList, installed);
        QFETCH(QByteArray, requirements);
        QFETCH(QString, failing);
        QFETCH(int, failStatus);
        QFETCH(DependencyHealth, status);
        QFETCH(QString, message);
        PackageIndexStub index({ { QStringLiteral("gamma"), QStringLiteral("1.0") } });
        QVERIFY(index.listen());
        if (!failing.isEmpty())
            index.answerWith(failStatus, failing == QLatin1String("*") ? QString() : failing);
        if (message.contains(QLatin1String("%1")))
            message = message.arg(index.baseURL());
        const QString repo = m_dir.filePath(QStringLiteral("answers-%1").arg(++m_cases));
        const QString venv = repo + QStringLiteral("/.venv");
        QVERIFY(PythonVenvFixture::copy(m_template, venv));
        QVERIFY(PythonVenvFixture::writePipConfig(venv, index.simpleURL()));
        for (const QString &name : installed << QStringLiteral("gamma"))
            QVERIFY(PythonVenvFixture::addDistribution(venv, name, QStringLiteral("1.0")));
        if (!requirements.isEmpty())
            TestFiles::writeFile(repo + QStringLiteral("/requirements.txt"), requirements);
        const QString deadURL = deadAddress();
        QVERIFY(!deadURL.isEmpty());
        const auto result = scanWithIndexCheckAt(deadURL, repo);
        QVERIFY(result);
        const QString shown = result->message().value_or(QStringLiteral("<none>"));
        QVERIFY2(message.isEmpty() ? !result->message() : shown.startsWith(message), qPrintable(shown));
        QCOMPARE(result->status(), status);
        QCOMPARE(result->manager(), QStringLiteral("pip"));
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
    // The check of the project has this status and message (for an error, a message that starts
    // so), and lists no updates.
    void checkLayout(const QString &repo, const QString &project, DependencyHealth status,
                     const QString &message)
    {
        const auto result = scanOffThread(repo, project);
        QVERIFY(result);
        if (status == DependencyHealth::Error)
            QVERIFY2(result->message().value_or(QString()).startsWith(message),
                     qPrintable(result->message().value_or(QString())));
        else
            QCOMPARE(result->message().value_or(QString()), message);
        QCOMPARE(result->status(), status);
        QCOMPARE(result->manager(), QStringLiteral("pip"));
        QVERIFY(result->updates().isEmpty());
    }

    // A copy of the template environment whose pip asks the index stub, holding gamma 1.0.
    bool environmentWithGamma(const QString &venv) const
    {
        return PythonVenvFixture::copy(m_template, venv)
            && PythonVenvFixture::writePipConfig(venv, m_index.simpleURL())
            && PythonVenvFixture::addDistribution(venv, QStringLiteral("gamma"), QStringLiteral("1.0"));
    }

    QTemporaryDir m_dir;
    QString m_template;
    int m_cases = 0;
    PackageIndexStub m_index { { { QStringLiteral("alpha"), QStringLiteral("3.0") },
                                 { QStringLiteral("beta"), QStringLiteral("2.1") },
                                 { QStringLiteral("gamma"), QStringLiteral("1.0") },
                                 { QStringLiteral("delta"), QStringLiteral("1.2") },
                                 { QStringLiteral("six"), QStringLiteral("1.17.0") },
                                 { QStringLiteral("typing.ext"), QStringLiteral("1.0") } } };
};

QUORVANE_TEST_GUILESS_MAIN(TestPythonProjectCheck)
#include "tst_pythonprojectcheck.moc"
