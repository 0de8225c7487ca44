#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "services/dependencies/ChangeFingerprint.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

using namespace DependencyScanner;

namespace {

void writeAt(const QString &root, const QString &relative, const QByteArray &content = "x")
{
    const QString path = root + QLatin1Char('/') + relative;
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    TestFiles::writeFile(path, content);
}

// Sets the entry's own modification time (a link's, not its target's).
void setTime(const QString &path, qint64 milliseconds)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time_t(milliseconds / 1000);
    times[0].tv_nsec = times[1].tv_nsec = long(milliseconds % 1000) * 1000000 + 123456;
    QVERIFY2(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0,
             qPrintable(path));
}

} // namespace

class TestChangeFingerprint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nodeRootAndPythonProjectWithEnvironment()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        writeAt(root, QStringLiteral("package.json"));
        writeAt(root, QStringLiteral("pnpm-lock.yaml"));
        writeAt(root, QStringLiteral("node_modules/.modules.yaml"));
        writeAt(root, QStringLiteral("api/pyproject.toml"));
        writeAt(root, QStringLiteral("api/.venv/pyvenv.cfg"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/api/.venv/lib/python3.12/site-packages")));
        setTime(root + QStringLiteral("/package.json"), 1700000000001);
        setTime(root + QStringLiteral("/pnpm-lock.yaml"), 1700000000002);
        setTime(root + QStringLiteral("/node_modules/.modules.yaml"), 1700000000006);
        setTime(root + QStringLiteral("/api/pyproject.toml"), 1700000000003);
        setTime(root + QStringLiteral("/api/.venv/pyvenv.cfg"), 1700000000004);
        setTime(root + QStringLiteral("/api/.venv/lib/python3.12/site-packages"), 1700000000005);

        const QStringList expected {
            QStringLiteral("v17"),
            QStringLiteral("node-projects:."),
            QStringLiteral("node:package.json:1700000000001"),
            QStringLiteral("node:pnpm-lock.yaml:1700000000002"),
            QStringLiteral("node:package-lock.json:missing"),
            QStringLiteral("node:npm-shrinkwrap.json:missing"),
            QStringLiteral("node:yarn.lock:missing"),
            QStringLiteral("node:bun.lock:missing"),
            QStringLiteral("node:bun.lockb:missing"),
            QStringLiteral("node:node_modules/.package-lock.json:missing"),
            QStringLiteral("node:node_modules/.modules.yaml:1700000000006"),
            QStringLiteral("node:node_modules:present"),
            QStringLiteral("python-projects:api"),
            QStringLiteral("python:api/pyproject.toml:1700000000003"),
            QStringLiteral("python:api/requirements.txt:missing"),
            QStringLiteral("python:api/requirements-dev.txt:missing"),
            QStringLiteral("python:api/Pipfile:missing"),
            QStringLiteral("python:api/Pipfile.lock:missing"),
            QStringLiteral("python:api/poetry.lock:missing"),
            QStringLiteral("python:api/uv.lock:missing"),
            QStringLiteral("python:api/.python-version:missing"),
            QStringLiteral("python:api/.venv/pyvenv.cfg:1700000000004"),
            QStringLiteral("python:api/venv/pyvenv.cfg:missing"),
            QStringLiteral("python:api/.venv/Lib/site-packages:missing"),
            QStringLiteral("python:api/venv/Lib/site-packages:missing"),
            QStringLiteral("python:api/.venv/lib/python3.12/site-packages:1700000000005"),
            QStringLiteral("python:api/venv/lib:missing"),
        };
        const DependencyMarkers markers { { root }, { root + QStringLiteral("/api") } };
        QCOMPARE(buildFingerprint(root, markers).split(QLatin1Char('|')), expected);

        // Touching a manifest without changing it counts; rewriting it within the same
        // millisecond does not.
        const QString before = buildFingerprint(root, markers);
        QFile::remove(root + QStringLiteral("/package.json"));
        writeAt(root, QStringLiteral("package.json"), "{\"changed\":true}");
        setTime(root + QStringLiteral("/package.json"), 1700000000001);
        QCOMPARE(buildFingerprint(root, markers), before);
        setTime(root + QStringLiteral("/package.json"), 1700000000999);
        QVERIFY(buildFingerprint(root, markers) != before);

        // Installing a package touches site-packages; removing the environment shows too.
        const QString afterTouch = buildFingerprint(root, markers);
        setTime(root + QStringLiteral("/api/.venv/lib/python3.12/site-packages"), 1700000001000);
        QVERIFY(buildFingerprint(root, markers) != afterTouch);
    }

    void installedNodeModules()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        writeAt(root, QStringLiteral("package.json"));
        writeAt(root, QStringLiteral("node_modules/.package-lock.json"));
        const DependencyMarkers markers { { root }, {} };
        const QString installed = buildFingerprint(root, markers);
        QVERIFY(installed.contains(QLatin1String("|node:node_modules:present")));

        // npm rewrites its record of the tree at each install.
        setTime(root + QStringLiteral("/node_modules/.package-lock.json"), 1700000000001);
        const QString reinstalled = buildFingerprint(root, markers);
        QVERIFY(reinstalled != installed);

        // Removing the tree shows, and so does one without any record of its installer.
        QVERIFY(QDir(root + QStringLiteral("/node_modules")).removeRecursively());
        const QString removed = buildFingerprint(root, markers);
        QVERIFY(removed.endsWith(QLatin1String("|node:node_modules/.package-lock.json:missing"
                                               "|node:node_modules/.modules.yaml:missing"
                                               "|node:node_modules:missing")));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/node_modules")));
        QVERIFY(buildFingerprint(root, markers) != removed);
    }

    void installedPackageFolders()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        writeAt(root, QStringLiteral("package.json"));
        writeAt(root, QStringLiteral("node_modules/.package-lock.json"));
        writeAt(root, QStringLiteral("node_modules/alpha/package.json"));
        writeAt(root, QStringLiteral("node_modules/@acme/beta/package.json"));
        writeAt(root, QStringLiteral("node_modules/@acme/gamma/package.json"));
        // pnpm links its packages in from its store.
        writeAt(root, QStringLiteral("node_modules/.pnpm/delta@1.0.0/node_modules/delta/package.json"));
        QVERIFY(QFile::link(root + QStringLiteral("/node_modules/.pnpm/delta@1.0.0/node_modules/delta"),
                            root + QStringLiteral("/node_modules/delta")));
        const DependencyMarkers markers { { root }, {} };
        const QString installed = buildFingerprint(root, markers);
        QVERIFY2(installed.contains(QLatin1String("|node:node_modules/packages:4:")), qPrintable(installed));
        // Tools' own entries and what lies inside a package do not count.
        writeAt(root, QStringLiteral("node_modules/.cache/x"));
        writeAt(root, QStringLiteral("node_modules/alpha/lib/index.js"));
        QCOMPARE(buildFingerprint(root, markers), installed);

        // A package folder removed by hand leaves the installer's record as it was.
        QVERIFY(QDir(root + QStringLiteral("/node_modules/alpha")).removeRecursively());
        const QString withoutAlpha = buildFingerprint(root, markers);
        QVERIFY(withoutAlpha != installed);
        QVERIFY(QDir(root + QStringLiteral("/node_modules/@acme/gamma")).removeRecursively());
        const QString withoutGamma = buildFingerprint(root, markers);
        QVERIFY(withoutGamma != withoutAlpha);
        QVERIFY(QFile::remove(root + QStringLiteral("/node_modules/delta")));
        const QString withoutDelta = buildFingerprint(root, markers);
        QVERIFY(withoutDelta != withoutGamma);
        QVERIFY(QDir(root + QStringLiteral("/node_modules/@acme")).removeRecursively());
        QVERIFY(buildFingerprint(root, markers) != withoutDelta);
        QVERIFY(buildFingerprint(root, markers).endsWith(QLatin1String("|node:node_modules:present")));
    }

    void keysOrderAndOddEntries()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        writeAt(root, QStringLiteral("apps/web/requirements.txt"));
        writeAt(root, QStringLiteral("tools/requirements.txt"));
        // A directory named like a tracked file has a time; a dangling link is missing.
        QVERIFY(QDir().mkpath(root + QStringLiteral("/apps/web/Pipfile")));
        QVERIFY(QFile::link(root + QStringLiteral("/nowhere"), root + QStringLiteral("/apps/web/uv.lock")));
        // An empty lib gives "empty"; a stray file beside python3.12 a "missing" of its own.
        QVERIFY(QDir().mkpath(root + QStringLiteral("/apps/web/.venv/lib")));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/tools/venv/lib/python3.12/site-packages")));
        writeAt(root, QStringLiteral("tools/venv/lib/stray"));
        setTime(root + QStringLiteral("/apps/web/Pipfile"), 1600000000000);
        setTime(root + QStringLiteral("/tools/venv/lib/python3.12/site-packages"), 1600000000001);

        const QString web = root + QStringLiteral("/apps/web");
        const QString tools = root + QStringLiteral("/tools/");
        const QString fingerprint = buildFingerprint(root, DependencyMarkers { {}, { tools, web } });
        QCOMPARE(buildFingerprint(root, DependencyMarkers { {}, { web, tools } }), fingerprint);
        QVERIFY(fingerprint.startsWith(
            QStringLiteral("v17|python-projects:apps/web,tools|python:apps/web/pyproject.toml:missing|")));
        const QStringList tokens = fingerprint.split(QLatin1Char('|'));
        QVERIFY(tokens.contains(QStringLiteral("python:apps/web/Pipfile:1600000000000")));
        QVERIFY(tokens.contains(QStringLiteral("python:apps/web/uv.lock:missing")));
        QVERIFY(tokens.contains(QStringLiteral("python:apps/web/.venv/lib:empty")));
        QVERIFY(tokens.contains(QStringLiteral("python:apps/web/venv/lib:missing")));
        const qsizetype tail
            = tokens.indexOf(QStringLiteral("python:tools/venv/lib/python3.12/site-packages:1600000000001"));
        QVERIFY(tail > 0);
        QCOMPARE(tokens.value(tail + 1), QStringLiteral("python:tools/venv/lib/stray/site-packages:missing"));
        QCOMPARE(tail + 2, tokens.size());
    }

    void filesTheChecksRead()
    {
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString root = dir.path();
        writeAt(root, QStringLiteral("requirements.txt"), "-r requirements/base.txt\n");
        writeAt(root, QStringLiteral("requirements/base.txt"), "alpha\n");
        writeAt(elsewhere.path(), QStringLiteral("shared.txt"), "beta\n");
        const QString base = root + QStringLiteral("/requirements/base.txt");
        const QString shared = elsewhere.filePath(QStringLiteral("shared.txt"));
        // Read through a link: the target's time and size count.
        QVERIFY(QFile::link(base, root + QStringLiteral("/linked.txt")));
        setTime(base, 1700000000001);
        setTime(shared, 1700000000002);
        const DependencyMarkers markers { {}, { root } };
        const QString manifests = buildFingerprint(root, markers);
        QCOMPARE(buildFingerprint(root, markers, {}), manifests);

        const QStringList read { base, root + QStringLiteral("/requirements/../requirements/base.txt"),
                                 shared, root + QStringLiteral("/gone.txt"),
                                 root + QStringLiteral("/linked.txt") };
        QStringList expected {
            QStringLiteral("read:gone.txt:missing"),
            QStringLiteral("read:linked.txt:1700000000001:6"),
            QStringLiteral("read:requirements/base.txt:1700000000001:6"),
            QStringLiteral("read:") + shared + QStringLiteral(":1700000000002:5"),
        };
        // Sorted by the whole path, so the file outside goes first or last with its directory.
        std::sort(expected.begin(), expected.end(), [&](const QString &left, const QString &right) {
            const auto whole = [&](const QString &token) {
                const QString path = token.section(QLatin1Char(':'), 1, 1);
                return path.startsWith(QLatin1Char('/')) ? path : root + QLatin1Char('/') + path;
            };
            return whole(left) < whole(right);
        });
        QCOMPARE(readFileFingerprintTokens(root, read), expected);
        const QString fingerprint = buildFingerprint(root, markers, read);
        QCOMPARE(fingerprint, manifests + QLatin1Char('|') + expected.join(QLatin1Char('|')));

        // An included file rewritten within the same millisecond still shows by its size.
        QFile::remove(base);
        writeAt(root, QStringLiteral("requirements/base.txt"), "alpha\nzeta\n");
        setTime(base, 1700000000001);
        QVERIFY(buildFingerprint(root, markers, read) != fingerprint);
        QCOMPARE(buildFingerprint(root, markers), manifests);
        const QString rewritten = buildFingerprint(root, markers, read);
        setTime(shared, 1700000000999);
        QVERIFY(buildFingerprint(root, markers, read) != rewritten);
    }

    void modifiedSinceATime()
    {
        QTemporaryDir dir;
        writeAt(dir.path(), QStringLiteral("a.txt"));
        writeAt(dir.path(), QStringLiteral("b.txt"));
        const QString a = dir.filePath(QStringLiteral("a.txt"));
        const QString b = dir.filePath(QStringLiteral("b.txt"));
        setTime(a, 1700000000000);
        setTime(b, 1700000005000);
        const QDateTime since = QDateTime::fromMSecsSinceEpoch(1700000005000, QTimeZone::utc());
        QVERIFY(!modifiedSince({}, since));
        QVERIFY(!modifiedSince({ a, dir.filePath(QStringLiteral("missing.txt")) }, since));
        QVERIFY(modifiedSince({ a, b }, since));
        QVERIFY(!modifiedSince({ b }, since.addMSecs(1)));
    }

    void timesBeforeNineteenSeventyAreFloored()
    {
        QTemporaryDir dir;
        writeAt(dir.path(), QStringLiteral("package.json"));
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = -2;
        times[0].tv_nsec = times[1].tv_nsec = 500000;
        QVERIFY(::utimensat(AT_FDCWD,
                            QFile::encodeName(dir.filePath(QStringLiteral("package.json"))).constData(),
                            times, 0)
                == 0);
        QVERIFY(buildFingerprint(dir.path(), DependencyMarkers { { dir.path() }, {} })
                    .contains(QStringLiteral("|node:package.json:-2000|")));
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestChangeFingerprint)
#include "tst_changefingerprint.moc"
