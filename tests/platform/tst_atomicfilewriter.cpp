/*
 * Tests AtomicFileWriter's rules: a write leaves either the new contents or the untouched
 * original, and never a stray file. It can give a file owner-only permissions, follows symbolic
 * links and reports failures as a message naming the path, and a startup sweep removes stale
 * temporary files. Each test runs in a fresh QTemporaryDir made by init and dropped by cleanup.
 * Cleanup also clears the write device override, so a /dev/full test cannot leak into the next
 * one. The full-disk case runs once on a small real file system and once with writes sent to
 * /dev/full.
 */
#include "common/FullFileSystem.h"
#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "platform/AtomicFileWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

using TestFiles::entries;
using TestFiles::readAll;

// Returns the permission bits, including setuid, setgid and sticky, or 0 when stat fails, so a
// missing file compares like a mode-0 file.
mode_t permissions(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

class TestAtomicFileWriter : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    // Valid only between init and cleanup, while m_dir exists.
    QString path(const QString &name) const { return m_dir->filePath(name); }

private Q_SLOTS:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void cleanup()
    {
        AtomicFileWriter::setWriteDeviceForTesting(QString());
        m_dir.reset();
    }

    void writesNewAndReplacesExisting()
    {
        const QString target = path(QStringLiteral("a.json"));
        // write returns nullopt on success and an error message otherwise.
        QCOMPARE(AtomicFileWriter::write(target, "first"), std::nullopt);
        QCOMPARE(readAll(target), QByteArray("first"));
        // Setting 0600 here lets the final check show that the mode holds across two later
        // replacements.
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
        // Larger than any stdio or Qt buffer, so partial writes would show.
        const QByteArray large(3 * 1024 * 1024 + 7, 'x');
        QCOMPARE(AtomicFileWriter::write(target, large), std::nullopt);
        QCOMPARE(readAll(target), large);
        // An empty buffer is a valid write and leaves a zero-byte file.
        QCOMPARE(AtomicFileWriter::write(target, QByteArray()), std::nullopt);
        QCOMPARE(readAll(target), QByteArray());
        QCOMPARE(permissions(target), mode_t(0600));
        // Only the target remains, so the successful writes left no temporary file behind.
        QCOMPARE(entries(m_dir->path()), QStringList { QStringLiteral("a.json") });
    }

    void ownerOnlyWhateverTheOldMode_data()
    {
        QTest::addColumn<int>("oldMode");
        // -1 means no file exists beforehand. The other rows start from a file set to that mode,
        // including 0, where even the owner cannot read it.
        QTest::newRow("new file") << -1;
        QTest::newRow("readable by all") << 0644;
        QTest::newRow("no permissions") << 0;
    }

    void ownerOnlyWhateverTheOldMode()
    {
        QFETCH(int, oldMode);
        const QString target = path(QStringLiteral("cache.json"));
        if (oldMode >= 0) {
            QCOMPARE(AtomicFileWriter::write(target, "old"), std::nullopt);
            QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(oldMode)) == 0);
        }
        // A 022 umask would make a plain new file 0644, yet OwnerOnly must still give 0600. The
        // old umask goes back right after the call so later tests are unaffected.
        const mode_t umask = ::umask(022);
        const auto error = AtomicFileWriter::write(target, "new", AtomicFileWriter::Permissions::OwnerOnly);
        ::umask(umask);
        QCOMPARE(error, std::nullopt);
        QCOMPARE(permissions(target), mode_t(0600));
        QCOMPARE(readAll(target), QByteArray("new"));
    }

    // A write cut short by a killed process leaves its temporary file; a start clears it away.
    void removesLeftoverTemporaryFiles()
    {
        const QString directory = m_dir->path();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QStringList leftovers { QStringLiteral(".config.json.tmp-1a2b3c"),
                                      QStringLiteral(".github-issues-cache.json.tmp-zz9") };
        const QStringList kept { QStringLiteral(".config.json.tmp-recent"), QStringLiteral("config.json"),
                                 QStringLiteral("notes.tmp-1"), QStringLiteral(".config.json.tmp-UPPER") };
        // The kept names are a recent temporary file, the real file, a name without the leading
        // dot and an uppercase suffix, so none of these counts as a leftover.
        for (const QString &name : leftovers + kept)
            TestFiles::writeFile(path(name));
        QFile recent(path(kept.first()));
        QVERIFY(recent.open(QIODevice::ReadWrite));
        // Dating this file after the cutoff keeps it, so age decides as well as the name.
        QVERIFY(recent.setFileTime(now.addSecs(5), QFileDevice::FileModificationTime));
        recent.close();

        // The return value counts the files removed, here the two leftovers.
        QCOMPARE(AtomicFileWriter::removeLeftoverTemporaryFiles(directory, now.addSecs(1)), 2);
        QStringList expected = kept;
        expected.sort();
        QCOMPARE(entries(directory), expected);
    }

    void followsASymbolicLink()
    {
        const QString real = path(QStringLiteral("real.json"));
        const QString link = path(QStringLiteral("link.json"));
        QCOMPARE(AtomicFileWriter::write(real, "old"), std::nullopt);
        QVERIFY(QFile::link(real, link));
        QCOMPARE(AtomicFileWriter::write(link, "new"), std::nullopt);
        // The link stays a link and the real file gets the new bytes, so the writer writes through
        // the link instead of replacing it.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readAll(real), QByteArray("new"));
    }

    void failuresLeaveNothingBehind_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("target is a directory") << QStringLiteral("dir");
        QTest::newRow("directory is missing") << QStringLiteral("missing/a.json");
    }

    void failuresLeaveNothingBehind()
    {
        QFETCH(QString, target);
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("dir")));
        const std::optional<QString> error = AtomicFileWriter::write(path(target), "data");
        QVERIFY(error);
        // The error message names the target path.
        QVERIFY2(error->contains(path(target)), qPrintable(*error));
        // Nothing is created next to the target or inside the directory that blocked it.
        QCOMPARE(entries(m_dir->path()), QStringList { QStringLiteral("dir") });
        QCOMPARE(entries(path(QStringLiteral("dir"))), QStringList());
    }

    void fullDiskKeepsTheOriginal_data()
    {
        QTest::addColumn<bool>("realFileSystem");
        QTest::newRow("full tmpfs") << true;
        QTest::newRow("writes fail like /dev/full") << false;
    }

    void fullDiskKeepsTheOriginal()
    {
        QFETCH(bool, realFileSystem);
        const QString directory = path(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(directory));
        std::unique_ptr<FullFileSystem> disk;
        if (realFileSystem) {
            QString why;
            // Mounting can fail for lack of privileges, so the real file system row is skipped
            // rather than failed.
            disk = FullFileSystem::mountOver(directory, &why);
            if (!disk)
                QSKIP(qPrintable(QStringLiteral("cannot mount a small file system here: ") + why));
        }
        const QString target = directory + QStringLiteral("/a.json");
        const QByteArray original = "{ \"keep\": true }\n";
        QCOMPARE(AtomicFileWriter::write(target, original), std::nullopt);
        if (disk)
            QVERIFY(disk->fill());
        else
            AtomicFileWriter::setWriteDeviceForTesting(QStringLiteral("/dev/full"));
        // The listing is taken once the disk is full, so the failed write must neither add nor
        // remove a file.
        const QStringList before = entries(directory);

        const std::optional<QString> error = AtomicFileWriter::write(target, QByteArray(10000, 'n'));
        QVERIFY(error);
        // The message carries the system's ENOSPC text, and the original bytes remain in place.
        QVERIFY2(error->contains(QStringLiteral("No space left on device")), qPrintable(*error));
        QCOMPARE(readAll(target), original);
        QCOMPARE(entries(directory), before);
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestAtomicFileWriter)
#include "tst_atomicfilewriter.moc"
