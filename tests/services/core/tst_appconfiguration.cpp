/*
 * Tests AppConfiguration's loading and saving of a JSON settings file under the home directory. In
 * init each test points HOME at a fresh temporary directory, which cleanup reverts. The test then
 * writes or blocks files there, calls load or save, and checks the values, the messages captured
 * from standard output and what is left on disk. Load must reject any value of the wrong type,
 * move an undecodable file aside under a unique corrupt- name and fall back to defaults. Save
 * writes pretty-printed JSON with sorted keys, and on failure leaves the old file and no
 * temporaries behind.
 */
#include "common/FullFileSystem.h"
#include "common/StdoutCapture.h"
#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "platform/AtomicFileWriter.h"
#include "services/core/AppConfiguration.h"
#include "services/core/RepositoryIdentities.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns empty when the file cannot be opened, so a missing file and an empty one compare the
// same. Tests that need the difference check existence separately.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool writeAll(const QString &path, const QByteArray &data)
{
    // Creates missing parent directories first, so a config file can be planted before anything
    // has made the config directory.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QStringList corruptBackups(const QString &directory)
{
    // Hidden and System are included so a dangling link or a directory moved aside still counts.
    // Sorting by name gives a stable order for comparisons.
    return QDir(directory).entryList({ QStringLiteral("config.json.corrupt-*") },
                                     QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Name);
}

// The defaults' JSON form with some keys replaced.
QJsonObject defaultsWith(const QJsonObject &overrides)
{
    // Starts from the default configuration's JSON, so expected values only need to name what
    // differs.
    QJsonObject result = AppConfiguration().toJson();
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

QJsonObject object(const char *json)
{
    // Malformed text would yield an empty object, which here means no difference from the
    // defaults.
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

class TestAppConfiguration : public QObject
{
    Q_OBJECT

private:
    // Created in init and deleted in cleanup, once per test function and data row.
    QTemporaryDir *m_home = nullptr;
    // HOME as it was before init, put back in cleanup.
    QByteArray m_savedHome;

    // Built from the temporary home rather than asked of AppConfiguration, so
    // configFilePathIsUnderHomeNotXdg can compare the two.
    QString configDir() const { return m_home->path() + QStringLiteral("/.config/quorvane"); }
    QString configFile() const { return configDir() + QStringLiteral("/config.json"); }

private Q_SLOTS:
    void init()
    {
        // A fresh home per test, so no test sees another's files.
        m_savedHome = qgetenv("HOME");
        // Created anew each time, because QTemporaryDir chooses its path at construction.
        m_home = new QTemporaryDir();
        QVERIFY(m_home->isValid());
        // Set before any test body runs, so the configuration path resolves inside the temporary
        // directory.
        qputenv("HOME", QFile::encodeName(m_home->path()));
    }

    void cleanup()
    {
        qputenv("HOME", m_savedHome);
        delete m_home;
        m_home = nullptr;
    }

    void defaults()
    {
        const AppConfiguration config;
        QCOMPARE(config.repoPaths, QStringList());
        // The only default list that is not empty.
        QCOMPARE(config.scanDirectories, QStringList { QStringLiteral("~/projects") });
        QCOMPARE(config.discoveryIgnorePaths, QStringList());
        QCOMPARE(config.scanIntervalMinutes, 30);
        QCOMPARE(config.showRemoteBranches, true);
        QCOMPARE(config.showTags, true);
        QCOMPARE(config.showDirtyCountInMenuBar, true);
        QCOMPARE(config.showIssues, true);
        QCOMPARE(config.keepAwakeOnLaunch, true);
        QCOMPARE(config.gitHubBridgeMonitoringEnabled, false);
        QCOMPARE(config.showRunnerMonitoring, true);
        QCOMPARE(config.runnerRepoSlugs, QStringList());
        QCOMPARE(config.runnerNamePrefix, QString());
        QCOMPARE(config.runnerRefreshIntervalSeconds, 10);
        QCOMPARE(config.appMode, AppConfiguration::AppMode::MenuBarOnly);
        QCOMPARE(config.appBackdropOpacity, 0.98);
        QCOMPARE(config.popoverBackdropOpacity, 0.98);
    }

    void appModeTexts()
    {
        using Mode = AppConfiguration::AppMode;
        // MenuBarOnly comes first, then Regular.
        QCOMPARE(AppConfiguration::allAppModes(), (QList<Mode> { Mode::MenuBarOnly, Mode::Regular }));
        QCOMPARE(AppConfiguration::appModeText(Mode::MenuBarOnly), QStringLiteral("menuBarOnly"));
        QCOMPARE(AppConfiguration::appModeText(Mode::Regular), QStringLiteral("regular"));
        QCOMPARE(AppConfiguration::appModeFromText(QStringLiteral("regular")), std::optional(Mode::Regular));
        // Lookup is exact: neither another spelling nor a different letter case maps to a mode.
        QCOMPARE(AppConfiguration::appModeFromText(QStringLiteral("menubar")), std::nullopt);
        QCOMPARE(AppConfiguration::appModeFromText(QStringLiteral("Regular")), std::nullopt);
    }

    void configFilePathIsUnderHomeNotXdg()
    {
        const QByteArray savedXdg = qgetenv("XDG_CONFIG_HOME");
        // Even with XDG_CONFIG_HOME pointing elsewhere, the path must stay under HOME/.config,
        // which shows the variable is not consulted.
        qputenv("XDG_CONFIG_HOME", "/nonexistent-xdg");
        QCOMPARE(AppConfiguration::configFilePath(), configFile());
        qputenv("XDG_CONFIG_HOME", savedXdg);
    }

    void loadMissingFileGivesDefaultsQuietly()
    {
        StdoutCapture out;
        const AppConfiguration config = AppConfiguration::load();
        // A missing file is not a failure: nothing is printed and the defaults are returned.
        QCOMPARE(out.take(), QByteArray());
        QCOMPARE(config.toJson(), AppConfiguration().toJson());
        // Loading alone must not create the config directory.
        QVERIFY(!QFileInfo::exists(m_home->path() + QStringLiteral("/.config")));
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("decodes");
        // Only the keys that differ from the defaults. defaultsWith fills in the rest.
        QTest::addColumn<QJsonObject>("expected"); // keys that differ from the defaults

        QTest::newRow("empty object") << QByteArray("{}") << true << QJsonObject();
        QTest::newRow("only repoPaths") << QByteArray(R"({"repoPaths": ["~/a", "/b/c"]})") << true
                                        << object(R"({"repoPaths": ["~/a", "/b/c"]})");
        // null means the default, so showIssues stays true while showTags takes false.
        QTest::newRow("null takes default") << QByteArray(R"({"showIssues": null, "showTags": false})")
                                            << true << object(R"({"showTags": false})");
        QTest::newRow("unknown keys ignored") << QByteArray(R"({"theme": [1, 2], "runnerNamePrefix": "ci-"})")
                                              << true << object(R"({"runnerNamePrefix": "ci-"})");
        QTest::newRow("zero interval")
            << QByteArray(R"({"scanIntervalMinutes": 0})") << true << object(R"({"scanIntervalMinutes": 0})");
        QTest::newRow("negative intervals")
            << QByteArray(R"({"scanIntervalMinutes": -5, "runnerRefreshIntervalSeconds": -1})") << true
            << object(R"({"scanIntervalMinutes": -5, "runnerRefreshIntervalSeconds": -1})");
        // A whole number written with a fraction is accepted, so 45.0 loads as 45, while 2.5
        // further down fails.
        QTest::newRow("integral number written with a fraction")
            << QByteArray(R"({"scanIntervalMinutes": 45.0})") << true
            << object(R"({"scanIntervalMinutes": 45})");
        // Integers beyond 32 bits are kept: 5000000000, and 1e12 read as 1000000000000. 1e19 below
        // is outside the signed 64-bit range and fails.
        QTest::newRow("integers beyond 32 bits")
            << QByteArray(R"({"scanIntervalMinutes": 5000000000, "runnerRefreshIntervalSeconds": 1e12})")
            << true
            << object(
                   R"({"scanIntervalMinutes": 5000000000, "runnerRefreshIntervalSeconds": 1000000000000})");
        // Opacities are clamped into 0..1 rather than rejected: 1.5 becomes 1 and -0.2 becomes 0.
        QTest::newRow("opacities clamped")
            << QByteArray(R"({"appBackdropOpacity": 1.5, "popoverBackdropOpacity": -0.2})") << true
            << object(R"({"appBackdropOpacity": 1, "popoverBackdropOpacity": 0})");
        QTest::newRow("opacities inside range") << QByteArray(R"({"appBackdropOpacity": 0.3})") << true
                                                << object(R"({"appBackdropOpacity": 0.3})");
        QTest::newRow("appMode regular")
            << QByteArray(R"({"appMode": "regular"})") << true << object(R"({"appMode": "regular"})");

        // From here on, one value of the wrong type fails the whole load. expected is empty
        // because the result is the defaults, not a merge of the good keys.
        QTest::newRow("bool as text") << QByteArray(R"({"showIssues": "false"})") << false << QJsonObject();
        QTest::newRow("bool as number") << QByteArray(R"({"showTags": 0})") << false << QJsonObject();
        QTest::newRow("unknown appMode") << QByteArray(R"({"appMode": "menubar"})") << false << QJsonObject();
        QTest::newRow("appMode as number") << QByteArray(R"({"appMode": 1})") << false << QJsonObject();
        QTest::newRow("list as text") << QByteArray(R"({"repoPaths": "~/a"})") << false << QJsonObject();
        QTest::newRow("list with a number")
            << QByteArray(R"({"repoPaths": ["~/a", 2]})") << false << QJsonObject();
        QTest::newRow("list with null")
            << QByteArray(R"({"runnerRepoSlugs": [null]})") << false << QJsonObject();
        QTest::newRow("fractional integer")
            << QByteArray(R"({"scanIntervalMinutes": 2.5})") << false << QJsonObject();
        QTest::newRow("integer beyond 64 bits")
            << QByteArray(R"({"runnerRefreshIntervalSeconds": 1e19})") << false << QJsonObject();
        QTest::newRow("integer as text")
            << QByteArray(R"({"scanIntervalMinutes": "30"})") << false << QJsonObject();
        QTest::newRow("opacity as text")
            << QByteArray(R"({"appBackdropOpacity": "0.5"})") << false << QJsonObject();
        QTest::newRow("text as number") << QByteArray(R"({"runnerNamePrefix": 3})") << false << QJsonObject();
        // A valid document whose top level is not an object fails as well.
        QTest::newRow("top level array") << QByteArray(R"([{"showTags": false}])") << false << QJsonObject();
        QTest::newRow("not json") << QByteArray("repoPaths = ~/a") << false << QJsonObject();
        QTest::newRow("truncated") << QByteArray(R"({"repoPaths": ["~/a")") << false << QJsonObject();
        // An empty file, unlike a missing one, is a failure and is moved aside.
        QTest::newRow("empty file") << QByteArray() << false << QJsonObject();
    }

    void load()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, decodes);
        QFETCH(QJsonObject, expected);

        QVERIFY(writeAll(configFile(), content));
        StdoutCapture capture;
        std::optional<AppConfiguration::LoadFailure> failure;
        // failure gets a value only when the file was present but could not be used.
        const AppConfiguration config = AppConfiguration::load(&failure);
        const QString out = QString::fromUtf8(capture.take());

        QCOMPARE(config.toJson(), defaultsWith(expected));
        const QStringList backups = corruptBackups(configDir());
        QCOMPARE(failure.has_value(), !decodes);
        if (decodes) {
            QCOMPARE(out, QString());
            // A file that loads is left byte for byte as written. It is not rewritten to fill in
            // defaults.
            QCOMPARE(readAll(configFile()), content);
            QCOMPARE(backups, QStringList());
            return;
        }
        QVERIFY2(out.startsWith(QStringLiteral("Failed to load config: ")), qPrintable(out));
        // The unreadable file is kept, byte for byte, under a name no save uses.
        QVERIFY(!QFileInfo::exists(configFile()));
        QCOMPARE(backups.size(), 1);
        // The suffix is a compact UTC timestamp: eight digits, T, six digits, Z.
        QVERIFY2(QRegularExpression(QStringLiteral("^config\\.json\\.corrupt-\\d{8}T\\d{6}Z$"))
                     .match(backups[0])
                     .hasMatch(),
                 qPrintable(backups[0]));
        const QString backup = configDir() + QLatin1Char('/') + backups[0];
        QCOMPARE(readAll(backup), content);
        QVERIFY2(out.contains(backup), qPrintable(out));
        // The caller is told the same: why, and where the file went.
        QCOMPARE(failure->keptPath, backup);
        // keepError stays empty because moving the file aside succeeded.
        QVERIFY(failure->keepError.isEmpty());
        // The reason handed to the caller is the same text that is printed.
        QVERIFY2(!failure->reason.isEmpty() && out.contains(failure->reason), qPrintable(failure->reason));
    }

    void failedLoadMessageNamesTheKey()
    {
        QVERIFY(writeAll(configFile(), R"({"showIssues": "false"})"));
        StdoutCapture capture;
        AppConfiguration::load();
        const QString out = QString::fromUtf8(capture.take());
        // Only the first line is searched, so the key must appear in the main message rather than
        // in a later detail.
        QVERIFY2(out.section(QLatin1Char('\n'), 0, 0).contains(QStringLiteral("showIssues")),
                 qPrintable(out));
    }

    void unreadableFileIsMovedAside()
    {
        // A directory where the file should be cannot be read as one.
        QVERIFY(QDir().mkpath(configFile()));
        StdoutCapture capture;
        const AppConfiguration config = AppConfiguration::load();
        const QString out = QString::fromUtf8(capture.take());
        QVERIFY2(out.startsWith(QStringLiteral("Failed to load config: ")), qPrintable(out));
        QCOMPARE(config.toJson(), AppConfiguration().toJson());
        // The directory is moved aside like a bad file, which leaves the config path free.
        QCOMPARE(corruptBackups(configDir()).size(), 1);
        QVERIFY(!QFileInfo::exists(configFile()));
    }

    // Valid, but far beyond any real settings: turned down by its size without being read.
    void oversizedFileIsMovedAside()
    {
        QVERIFY(QDir().mkpath(configDir()));
        TestFiles::makeUnusable(configFile(), QStringLiteral("oversized"));
        StdoutCapture capture;
        const AppConfiguration config = AppConfiguration::load();
        const QString out = QString::fromUtf8(capture.take());
        // The message states the size limit, and the file goes aside like an undecodable one.
        QVERIFY2(out.startsWith(QStringLiteral("Failed to load config: larger than 16777216 bytes")),
                 qPrintable(out));
        QCOMPARE(config.toJson(), AppConfiguration().toJson());
        QCOMPARE(corruptBackups(configDir()).size(), 1);
    }

    void laterSavesLeaveTheBackupAlone()
    {
        // "menubar" is not a valid appMode, so this otherwise valid file fails to load and becomes
        // the first backup.
        const QByteArray original = R"({"repoPaths": ["~/precious"], "appMode": "menubar"})";
        QVERIFY(writeAll(configFile(), original));
        AppConfiguration config;
        {
            StdoutCapture quiet;
            config = AppConfiguration::load();
        }
        config.repoPaths = QStringList { QStringLiteral("~/found") };
        // Two saves in a row each replace config.json, and neither may touch the backup.
        QVERIFY(config.save());
        QVERIFY(config.save());

        const QStringList backups = corruptBackups(configDir());
        QCOMPARE(backups.size(), 1);
        QCOMPARE(readAll(configDir() + QLatin1Char('/') + backups[0]), original);
        // What loads now is the new save, not the backup.
        QCOMPARE(AppConfiguration::load().repoPaths, QStringList { QStringLiteral("~/found") });

        // A second bad file in the same second must not replace the first backup.
        QVERIFY(writeAll(configFile(), "garbage"));
        {
            StdoutCapture quiet;
            AppConfiguration::load();
        }
        const QStringList after = corruptBackups(configDir());
        // Both backups may carry the same timestamp, in which case corruptBackupPath appends -2.
        // Both survive, each holding its own content.
        QCOMPARE(after.size(), 2);
        QByteArrayList contents;
        for (const QString &name : after)
            contents.append(readAll(configDir() + QLatin1Char('/') + name));
        // Checked as a set because name order need not match creation order when the timestamps
        // differ.
        QVERIFY(contents.contains(original));
        QVERIFY(contents.contains(QByteArray("garbage")));
    }

    void corruptBackupPathIsUnique()
    {
        const QString file = configFile();
        const QDateTime time(QDate(2026, 12, 14), QTime(17, 5, 1), Qt::UTC);
        // The instant is formatted in UTC as date digits, T, time digits and Z, after ".corrupt-".
        const QString first = file + QStringLiteral(".corrupt-20261214T170501Z");
        QCOMPARE(AppConfiguration::corruptBackupPath(file, time), first);
        // The same instant given in another zone names the same UTC time.
        QCOMPARE(AppConfiguration::corruptBackupPath(file, time.toOffsetFromUtc(3600)), first);

        // An existing file at that name pushes the result to the first free suffix, -2.
        QVERIFY(writeAll(first, "x"));
        QCOMPARE(AppConfiguration::corruptBackupPath(file, time), first + QStringLiteral("-2"));
        // A dangling link holds its name too.
        QVERIFY(QFile::link(QStringLiteral("/nonexistent-target"), first + QStringLiteral("-2")));
        // The dangling link at -2 counts as taken even though its target does not exist, so the
        // answer is -3.
        QCOMPARE(AppConfiguration::corruptBackupPath(file, time), first + QStringLiteral("-3"));
    }

    void roundTripsEveryKey()
    {
        AppConfiguration config;
        config.repoPaths
            = { QStringLiteral("~/b"), QStringLiteral("/abs/a"), QStringLiteral("~/café \"q\"") };
        config.scanDirectories = { QStringLiteral("~/src"), QStringLiteral("/opt/work") };
        config.discoveryIgnorePaths = { QStringLiteral("~/src/archive") };
        // Values throughout differ from the defaults, including a negative interval and a zero
        // one, so the round trip cannot pass by returning defaults.
        config.scanIntervalMinutes = -5;
        config.showRemoteBranches = false;
        config.showTags = false;
        config.showDirtyCountInMenuBar = false;
        config.showIssues = false;
        config.keepAwakeOnLaunch = false;
        config.gitHubBridgeMonitoringEnabled = true;
        config.showRunnerMonitoring = false;
        config.runnerRepoSlugs = { QStringLiteral("acme/api"), QStringLiteral("acme/web") };
        config.runnerNamePrefix = QStringLiteral("build-");
        config.runnerRefreshIntervalSeconds = 0;
        config.appMode = AppConfiguration::AppMode::Regular;
        config.appBackdropOpacity = 0.25;
        config.popoverBackdropOpacity = 1.0;
        QVERIFY(config.save());

        const QByteArray text = readAll(configFile());
        const QJsonObject written = QJsonDocument::fromJson(text).object();
        // A saved configuration writes 18 keys.
        QCOMPARE(written.size(), 18);
        // Booleans stay JSON booleans and the interval stays an integer.
        QCOMPARE(written.value(QLatin1String("showTags")).type(), QJsonValue::Bool);
        QCOMPARE(written.value(QLatin1String("scanIntervalMinutes")).toInteger(), -5);
        QCOMPARE(written.value(QLatin1String("appMode")).toString(), QStringLiteral("regular"));

        // Pretty-printed, keys in alphabetical order.
        QVERIFY(text.contains("\n    \"appBackdropOpacity\": 0.25,\n"));
        // Starts at -1 so the first key passes at any offset. Each later key must then sit further
        // into the text, which proves the alphabetical order.
        qsizetype previous = -1;
        QStringList keys = written.keys();
        std::sort(keys.begin(), keys.end());
        for (const QString &key : keys) {
            // Searching for the quoted key followed by a colon keeps a value containing the same
            // word from matching.
            const qsizetype at = text.indexOf(QByteArray('"' + key.toUtf8() + "\":"));
            QVERIFY2(at > previous, qPrintable(key));
            previous = at;
        }

        StdoutCapture capture;
        const AppConfiguration loaded = AppConfiguration::load();
        QCOMPARE(capture.take(), QByteArray());
        // The reloaded JSON equals what was saved, and repoPaths keeps its order and the entry
        // with quotes and an accent intact.
        QCOMPARE(loaded.toJson(), config.toJson());
        QCOMPARE(loaded.repoPaths, config.repoPaths);
        QCOMPARE(loaded.appMode, AppConfiguration::AppMode::Regular);
    }

    void largeIntegersKeepTheRepositories()
    {
        // -9223372036854775807 is minus the largest signed 64-bit value, the far end of the
        // accepted range.
        const QByteArray content = R"({"repoPaths": ["~/r01", "/abs/r02"], "scanIntervalMinutes": 5000000000,
                                        "runnerRefreshIntervalSeconds": -9223372036854775807})";
        QVERIFY(writeAll(configFile(), content));
        StdoutCapture capture;
        AppConfiguration config = AppConfiguration::load();
        QCOMPARE(capture.take(), QByteArray());
        QCOMPARE(config.repoPaths, (QStringList { QStringLiteral("~/r01"), QStringLiteral("/abs/r02") }));
        QCOMPARE(config.scanIntervalMinutes, Q_INT64_C(5000000000));
        QCOMPARE(config.runnerRefreshIntervalSeconds, -Q_INT64_C(9223372036854775807));
        QCOMPARE(corruptBackups(configDir()), QStringList());

        config.showTags = false;
        QVERIFY(config.save());
        const QByteArray saved = readAll(configFile());
        // Written as plain integers with no fraction or exponent, so the next load accepts them
        // again.
        QVERIFY2(saved.contains("\"scanIntervalMinutes\": 5000000000,"), saved.constData());
        QVERIFY2(saved.contains("\"runnerRefreshIntervalSeconds\": -9223372036854775807,"),
                 saved.constData());
        const AppConfiguration reloaded = AppConfiguration::load();
        QCOMPARE(reloaded.scanIntervalMinutes, Q_INT64_C(5000000000));
        QCOMPARE(reloaded.runnerRefreshIntervalSeconds, -Q_INT64_C(9223372036854775807));
        QCOMPARE(reloaded.repoPaths, config.repoPaths);
    }

    // A file from an earlier version may name one repository by several paths: it is
    // monitored once, under the first, and the file keeps every path as written.
    void pathsToOneRepositoryAreMonitoredOnce()
    {
        const QString home = m_home->path();
        QVERIFY(QDir().mkpath(home + QStringLiteral("/data/code/foo")));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/data/code/bar")));
        // home/code is a link to home/data/code, so ~/code/foo and home/data/code/foo name the
        // same directory.
        QVERIFY(QFile::link(home + QStringLiteral("/data/code"), home + QStringLiteral("/code")));
        // Six spellings of three repositories: foo through the link, by tilde and by absolute
        // path; bar with and without the link and a trailing slash; and the missing ~/gone with
        // and without a trailing slash.
        const QStringList written { QStringLiteral("~/code/foo"),
                                    QStringLiteral("~/data/code/bar/"),
                                    home + QStringLiteral("/data/code/foo"),
                                    QStringLiteral("~/code/bar"),
                                    QStringLiteral("~/gone"),
                                    QStringLiteral("~/gone/") };
        QJsonObject file;
        file.insert(QStringLiteral("repoPaths"), QJsonArray::fromStringList(written));
        QVERIFY(writeAll(configFile(), QJsonDocument(file).toJson()));
        AppConfiguration config = AppConfiguration::load();
        // Loading keeps every spelling.
        QCOMPARE(config.repoPaths, written);
        // Keeps the first spelling of each repository, in written order and exactly as written:
        // ~/code/foo, ~/data/code/bar/ with its slash, and ~/gone, whose second spelling differs
        // only by the trailing slash.
        QCOMPARE(RepositoryIdentities::firstOfEach(config.repoPaths),
                 (QStringList { QStringLiteral("~/code/foo"), QStringLiteral("~/data/code/bar/"),
                                QStringLiteral("~/gone") }));

        config.showTags = false;
        QVERIFY(config.save());
        // Saving writes all six back.
        QCOMPARE(AppConfiguration::load().repoPaths, written);
    }

    void partialFileIsCompletedBySave()
    {
        QVERIFY(
            writeAll(configFile(), R"({"repoPaths": ["~/one"], "appBackdropOpacity": 1.5, "extra": true})"));
        const AppConfiguration config = AppConfiguration::load();
        QVERIFY(config.save());
        const QJsonObject written = QJsonDocument::fromJson(readAll(configFile())).object();
        // After the save the unknown extra key is gone, the opacity of 1.5 is written as 1, and
        // every missing key comes from the defaults.
        QCOMPARE(written, defaultsWith(object(R"({"repoPaths": ["~/one"], "appBackdropOpacity": 1})")));
    }

    void saveCreatesDirectoryAndLeavesNoTemporaries()
    {
        // There is no .config yet, so the first save must create the whole path.
        QVERIFY(!QFileInfo::exists(m_home->path() + QStringLiteral("/.config")));
        AppConfiguration config;
        QVERIFY(config.save());
        config.showTags = false;
        StdoutCapture capture;
        QVERIFY(config.save());
        // A successful save prints nothing.
        QCOMPARE(capture.take(), QByteArray());
        // Only config.json remains, hidden entries included, so no temporary file from writing is
        // left behind.
        QCOMPARE(QDir(configDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList { QStringLiteral("config.json") });
        QCOMPARE(AppConfiguration::load().showTags, false);
    }

    void saveFailure_data()
    {
        QTest::addColumn<QString>("blocker"); // a file or directory put in the way, relative to HOME
        QTest::addColumn<bool>("asDirectory");
        // A regular file named .config prevents the directory from being created.
        QTest::newRow(".config is a file") << QStringLiteral(".config") << false;
        QTest::newRow("quorvane is a file") << QStringLiteral(".config/quorvane") << false;
        QTest::newRow("config.json is a directory") << QStringLiteral(".config/quorvane/config.json") << true;
    }

    void saveFailure()
    {
        QFETCH(QString, blocker);
        QFETCH(bool, asDirectory);
        const QString path = m_home->path() + QLatin1Char('/') + blocker;
        // Blocking files hold "keep" so the test can check afterwards that they were not touched.
        QVERIFY(asDirectory ? QDir().mkpath(path) : writeAll(path, "keep"));

        StdoutCapture capture;
        QString error;
        QVERIFY(!AppConfiguration().save(&error));
        const QString out = QString::fromUtf8(capture.take());
        QVERIFY2(out.startsWith(QStringLiteral("Failed to save config: ")), qPrintable(out));
        // The printed line is exactly the prefix plus the error handed back through the out
        // parameter.
        QCOMPARE(out, QStringLiteral("Failed to save config: ") + error + QLatin1Char('\n'));
        // The prefix plus its newline is 24 characters, so a size above 24 proves the error text
        // is not empty. A single newline proves it is one line.
        QVERIFY2(out.count(QLatin1Char('\n')) == 1 && out.size() > 24, qPrintable(out));
        // A blocking file must keep its content. A blocking directory must leave no stray files
        // from the attempt in the directory above it.
        if (!asDirectory)
            QCOMPARE(readAll(path), QByteArray("keep"));
        else
            QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                     QStringList());
    }

    void fullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<bool>("realFileSystem");
        QTest::newRow("full tmpfs") << true;
        QTest::newRow("writes fail like /dev/full") << false;
    }

    void fullDiskKeepsTheOldFile()
    {
        QFETCH(bool, realFileSystem);
        QVERIFY(QDir().mkpath(configDir()));
        // Stays null in the /dev/full row, which the branch below uses to choose how writes fail.
        std::unique_ptr<FullFileSystem> disk;
        if (realFileSystem) {
            QString why;
            disk = FullFileSystem::mountOver(configDir(), &why);
            // When the mount cannot be made, the row is skipped rather than failed.
            if (!disk)
                QSKIP(qPrintable(QStringLiteral("cannot mount a small file system here: ") + why));
        }
        AppConfiguration original;
        original.repoPaths = { QStringLiteral("~/r01"), QStringLiteral("~/r02") };
        // Saved before the disk is full, giving the file whose bytes must survive.
        QVERIFY(original.save());
        const QByteArray before = readAll(configFile());
        // Either fills the mounted tmpfs or sends the writer's output to /dev/full, whose writes
        // fail with ENOSPC.
        if (disk)
            QVERIFY(disk->fill());
        else
            AtomicFileWriter::setWriteDeviceForTesting(QStringLiteral("/dev/full"));
        // Listed after filling, so the comparison below only catches entries that the failed save
        // leaves.
        const QStringList entriesBefore
            = QDir(configDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        AppConfiguration changed = original;
        changed.repoPaths.append(QStringLiteral("~/r03"));
        StdoutCapture capture;
        const bool saved = changed.save();
        // Reset before any check, because a failing QVERIFY returns at once and would leave later
        // saves writing to /dev/full.
        AtomicFileWriter::setWriteDeviceForTesting(QString());
        const QString out = QString::fromUtf8(capture.take());
        QVERIFY(!saved);
        QVERIFY2(out.startsWith(QStringLiteral("Failed to save config: ")), qPrintable(out));
        // The system's text for ENOSPC must reach the output.
        QVERIFY2(out.contains(QStringLiteral("No space left on device")), qPrintable(out));
        QCOMPARE(readAll(configFile()), before);
        // No temporary file is left beside the old one.
        QCOMPARE(QDir(configDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 entriesBefore);
        QCOMPARE(AppConfiguration::load().repoPaths, original.repoPaths);
    }

    void saveRefusesNonFiniteOpacity()
    {
        AppConfiguration original;
        original.showTags = false;
        QVERIFY(original.save());
        const QByteArray before = readAll(configFile());

        AppConfiguration broken;
        // NaN has no JSON form, so save must refuse it.
        broken.popoverBackdropOpacity = qQNaN();
        StdoutCapture capture;
        QVERIFY(!broken.save());
        QVERIFY(capture.take().startsWith("Failed to save config: "));
        // The earlier file stays exactly as it was.
        QCOMPARE(readAll(configFile()), before);
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestAppConfiguration)
#include "tst_appconfiguration.moc"
