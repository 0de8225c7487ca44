/*
 * Tests the requirement-file scanner: parsing one requirement line into a package and a minimum
 * version, checking package names, merging requirements from several files in a directory,
 * skipping files that are not regular, re-basing reported updates on manifest minimums, and
 * building the drift message. Most slots are data-driven, with a `_data` slot adding rows that the
 * matching slot reads back through QFETCH. Each case writes its files into its own QTemporaryDir,
 * so no files carry over from one case to the next.
 */
#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "common/Watchdog.h"
#include "services/dependencies/PythonRequirements.h"
#include "services/dependencies/PythonUpdatePipeline.h"

#include <QTemporaryDir>
#include <QtTest>

using Updates = QList<DependencyUpdate>;
// Registering the list type lets QTest::addColumn<Updates> hold whole update lists in a data row.
Q_DECLARE_METATYPE(Updates)

namespace {

// Builds a Python-ecosystem update with Unknown type and origin by default, so rows spell out only
// the fields that matter to the comparison.
DependencyUpdate python(const QString &package, const QString &current, const QString &latest,
                        DependencyUpdateType type = DependencyUpdateType::Unknown,
                        DependencyUpdateOrigin origin = DependencyUpdateOrigin::Unknown)
{
    return DependencyUpdate(DependencyEcosystem::Python, package, current, latest, type, origin);
}

} // namespace

using DependencyScanner::PythonRequirementConstraint;

class TestPythonRequirements : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only >= and == give a constraint. Extras, a trailing comment, an upper bound and an
    // environment marker are all cut away before the minimum is taken. A row with an empty package
    // means the line must yield nothing.
    void parseLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("minimum");
        QTest::newRow(">=") << "requests>=2.31.0"
                            << "requests"
                            << "2.31.0";
        QTest::newRow("==") << "Django==4.2.7"
                            << "Django"
                            << "4.2.7";
        QTest::newRow("extras") << "uvicorn[standard]>=0.29"
                                << "uvicorn"
                                << "0.29";
        QTest::newRow("comment after") << "numpy>=1.26.0  # fast"
                                       << "numpy"
                                       << "1.26.0";
        QTest::newRow("upper bound and marker") << "flask>=2.0,<3; python_version>'3'"
                                                << "flask"
                                                << "2.0";
        QTest::newRow("space after operator") << "rich>= 13"
                                              << "rich"
                                              << "13";
        // The star is dropped but the dot before it stays, so "1.0.*" gives the minimum "1.0.".
        QTest::newRow("wildcard") << "attrs==1.0.*"
                                  << "attrs"
                                  << "1.0.";
        // A space is allowed after the operator but not before it, so this line is rejected while
        // "rich>= 13" is accepted.
        QTest::newRow("space before operator") << "requests >= 2.31"
                                               << ""
                                               << "";
        QTest::newRow("compatible release") << "requests~=2.31"
                                            << ""
                                            << "";
        QTest::newRow("bare name") << "requests"
                                   << ""
                                   << "";
        QTest::newRow("include") << "-r base.txt"
                                 << ""
                                 << "";
        QTest::newRow("comment") << "# requests>=1"
                                 << ""
                                 << "";
        QTest::newRow("triple equals") << "requests===2.0"
                                       << ""
                                       << "";
        QTest::newRow("url") << "https://example.invalid/a.whl"
                             << ""
                             << "";
    }

    void parseLine()
    {
        QFETCH(QString, line);
        QFETCH(QString, package);
        QFETCH(QString, minimum);
        const std::optional<PythonRequirementConstraint> parsed
            = DependencyScanner::parsePythonRequirement(line);
        // The empty package column stands for "no constraint", so here the optional must be empty,
        // not merely hold empty fields.
        if (package.isEmpty()) {
            QVERIFY(!parsed);
        } else {
            QVERIFY(parsed);
            QCOMPARE(parsed->package, package);
            QCOMPARE(parsed->minimumVersion, minimum);
        }
    }

    // Dots, underscores and dashes are accepted inside a name but not at its start or end.
    // Whitespace anywhere, including a trailing newline, an operator or an empty string makes the
    // name invalid.
    void packageNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "requests" << true;
        QTest::newRow("inner punctuation") << "zope.interface_x-y" << true;
        QTest::newRow("single character") << "a" << true;
        QTest::newRow("option") << "--index-url" << false;
        QTest::newRow("leading dash") << "-e" << false;
        QTest::newRow("trailing dot") << "foo." << false;
        QTest::newRow("space") << "foo bar" << false;
        QTest::newRow("newline at the end") << "foo\n" << false;
        QTest::newRow("specifier") << "foo>=1" << false;
        QTest::newRow("empty") << "" << false;
    }

    void packageNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(DependencyScanner::isValidPythonPackageName(name), valid);
    }

    // Each row puts the lower minimum in a different file, so the result cannot depend on which
    // file is read first. The main file in the second row also ends its line with CRLF.
    void lowestMinimumWinsAcrossFiles_data()
    {
        QTest::addColumn<QByteArray>("main");
        QTest::addColumn<QByteArray>("dev");
        QTest::newRow("lower in dev") << QByteArray("foo>=2.0\n") << QByteArray("foo>=1.5\n");
        QTest::newRow("lower in main") << QByteArray("foo>=1.5\r\n") << QByteArray("foo>=2.0\n");
    }

    void lowestMinimumWinsAcrossFiles()
    {
        QFETCH(QByteArray, main);
        QFETCH(QByteArray, dev);
        QTemporaryDir dir;
        // The mixed-case underscore spelling checks that the map is keyed by the normalised name
        // while the entry keeps the spelling as written.
        TestFiles::writeFile(dir.filePath(QStringLiteral("requirements.txt")),
                             main + "Typing_Extensions>=4.0\n");
        TestFiles::writeFile(dir.filePath(QStringLiteral("requirements-dev.txt")), dev);
        // This file's content must add no entry: the expected size of 2 counts only foo and
        // typing-extensions.
        TestFiles::writeFile(dir.filePath(QStringLiteral("requirements-housekeeping.txt")),
                             "\xff\xfe bad>=1\n");
        const auto requirements = DependencyScanner::pythonRequirements(dir.path());
        QCOMPARE(requirements.size(), 2);
        // foo appears as >=2.0 in one file and >=1.5 in the other, and the merged entry keeps 1.5.
        QCOMPARE(requirements.value(QStringLiteral("foo")).minimumVersion, QStringLiteral("1.5"));
        QCOMPARE(requirements.value(QStringLiteral("typing-extensions")).package,
                 QStringLiteral("Typing_Extensions"));
    }

    // One row makes FIFOs and the other makes links to a device, both standing where requirement
    // files are expected. Such files must be skipped without being read.
    void filesThatAreNotRegularAreSkipped_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to /dev/zero") << "device";
    }

    void filesThatAreNotRegularAreSkipped()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        // Both the top-level requirements.txt and base.txt, which the dev file includes, are
        // non-regular, so the -r include has to be skipped as well.
        TestFiles::makeNonRegular(dir.filePath(QStringLiteral("requirements.txt")), kind);
        TestFiles::makeNonRegular(dir.filePath(QStringLiteral("base.txt")), kind);
        TestFiles::writeFile(dir.filePath(QStringLiteral("constraints.txt")), "foo<3\n");
        const QString dev = dir.filePath(QStringLiteral("requirements-dev.txt"));
        TestFiles::writeFile(dev, "foo>=1.5\n-r base.txt\n-c constraints.txt\n");

        const QString path = dir.path();
        // runWithin bounds each call to 30000 ms and returns an empty optional when the time runs
        // out, so a blocking read fails the test instead of stalling it.
        const auto requirements
            = Watchdog::runWithin([path] { return DependencyScanner::pythonRequirements(path); }, 30000);
        QVERIFY2(requirements, "reading the requirements did not end");
        // Only the dev file supplies a requirement. The constraint line foo<3 has no minimum, and
        // the included base.txt is skipped.
        QCOMPARE(requirements->keys(), QStringList { QStringLiteral("foo") });
        const auto constraints = Watchdog::runWithin(
            [dev] { return DependencyScanner::pythonIncludedConstraintFiles({ dev }); }, 30000);
        QVERIFY2(constraints, "following the includes did not end");
        QCOMPARE(*constraints, QStringList { dir.filePath(QStringLiteral("constraints.txt")) });
    }

    // When the installed version is below the minimum, the update's current version becomes the
    // minimum and the package counts as drifted. An update whose latest equals the minimum is
    // dropped but still counted. "2.0.0" against "2.0" keeps the update. Normalised names match,
    // and the type is worked out again: 4.0 to 4.5 turns Major into Minor. With no file, updates
    // pass through unchanged.
    void drift_data()
    {
        QTest::addColumn<QByteArray>("requirements");
        QTest::addColumn<Updates>("updates");
        QTest::addColumn<Updates>("expected");
        QTest::addColumn<int>("drifted");
        QTest::newRow("re-based on the minimum")
            << QByteArray("foo>=2.0\n")
            << Updates { python("foo", "1.0", "3.0", DependencyUpdateType::Major) }
            << Updates { python("foo", "2.0", "3.0", DependencyUpdateType::Major) } << 1;
        QTest::newRow("minimum is the newest")
            << QByteArray("foo>=2.0\n") << Updates { python("foo", "1.0", "2.0") } << Updates {} << 1;
        QTest::newRow("minimum written longer")
            << QByteArray("foo>=2.0.0\n") << Updates { python("foo", "1.0", "2.0") }
            << Updates { python("foo", "2.0.0", "2.0", DependencyUpdateType::Unknown) } << 1;
        QTest::newRow("installed equals minimum")
            << QByteArray("foo>=1.0\n")
            << Updates { python("foo", "1.0", "2.0", DependencyUpdateType::Major) }
            << Updates { python("foo", "1.0", "2.0", DependencyUpdateType::Major) } << 0;
        QTest::newRow("normalised names")
            << QByteArray("Typing_Extensions>=4.0\n")
            << Updates { python("typing_extensions", "3.0", "4.5", DependencyUpdateType::Major) }
            << Updates { python("typing_extensions", "4.0", "4.5", DependencyUpdateType::Minor) } << 1;
        QTest::newRow("no requirement files")
            << QByteArray() << Updates { python("foo", "1.0", "3.0", DependencyUpdateType::Major) }
            << Updates { python("foo", "1.0", "3.0", DependencyUpdateType::Major) } << 0;
    }

    void drift()
    {
        QFETCH(QByteArray, requirements);
        QFETCH(Updates, updates);
        QFETCH(Updates, expected);
        QFETCH(int, drifted);
        QTemporaryDir dir;
        // An empty byte array means no requirements.txt is written at all, which is different from
        // writing an empty one.
        if (!requirements.isEmpty())
            TestFiles::writeFile(dir.filePath(QStringLiteral("requirements.txt")), requirements);
        const DependencyScanner::PythonDriftResult result
            = DependencyScanner::reconcilePythonUpdates(updates, dir.path());
        QCOMPARE(result.updates, expected);
        QCOMPARE(result.driftedPackages, drifted);
    }

    // The message is null when nothing drifted. Otherwise the suffix depends on the origins left
    // in the list: none gives "resolved sources", ManifestTransitive gives "manifest-based",
    // VenvOnly gives "venv-based", and VenvOnly with ManifestDirect gives "manifest + venv". The
    // count is taken from the drifted argument, not from the list size.
    void driftMessage_data()
    {
        QTest::addColumn<int>("drifted");
        QTest::addColumn<Updates>("updates");
        QTest::addColumn<QString>("expected");
        const QString prefix = QStringLiteral("Local virtualenv lags behind requirements for ");
        QTest::newRow("no drift") << 0 << Updates {} << QString();
        QTest::newRow("nothing left") << 1 << Updates {} << prefix + "1 package(s); showing resolved sources";
        QTest::newRow("manifest") << 2
                                  << Updates { python("a", "1", "2", DependencyUpdateType::Major,
                                                      DependencyUpdateOrigin::ManifestTransitive) }
                                  << prefix + "2 package(s); showing manifest-based versions";
        QTest::newRow("venv") << 1
                              << Updates { python("a", "1", "2", DependencyUpdateType::Major,
                                                  DependencyUpdateOrigin::VenvOnly) }
                              << prefix + "1 package(s); showing venv-based versions";
        QTest::newRow("both") << 1
                              << Updates { python("a", "1", "2", DependencyUpdateType::Major,
                                                  DependencyUpdateOrigin::VenvOnly),
                                           python("b", "1", "2", DependencyUpdateType::Major,
                                                  DependencyUpdateOrigin::ManifestDirect) }
                              << prefix + "1 package(s); showing manifest + venv sources";
    }

    void driftMessage()
    {
        QFETCH(int, drifted);
        QFETCH(Updates, updates);
        QFETCH(QString, expected);
        // value_or turns the null result of the "no drift" row into an empty string, so it can be
        // compared with that row's expected value.
        QCOMPARE(DependencyScanner::pythonManifestDriftMessage(drifted, updates).value_or(QString()),
                 expected);
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestPythonRequirements)
#include "tst_pythonrequirements.moc"
