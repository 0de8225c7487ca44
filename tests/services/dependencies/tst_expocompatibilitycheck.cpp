/*
 * Tests the Expo compatibility check: parsing of `expo install --check` mismatch lines, spotting
 * an Expo project from its manifest, the npx command lines, the blocked-update summary, and
 * markBlockedNodeUpdatesForExpo run end to end. The end-to-end rows build an ExpoProject, a
 * temporary directory whose node_modules/.bin/expo is a shell script that replays canned stdout
 * and stderr and exits 1. Each row then compares the returned updates and reasons with the
 * expected ones. ExpoProject also points npm at a port that refuses connections, so the local
 * script is the only expo that can run. The last test serves a real expo from LocalNpmRegistry and
 * checks that no package tarball is ever requested.
 */
#include "common/LocalNpmRegistry.h"
#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "services/dependencies/ExpoCompatibilityCheck.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace DependencyScanner;

namespace {

using Updates = QList<DependencyUpdate>;
using Issues = QMap<QString, ExpoCompatibilityIssue>;

// Builds a Node update with Unknown origin. The type defaults to Minor, so rows name it only when
// it matters; the comparisons in the blocking rows include the type.
DependencyUpdate update(const QString &name, const QString &from, const QString &to,
                        DependencyUpdateType type = DependencyUpdateType::Minor)
{
    return DependencyUpdate(DependencyEcosystem::Node, name, from, to, type, DependencyUpdateOrigin::Unknown);
}

// The same update typed Blocked, the form the blocking rows expect for an update that the Expo SDK
// pins to another version.
DependencyUpdate blocked(const QString &name, const QString &from, const QString &to)
{
    return update(name, from, to, DependencyUpdateType::Blocked);
}

// A minimal manifest with expo in dependencies, enough for the check to treat the directory as an
// Expo project and actually launch the tool.
const QByteArray expoManifest = R"({"name": "app", "dependencies": {"expo": "~50.0.0"}})";

// A project with an expo of its own in node_modules/.bin that prints `out` and `err`, records
// its arguments in expo-args and fails, as the real one does when it finds mismatches. Its
// .npmrc points at a closed port, so npx can reach no registry.
class ExpoProject
{
public:
    // An empty manifest writes no package.json at all (the "no manifest" case). With withTool
    // false, node_modules/.bin stays absent, so npx --no-install finds no local expo.
    ExpoProject(const QByteArray &manifest, const QByteArray &out, const QByteArray &err,
                bool withTool = true)
    {
        if (!manifest.isEmpty())
            TestFiles::writeFile(m_dir.filePath(QStringLiteral("package.json")), manifest);
        // Listening on localhost without a port takes a free one; closing it right away leaves a
        // port that refuses connections, so any registry request fails at once instead of reaching
        // a network.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        const QString deadRegistry = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
        closed.close();
        // The npmrc is written before the withTool check, so a project without the script also
        // sees only the dead registry.
        LocalNpmRegistry::writeNpmrc(m_dir.path(), deadRegistry, m_dir.filePath(QStringLiteral("cache")));
        if (!withTool)
            return;
        TestFiles::makeDirs(m_dir.path(), { QStringLiteral("node_modules/.bin") });
        TestFiles::writeFile(m_dir.filePath(QStringLiteral("out")), out);
        TestFiles::writeFile(m_dir.filePath(QStringLiteral("err")), err);
        const QString tool = m_dir.filePath(QStringLiteral("node_modules/.bin/expo"));
        // The script first writes "$*" (its arguments joined by spaces) to expo-args, so
        // toolArguments reads "install --check --npm" after npx consumes "npx --no-install expo".
        // Separate out and err files let rows feed each stream on its own, and the exit status of
        // 1 means the caller must read the output despite the failure.
        TestFiles::writeFile(tool,
                             QByteArray("#!/bin/sh\necho \"$*\" > \"") + m_dir.filePath("expo-args").toUtf8()
                                 + "\"\ncat \"" + m_dir.filePath("out").toUtf8() + "\"\ncat \""
                                 + m_dir.filePath("err").toUtf8() + "\" >&2\nexit 1\n");
        // Without the owner execute bit, npx could not run the script from node_modules/.bin.
        QFile::setPermissions(tool, QFile::permissions(tool) | QFileDevice::ExeOwner);
    }

    QString path() const { return m_dir.path(); }
    // expo-args is the first thing the script writes, so its existence shows the script was
    // started at least once.
    bool toolRan() const { return QFileInfo::exists(m_dir.filePath(QStringLiteral("expo-args"))); }
    QByteArray toolArguments() const
    {
        QFile file(m_dir.filePath(QStringLiteral("expo-args")));
        // trimmed() drops echo's trailing newline; a tool that never ran gives an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }

private:
    // The directory, with the script and npmrc, is removed when the project goes out of scope at
    // the end of each test row.
    QTemporaryDir m_dir;
};

} // namespace

class TestExpoCompatibilityCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<Issues>("expected");
        // The mismatch lines are indented and one ends in spaces; the expected issues carry
        // neither, and the heading and closing advice, which lack " - expected version: ", add
        // nothing.
        QTest::newRow("usual report")
            << "Some dependencies are incompatible with the installed expo version:\n"
               "  react-native@0.72.0 - expected version: 0.73.6\n"
               "  @expo/vector-icons@13.0.0 - expected version: ^14.0.0  \n"
               "Your project may not work correctly until you install the expected versions of the "
               "packages.\n"
            << Issues { { "react-native", { "react-native", "0.72.0", "0.73.6" } },
                        { "@expo/vector-icons", { "@expo/vector-icons", "13.0.0", "^14.0.0" } } };
        // Keys are lower-cased, so both lines land on "react-native" and the map keeps the second
        // line's versions 3 and 4.
        QTest::newRow("later line wins, keys lower-cased")
            << "React-Native@1 - expected version: 2\nreact-native@3 - expected version: 4"
            << Issues { { "react-native", { "react-native", "3", "4" } } };
        // The expected range keeps its inner spaces while the trailing carriage return is dropped.
        QTest::newRow("range with spaces, crlf")
            << "expo-router@2.0.0 - expected version: >= 3.0.0 < 4\r\n"
            << Issues { { "expo-router", { "expo-router", "2.0.0", ">= 3.0.0 < 4" } } };
        // The version starts after the last '@', so a scoped name that itself contains '@' stays
        // whole: "@scope/a@b" and "1.0.0".
        QTest::newRow("name runs to the last @")
            << "@scope/a@b@1.0.0 - expected version: 2"
            << Issues { { "@scope/a@b", { "@scope/a@b", "1.0.0", "2" } } };
        // "expo@50 expected version: 51" lacks the " - " separator, so no line of this report
        // counts as a mismatch.
        QTest::newRow("advice and headings")
            << "✔ Dependencies are up to date\n\nexpo@50 expected version: 51\n"
            << Issues();
    }

    void parse()
    {
        QFETCH(QString, output);
        QFETCH(Issues, expected);
        QCOMPARE(parseExpoInstallCheckIssues(output), expected);
    }

    void expoProject_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<bool>("expected");
        QTest::newRow("dependencies") << QByteArray(R"({"dependencies": {"expo": "50"}})") << true;
        QTest::newRow("only dev") << QByteArray(R"({"devDependencies": {"expo": "50"}})") << true;
        // An empty version string in dependencies does not end the search; the non-empty entry in
        // devDependencies still makes it an Expo project.
        QTest::newRow("empty, then dev") << QByteArray(R"({"dependencies": {"expo": ""},
                                                          "devDependencies": {"expo": "50"}})")
                                         << true;
        QTest::newRow("empty only") << QByteArray(R"({"dependencies": {"expo": ""}})") << false;
        QTest::newRow("peer") << QByteArray(R"({"peerDependencies": {"expo": "*"}})") << true;
        // peerDependencies counts but optionalDependencies does not; a numeric version or a
        // section that is an array gives false as well.
        QTest::newRow("optional does not count")
            << QByteArray(R"({"optionalDependencies": {"expo": "50"}})") << false;
        QTest::newRow("not a text") << QByteArray(R"({"dependencies": {"expo": 50}})") << false;
        QTest::newRow("section not an object") << QByteArray(R"({"dependencies": ["expo"]})") << false;
    }

    void expoProject()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(bool, expected);
        QCOMPARE(isExpoProject(QJsonDocument::fromJson(manifest).object()), expected);
    }

    // --no-install stops npx from downloading expo when the project has none; the manager name
    // becomes the last flag.
    void commandLines()
    {
        QCOMPARE(expoFixArguments(QStringLiteral("npm")),
                 (QStringList { "npx", "--no-install", "expo", "install", "--fix", "--npm" }));
        QCOMPARE(expoFixArguments(QStringLiteral("pnpm")),
                 (QStringList { "npx", "--no-install", "expo", "install", "--fix", "--pnpm" }));
        QCOMPARE(expoCheckArguments(QStringLiteral("npm")),
                 (QStringList { "npx", "--no-install", "expo", "install", "--check", "--npm" }));
        QCOMPARE(expoCheckArguments(QStringLiteral("pnpm")).last(), QStringLiteral("--pnpm"));
    }

    void message()
    {
        // An empty list gives no message. At most two names are shown, then "+N more": for five
        // names, N is 5 - 2 = 3.
        QCOMPARE(expoBlockedUpdatesMessage({}), std::nullopt);
        QCOMPARE(expoBlockedUpdatesMessage({ "a", "b" }),
                 std::optional<QString>("2 update(s) blocked by Expo SDK compatibility: a | b"));
        QCOMPARE(expoBlockedUpdatesMessage({ "a", "b", "c", "d", "e" }),
                 std::optional<QString>("5 update(s) blocked by Expo SDK compatibility: a | b | +3 more"));
    }

    void blocking_data()
    {
        QTest::addColumn<Updates>("updates");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<Updates>("expected");
        QTest::addColumn<QStringList>("reasons");
        // react-native's target 0.74.0 differs from the expected ~0.73.6, so that update turns
        // Blocked; lodash is not in the report and passes through unchanged.
        QTest::newRow("update leads elsewhere")
            << Updates { update("react-native", "0.72.0", "0.74.0"), update("lodash", "4.0.0", "4.1.0") }
            << QByteArray("  react-native@0.72.0 - expected version: ~0.73.6\n") << QByteArray()
            << Updates { blocked("react-native", "0.72.0", "0.74.0"), update("lodash", "4.0.0", "4.1.0") }
            << QStringList { "react-native@0.74.0 blocked: Expo SDK expects ~0.73.6" };
        // The mismatch arrives on stderr alone. Names match after lower-casing, while the blocked
        // update and its reason keep the update's own spelling "React-Native".
        QTest::newRow("names compare lower-cased, the reason keeps the update's")
            << Updates { update("React-Native", "0.72.0", "0.74.0") } << QByteArray()
            << QByteArray("react-native@0.72.0 - expected version: 0.73.6")
            << Updates { blocked("React-Native", "0.72.0", "0.74.0") }
            << QStringList { "React-Native@0.74.0 blocked: Expo SDK expects 0.73.6" };
        // The target 3.0.0 equals the expected version, so the update stays as it is and no reason
        // is given.
        QTest::newRow("update to the expected version stays")
            << Updates { update("expo-router", "2.0.0", "3.0.0") }
            << QByteArray("expo-router@2.0.0 - expected version: 3.0.0") << QByteArray()
            << Updates { update("expo-router", "2.0.0", "3.0.0") } << QStringList();
        // Mismatches with no matching update become Blocked entries from installed to expected,
        // sorted by name across both streams, and their reasons use "==" with the installed
        // version. agent expects its installed 1.0.0 and yields nothing.
        QTest::newRow("mismatches without updates, in name order")
            << Updates()
            << QByteArray("zod@3.0.0 - expected version: 3.2.0\nagent@1.0.0 - expected version: 1.0.0")
            << QByteArray("@expo/vector-icons@13.0.0 - expected version: ^14.0.0")
            << Updates { blocked("@expo/vector-icons", "13.0.0", "^14.0.0"),
                         blocked("zod", "3.0.0", "3.2.0") }
            << QStringList { "@expo/vector-icons==13.0.0 blocked: Expo SDK expects ^14.0.0",
                             "zod==3.0.0 blocked: Expo SDK expects 3.2.0" };
        // A report with no mismatch line leaves the updates untouched.
        QTest::newRow("nothing mismatched")
            << Updates { update("a", "1.0.0", "1.1.0") } << QByteArray("Dependencies are up to date")
            << QByteArray() << Updates { update("a", "1.0.0", "1.1.0") } << QStringList();
    }

    void blocking()
    {
        QFETCH(Updates, updates);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QFETCH(Updates, expected);
        QFETCH(QStringList, reasons);
        const ExpoProject project(expoManifest, out, err);
        const ExpoBlocking result
            = markBlockedNodeUpdatesForExpo(updates, project.path(), QStringLiteral("npm"));
        // Checked in every row: it proves the tool really ran with the check flags, so the results
        // come from its output.
        QCOMPARE(project.toolArguments(), QByteArray("install --check --npm"));
        QCOMPARE(result.updates, expected);
        QCOMPARE(result.blockedReasons, reasons);
    }

    // Three ways a directory is not an Expo project: no package.json, unparsable JSON, or no expo
    // entry.
    void noCheckOutsideExpoProjects_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::newRow("no manifest") << QByteArray();
        QTest::newRow("broken manifest") << QByteArray("{");
        QTest::newRow("no expo") << QByteArray(R"({"dependencies": {"react": "18"}})");
    }

    void noCheckOutsideExpoProjects()
    {
        QFETCH(QByteArray, manifest);
        // The tool would report a mismatch for the update's package, so any run would block it;
        // toolRan being false proves the check never launched it.
        const ExpoProject project(manifest, "a@1 - expected version: 2", QByteArray());
        const Updates updates { update("a", "1", "3") };
        const ExpoBlocking result
            = markBlockedNodeUpdatesForExpo(updates, project.path(), QStringLiteral("npm"));
        QVERIFY(!project.toolRan());
        QCOMPARE(result.updates, updates);
        QVERIFY(result.blockedReasons.isEmpty());
    }

    void missingToolIsNeverFetched()
    {
        // The registry would hand out an expo; the check must not take it.
        LocalNpmRegistry registry;
        QVERIFY(registry.listen());
        registry.publish(QStringLiteral("expo"), { QStringLiteral("50.0.0") }, QStringLiteral("50.0.0"),
                         "console.log('react-native@0.72.0 - expected version: 0.73.6')\n");
        // No local script is created; the npmrc now names the live registry, so the mismatch line
        // can only appear if npx downloads the published expo.
        const ExpoProject project(expoManifest, QByteArray(), QByteArray(), false);
        registry.writeNpmrc(project.path());
        const Updates updates { update("react-native", "0.72.0", "0.74.0") };

        // The check waits on a child process, so it runs on a worker thread while the main thread
        // keeps its event loop turning with qWait; the registry, created on the main thread, can
        // then answer npx's requests.
        std::atomic_bool done = false;
        ExpoBlocking result;
        std::thread worker([&] {
            result = markBlockedNodeUpdatesForExpo(updates, project.path(), QStringLiteral("npm"), 60);
            done = true;
        });
        while (!done)
            QTest::qWait(10);
        worker.join();

        // With no local tool the update stays unblocked and no reason is produced.
        QCOMPARE(result.updates, updates);
        QVERIFY(result.blockedReasons.isEmpty());
        // In the npm registry layout, tarball downloads go through paths containing "/-/";
        // metadata lookups are allowed, but any such path means a package was fetched, and the
        // path is shown on failure.
        for (const QString &path : registry.requestedPaths())
            QVERIFY2(!path.contains(QLatin1String("/-/")), qPrintable(path));
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestExpoCompatibilityCheck)
#include "tst_expocompatibilitycheck.moc"
