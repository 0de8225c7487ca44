/*
 * Tests the Python update pipeline: reading JSON text into blocked-package and origin maps,
 * filtering updates, composing status messages, ordering constraint files, marking updates blocked
 * by installed requirements or constraint files, classifying origins, and running the whole
 * pipeline. initTestCase builds one virtual environment that all cases share, with stub
 * distributions whose declared requirements create version caps. Tests that need an interpreter
 * pass PythonVenvFixture::python(m_venv), so initTestCase must run first. Each case writes its
 * project files into a fresh temporary directory.
 */
#include "common/PythonVenvFixture.h"
#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "services/dependencies/PythonUpdatePipeline.h"

#include <QTemporaryDir>
#include <QtTest>

using Updates = QList<DependencyUpdate>;
Q_DECLARE_METATYPE(Updates)

namespace {

// Builds a Python-ecosystem update with Unknown type and origin by default, so each case states
// only the fields it checks.
DependencyUpdate python(const QString &package, const QString &current, const QString &latest,
                        DependencyUpdateType type = DependencyUpdateType::Unknown,
                        DependencyUpdateOrigin origin = DependencyUpdateOrigin::Unknown)
{
    return DependencyUpdate(DependencyEcosystem::Python, package, current, latest, type, origin);
}

// "path=content" below the directory.
void writeFiles(const QString &directory, const QStringList &files)
{
    for (const QString &file : files) {
        // Each entry is split at its first '='. section(…, 1) with no end takes every later
        // section, so "constraints.txt=idna==3.7" gives the path "constraints.txt" and the content
        // "idna==3.7".
        const QString path = QDir(directory).filePath(file.section(QLatin1Char('='), 0, 0));
        // Creating the parent directories lets entries such as "base/common.txt" or "pins/c.txt"
        // be written below the project.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        TestFiles::writeFile(path, file.section(QLatin1Char('='), 1).toUtf8());
    }
}

} // namespace

class TestPythonUpdatePipeline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // One environment for all cases: gamma caps beta below 2, epsilon caps zeta only on Python 2.
        m_venv = m_dir.filePath(QStringLiteral(".venv"));
        QVERIFY(PythonVenvFixture::create(m_venv));
        // Nothing here needs an index; the configuration only keeps pip from looking for one.
        QVERIFY(PythonVenvFixture::writePipConfig(m_venv, QStringLiteral("http://127.0.0.1:9/simple/")));
        // beta 1.0 is installed, and gamma declares beta<2, so later cases expect an update of
        // beta to 2.1 to be blocked.
        QVERIFY(PythonVenvFixture::addDistribution(m_venv, QStringLiteral("beta"), QStringLiteral("1.0")));
        QVERIFY(PythonVenvFixture::addDistribution(m_venv, QStringLiteral("gamma"), QStringLiteral("1.0"),
                                                   { QStringLiteral("beta<2") }));
        QVERIFY(PythonVenvFixture::addDistribution(m_venv, QStringLiteral("zeta"), QStringLiteral("1.0")));
        QVERIFY(PythonVenvFixture::addDistribution(m_venv, QStringLiteral("epsilon"), QStringLiteral("1.0"),
                                                   { QStringLiteral("zeta<2; python_version < \"3\"") }));
    }

    // Each entry is keyed by the normalised name ("Foo_Bar" becomes "foo-bar") and holds
    // "Package==latest blocked: reason" in the written spelling. An element without a reason is
    // dropped. A "blocked" value that is not an array, or a top level that is not an object, makes
    // the whole result empty. An empty array is still readable.
    void parseBlockedOutput_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("one")
            << R"({"blocked":[{"package":"Foo_Bar","latest":"2.1","reason":"x 1 (installed) requires foo-bar<2"}]})"
            << true << QStringList { "foo-bar=Foo_Bar==2.1 blocked: x 1 (installed) requires foo-bar<2" };
        QTest::newRow("element without reason skipped")
            << R"({"blocked":[{"package":"a","latest":"2"},{"package":"b","latest":"3","reason":"r"}]})"
            << true << QStringList { "b=b==3 blocked: r" };
        QTest::newRow("empty") << R"({"blocked":[]})" << true << QStringList {};
        QTest::newRow("no array") << R"({"blocked":{}})" << false << QStringList {};
        QTest::newRow("not an object") << "[]" << false << QStringList {};
    }

    void parseBlockedOutput()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        QFETCH(QStringList, entries);
        const auto map = DependencyScanner::parsePythonBlockedPackagesJSON(text);
        QCOMPARE(map.has_value(), readable);
        if (!map)
            return;
        QStringList actual;
        for (auto it = map->cbegin(); it != map->cend(); ++it)
            actual.append(it.key() + QLatin1Char('=') + it.value());
        QCOMPARE(actual, entries);
    }

    // The known origin strings map to their enum values and an unknown string maps to Unknown. A
    // value that is not a string, as in the last check, rejects the whole map.
    void parseOriginOutput()
    {
        const auto origins = DependencyScanner::parsePythonOriginMapJSON(QStringLiteral(
            R"({"a":"manifestDirect","b":"manifestTransitive","c":"venvOnly","d":"elsewhere"})"));
        QVERIFY(origins);
        QCOMPARE(origins->value(QStringLiteral("a")), DependencyUpdateOrigin::ManifestDirect);
        QCOMPARE(origins->value(QStringLiteral("b")), DependencyUpdateOrigin::ManifestTransitive);
        QCOMPARE(origins->value(QStringLiteral("c")), DependencyUpdateOrigin::VenvOnly);
        QCOMPARE(origins->value(QStringLiteral("d")), DependencyUpdateOrigin::Unknown);
        QVERIFY(!DependencyScanner::parsePythonOriginMapJSON(QStringLiteral(R"({"a":1})")));
    }

    // Updates whose latest equals current, or is lower ("down" goes from 2.0 to 1.9), are dropped.
    // Versions that cannot be compared as numbers, like "dev" and "main", are kept, and the order
    // of the survivors is preserved.
    void normalization()
    {
        const Updates updates { python("same", "1.0", "1.0"),
                                python("down", "2.0", "1.9", DependencyUpdateType::Blocked),
                                python("up", "1.0", "1.1", DependencyUpdateType::Minor),
                                python("odd", "dev", "main") };
        QCOMPARE(DependencyScanner::normalizedPythonUpdates(updates),
                 (Updates { python("up", "1.0", "1.1", DependencyUpdateType::Minor),
                            python("odd", "dev", "main") }));
    }

    // The blocked message counts all the reasons but shows only the first two, joined by " | " and
    // followed by "+N more". The composite message joins the drift part and the blocked part with
    // a bullet, and it is null when both parts are empty.
    void messages()
    {
        QCOMPARE(DependencyScanner::pythonBlockedUpdatesMessage({}), std::nullopt);
        QCOMPARE(DependencyScanner::pythonBlockedUpdatesMessage(
                     { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") })
                     .value_or(QString()),
                 QStringLiteral("3 update(s) blocked by constraints: a | b | +1 more"));
        QCOMPARE(
            DependencyScanner::pythonCompositeMessage(1, { QStringLiteral("a") }, {}).value_or(QString()),
            QStringLiteral("Local virtualenv lags behind requirements for 1 package(s); showing resolved "
                           "sources \u2022 1 update(s) blocked by constraints: a"));
        QCOMPARE(DependencyScanner::pythonCompositeMessage(0, {}, {}), std::nullopt);
    }

    // Plain byte order would list "requirements-housekeeping.txt" first, because '-' sorts before
    // '.', but requirements.txt is expected first. The order in which the files were written must
    // not matter either.
    void constraintFilesInOrder()
    {
        QTemporaryDir dir;
        TestFiles::writeFile(dir.filePath(QStringLiteral("requirements-housekeeping.txt")));
        TestFiles::writeFile(dir.filePath(QStringLiteral("requirements.txt")));
        QCOMPARE(DependencyScanner::pythonConstraintFiles(dir.path()),
                 (QStringList { dir.filePath(QStringLiteral("requirements.txt")),
                                dir.filePath(QStringLiteral("requirements-housekeeping.txt")) }));
    }

    // With no dev file, the reason names the installed gamma. A gamma==1.0 pin in the dev file
    // names that file instead, even behind a byte-order mark and with hash continuation lines. A
    // pin to 0.9, which differs from the installed 1.0, blocks nothing.
    void blockedByInstalledRequirements_data()
    {
        QTest::addColumn<QByteArray>("devRequirements");
        QTest::addColumn<QStringList>("reasons");
        QTest::newRow("installed") << QByteArray()
                                   << QStringList {
                                          "beta==2.1 blocked: gamma 1.0 (installed) requires beta<2"
                                      };
        QTest::newRow("pinned")
            << QByteArray("gamma==1.0  # keep\n")
            << QStringList {
                   "beta==2.1 blocked: gamma 1.0 (pinned in requirements-dev.txt) requires beta<2"
               };
        // A pip-compile file with hashes, saved with a byte-order mark.
        QTest::newRow("pinned with hashes")
            << QByteArray("\xEF\xBB\xBFgamma==1.0 \\\n    --hash=sha256:aaaa \\\n    --hash=sha256:bbbb\n")
            << QStringList {
                   "beta==2.1 blocked: gamma 1.0 (pinned in requirements-dev.txt) requires beta<2"
               };
        QTest::newRow("stale pin blocks nothing") << QByteArray("gamma==0.9\n") << QStringList {};
    }

    void blockedByInstalledRequirements()
    {
        QFETCH(QByteArray, devRequirements);
        QFETCH(QStringList, reasons);
        QTemporaryDir project;
        if (!devRequirements.isEmpty())
            TestFiles::writeFile(project.filePath(QStringLiteral("requirements-dev.txt")), devRequirements);
        const Updates updates { python("beta", "1.0", "2.1", DependencyUpdateType::Major),
                                python("zeta", "1.0", "2.1", DependencyUpdateType::Major) };
        const auto marked = DependencyScanner::markBlockedPythonUpdates(updates, project.path(),
                                                                        PythonVenvFixture::python(m_venv));
        QCOMPARE(marked.blockedReasons, reasons);
        // beta turns Blocked exactly when a reason is expected. Otherwise its Major type is left
        // alone.
        QCOMPARE(marked.updates.at(0).updateType(),
                 reasons.isEmpty() ? DependencyUpdateType::Major : DependencyUpdateType::Blocked);
        // zeta's cap holds only on Python 2.
        QCOMPARE(marked.updates.at(1), updates.at(1));
    }

    // The reason gives the constraint's file name without its directories. Names match regardless
    // of case and separators ("IDNA", "Zope.Interface"), and versions compare by number: idna<3.8
    // blocks 3.10 because 10 > 8. The --constraint= form and a path relative to the including file
    // (../pins/c.txt from base/) are both followed.
    void constraintsHoldUpdates_data()
    {
        // files: "path=content" below the project.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("reasons");
        QTest::newRow("constraint file of requirements.txt")
            << QStringList { "requirements.txt=gamma\n-c constraints.txt\n", "constraints.txt=idna==3.7\n" }
            << QStringList { "idna==3.10 blocked: constraint idna==3.7 in constraints.txt" };
        QTest::newRow("through an include, with a marker that holds")
            << QStringList { "requirements-dev.txt=-r base/common.txt\n",
                             "base/common.txt=--constraint=../pins/c.txt\n",
                             "pins/c.txt=IDNA<3.8 ; python_version >= '3'\n" }
            << QStringList { "idna==3.10 blocked: constraint IDNA<3.8 in c.txt" };
        QTest::newRow("dotted name") << QStringList { "requirements.txt=-c c.txt\n",
                                                      "c.txt=Zope.Interface<6\n" }
                                     << QStringList { "zope_interface==6.0 blocked: constraint "
                                                      "Zope.Interface<6 in c.txt" };
        QTest::newRow("constraint that allows the newest")
            << QStringList { "requirements.txt=-c c.txt\n", "c.txt=idna>=3\n" } << QStringList {};
        QTest::newRow("marker that does not hold")
            << QStringList { "requirements.txt=-c c.txt\n", "c.txt=idna==3.7; python_version < '3'\n" }
            << QStringList {};
        // A requirement's own pin is the manifest's to change, no constraint.
        QTest::newRow("requirement pin") << QStringList { "requirements.txt=idna==3.7\n" } << QStringList {};
    }

    void constraintsHoldUpdates()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, reasons);
        QTemporaryDir project;
        writeFiles(project.path(), files);
        const Updates updates { python("idna", "3.7", "3.10", DependencyUpdateType::Minor),
                                python("zope_interface", "5.0", "6.0", DependencyUpdateType::Major) };
        const auto marked = DependencyScanner::markBlockedPythonUpdates(updates, project.path(),
                                                                        PythonVenvFixture::python(m_venv));
        QCOMPARE(marked.blockedReasons, reasons);
        // Each row yields at most one reason, so an update counts as blocked exactly when the
        // first reason starts with its package name followed by "==".
        for (qsizetype i = 0; i < updates.size(); ++i) {
            const bool blocked
                = !reasons.isEmpty() && reasons.first().startsWith(updates.at(i).package() + "==");
            QCOMPARE(marked.updates.at(i).updateType(),
                     blocked ? DependencyUpdateType::Blocked : updates.at(i).updateType());
        }
    }

    // Through the full pipeline, the constrained idna update stays in the list, typed Blocked. It
    // is marked VenvOnly because requirements.txt names only gamma, and a constraint file names
    // nothing required. With no drift, the message is the blocked part alone.
    void constraintPinnedUpdateIsNotOffered()
    {
        QTemporaryDir project;
        writeFiles(project.path(),
                   { "requirements.txt=gamma\n-c constraints.txt\n", "constraints.txt=idna==3.7\n" });
        const DependencyEcosystemResult result = DependencyScanner::runPythonUpdatePipeline(
            { python("idna", "3.7", "3.10", DependencyUpdateType::Minor) }, project.path(),
            QStringLiteral("."), PythonVenvFixture::python(m_venv), QStringLiteral("pip"));
        QCOMPARE(result.status(), DependencyHealth::Constraints);
        QCOMPARE(result.updates(),
                 (Updates { python("idna", "3.7", "3.10", DependencyUpdateType::Blocked,
                                   DependencyUpdateOrigin::VenvOnly) }));
        QCOMPARE(
            result.message().value_or(QString()),
            QStringLiteral("1 update(s) blocked by constraints: idna==3.10 blocked: constraint idna==3.7 in "
                           "constraints.txt"));
    }

    void longListsTravelInAFile()
    {
        // Far more than one command-line argument may hold (128 KiB on Linux).
        Updates updates;
        // The names alone come to about 143,000 bytes: 32 characters of prefix plus up to four
        // digits, over 4000 entries. That is more than 128 KiB, yet beta, appended last, must
        // still be checked and blocked.
        for (int i = 0; i < 4000; ++i)
            updates.append(python(QStringLiteral("package-with-a-rather-long-name-%1").arg(i), "1.0", "2.0"));
        updates.append(python("beta", "1.0", "2.1", DependencyUpdateType::Major));
        QTemporaryDir project;
        const auto marked = DependencyScanner::markBlockedPythonUpdates(updates, project.path(),
                                                                        PythonVenvFixture::python(m_venv));
        QCOMPARE(marked.blockedReasons.size(), 1);
        QCOMPARE(marked.updates.last().updateType(), DependencyUpdateType::Blocked);
    }

    // gamma is named directly even though the update spells it "Gamma". beta is ManifestTransitive
    // because the installed gamma requires it. zeta is listed only under a Python 2 marker and so
    // counts as VenvOnly. The -r include names a file that does not exist and adds nothing.
    void origins()
    {
        QTemporaryDir project;
        TestFiles::writeFile(project.filePath(QStringLiteral("requirements.txt")),
                             "gamma\nzeta; python_version < \"3\"\n-r other.txt\n");
        const Updates updates { python("Gamma", "1.0", "2.0"), python("beta", "1.0", "2.1"),
                                python("zeta", "1.0", "2.1") };
        const auto origins = DependencyScanner::classifyPythonUpdateOrigins(
            updates, project.path(), PythonVenvFixture::python(m_venv));
        QCOMPARE(origins.size(), 3);
        QCOMPARE(origins.value(QStringLiteral("gamma")), DependencyUpdateOrigin::ManifestDirect);
        QCOMPARE(origins.value(QStringLiteral("beta")), DependencyUpdateOrigin::ManifestTransitive);
        QCOMPARE(origins.value(QStringLiteral("zeta")), DependencyUpdateOrigin::VenvOnly);
        // applyPythonUpdateOrigins looks each update up by its normalised name, so index 1 (beta)
        // takes the classified origin.
        QCOMPARE(DependencyScanner::applyPythonUpdateOrigins(updates, origins).at(1).origin(),
                 DependencyUpdateOrigin::ManifestTransitive);
    }

    void originsFollowIncludes()
    {
        // Names match whatever their separators; a constraint names nothing required.
        QTemporaryDir project;
        writeFiles(project.path(),
                   { "requirements.txt=-r base.txt\n-c constraints.txt\n", "base.txt=zope.interface\nGamma\n",
                     "constraints.txt=zeta==1.0\n" });
        const Updates updates { python("Zope_Interface", "1.0", "2.0"), python("gamma", "1.0", "2.0"),
                                python("beta", "1.0", "2.1"), python("zeta", "1.0", "2.1") };
        const auto origins = DependencyScanner::classifyPythonUpdateOrigins(
            updates, project.path(), PythonVenvFixture::python(m_venv));
        QCOMPARE(origins.size(), 4);
        // "Zope_Interface" and "zope.interface" both normalise to the lower-case, dash-separated
        // key "zope-interface".
        QCOMPARE(origins.value(QStringLiteral("zope-interface")), DependencyUpdateOrigin::ManifestDirect);
        QCOMPARE(origins.value(QStringLiteral("gamma")), DependencyUpdateOrigin::ManifestDirect);
        QCOMPARE(origins.value(QStringLiteral("beta")), DependencyUpdateOrigin::ManifestTransitive);
        QCOMPARE(origins.value(QStringLiteral("zeta")), DependencyUpdateOrigin::VenvOnly);
        QCOMPARE(DependencyScanner::applyPythonUpdateOrigins(updates, origins).at(0).origin(),
                 DependencyUpdateOrigin::ManifestDirect);
    }

    // The interpreter path does not exist and no requirement file is present, yet a result still
    // comes back. The two spellings normalise to one key, so one entry remains, marked VenvOnly.
    void originsWithoutRequirementFilesStartNothing()
    {
        QTemporaryDir project;
        const auto origins = DependencyScanner::classifyPythonUpdateOrigins(
            { python("Foo_Bar", "1", "2"), python("foo-bar", "1", "2") }, project.path(),
            QStringLiteral("/nonexistent/python3"));
        QCOMPARE(origins.size(), 1);
        QCOMPARE(origins.value(QStringLiteral("foo-bar")), DependencyUpdateOrigin::VenvOnly);
    }

    // A name that starts with a dash fails the package-name check and is dropped, leaving no
    // updates, so the status is UpToDate.
    void pipelineDropsNamesThatAreNotPythonNames()
    {
        QTemporaryDir project;
        const DependencyEcosystemResult result = DependencyScanner::runPythonUpdatePipeline(
            { python("--index-url=http://evil.invalid", "1", "2") }, project.path(), QStringLiteral("."),
            QStringLiteral("/nonexistent/python3"), QStringLiteral("pip"));
        QCOMPARE(result.status(), DependencyHealth::UpToDate);
        QVERIFY(result.updates().isEmpty());
    }

private:
    // Holds the shared virtual environment for the lifetime of the test object. QTemporaryDir
    // removes the directory when the object is destroyed.
    QTemporaryDir m_dir;
    QString m_venv;
};

QUORVANE_TEST_GUILESS_MAIN(TestPythonUpdatePipeline)
#include "tst_pythonupdatepipeline.moc"
