/*
 * Tests CheckedSettingsFormat, a QSettings format stored as JSON in which each value is an object
 * tagged with its type. install makes it the default format and imports the native INI file once,
 * when no JSON file exists yet. It also sets aside a settings file it cannot use. Reading must
 * refuse an unusable file as a whole with FormatError, drop only the values it cannot decode, and
 * round-trip each listed QVariant type exactly. Writing must keep the old file on a full disk and
 * report AccessError. Each test gets a fresh temporary directory, and cleanup resets the writer's
 * test device.
 */
#include "common/FullFileSystem.h"
#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "platform/AtomicFileWriter.h"
#include "platform/CheckedSettingsFormat.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>
#include <memory>

namespace {

using TestFiles::entries;
using TestFiles::readAll;

// Writes the bytes directly, not through AtomicFileWriter, to plant test files. A short write or a
// failed flush returns false.
bool writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// Holds all 256 byte values, including NUL and bytes that are not valid UTF-8, so a binary value
// cannot slip through a text encoding unnoticed.
QByteArray everyByte()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}

// A settings value holding a serialised QVariant: its type id, a null flag and `words`.
QByteArray variantValue(quint32 typeId, const QList<quint32> &words)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Fixing the stream version keeps these bytes the same whatever Qt version runs the test.
    stream.setVersion(QDataStream::Qt_6_0);
    stream << typeId << qint8(0);
    for (const quint32 word : words)
        stream << word;
    // Wrapping the base64 text in a variant tag makes the reader treat it as a serialised
    // QVariant.
    return "{\"variant\": \"" + bytes.toBase64() + "\"}";
}

} // namespace

class TestCheckedSettingsFormat : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString &name) const { return m_dir->filePath(name); }

private Q_SLOTS:
    // Each test gets its own directory, which cleanup drops.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void cleanup()
    {
        AtomicFileWriter::setWriteDeviceForTesting(QString());
        m_dir.reset();
    }

    void installImportsTheEarlierSettingsOnce()
    {
        // The organisation and application names decide the default settings path, so they pick
        // out both the native INI file and its JSON sibling.
        QCoreApplication::setOrganizationName(QStringLiteral("quorvane-test"));
        QCoreApplication::setApplicationName(QStringLiteral("CheckedSettingsTest"));
        // As an earlier version left it: the native format's INI file.
        const QString directory = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/quorvane-test");
        const QString earlier = directory + QStringLiteral("/CheckedSettingsTest.conf");
        QVERIFY(QDir().mkpath(directory));
        // The INI holds a bool, a fractional number and a @ByteArray with NUL and 0xff bytes, so
        // the import has to carry types and binary data across.
        QVERIFY(writeRaw(earlier,
                         "[General]\nallowMultipleInstances=true\n\n"
                         "[Sizes]\nwidth=640.5\n\n"
                         "[WindowFrames]\nSettings=\"@ByteArray(\\0\\x1\\xff)\"\n"));

        CheckedSettingsFormat::install();
        // install also makes the checked format the default for any QSettings built without a
        // format.
        QCOMPARE(QSettings::defaultFormat(), CheckedSettingsFormat::format());
        const QString current = directory + QStringLiteral("/CheckedSettingsTest.json");
        // The import writes a JSON file next to the INI, named after the application with a .json
        // suffix.
        QVERIFY(QFileInfo::exists(current));
        // Parsed afresh from the new file, not from QSettings' cache.
        const QString copy = path(QStringLiteral("copy.json"));
        QVERIFY(QFile::copy(current, copy));
        const QSettings imported(copy, CheckedSettingsFormat::format());
        QCOMPARE(imported.value(QStringLiteral("allowMultipleInstances")).toBool(), true);
        QCOMPARE(imported.value(QStringLiteral("Sizes/width")).toDouble(), 640.5);
        QCOMPARE(imported.value(QStringLiteral("WindowFrames/Settings")),
                 QVariant(QByteArray("\0\x01\xff", 3)));

        // A default QSettings now resolves to the JSON file.
        const QSettings settings;
        QCOMPARE(settings.format(), CheckedSettingsFormat::format());
        QCOMPARE(settings.fileName(), current);
        QCOMPARE(settings.value(QStringLiteral("allowMultipleInstances")).toBool(), true);

        // Once the new file exists, the old one is no longer read.
        QVERIFY(writeRaw(earlier, "[General]\nallowMultipleInstances=false\nadded=1\n"));
        CheckedSettingsFormat::install();
        QCOMPARE(QSettings().value(QStringLiteral("allowMultipleInstances")).toBool(), true);
        QVERIFY(!QSettings().contains(QStringLiteral("added")));
    }

    // QSettings would overwrite a file it cannot read at its next write; install keeps it.
    void installSetsAsideAnUnusableSettingsFile_data()
    {
        QTest::addColumn<QString>("kind");
        // Each kind names one way TestFiles::makeUnusable spoils the settings path.
        for (const char *kind : { "garbage", "oversized", "directory" })
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void installSetsAsideAnUnusableSettingsFile()
    {
        QFETCH(QString, kind);
        QCoreApplication::setOrganizationName(QStringLiteral("quorvane-test"));
        QCoreApplication::setApplicationName(QStringLiteral("UnusableSettingsTest-") + kind);
        const QString directory = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/quorvane-test");
        const QString name = QStringLiteral("UnusableSettingsTest-") + kind + QStringLiteral(".json");
        QVERIFY(QDir().mkpath(directory));
        TestFiles::makeUnusable(directory + QLatin1Char('/') + name, kind);

        CheckedSettingsFormat::install();
        // Exactly one renamed copy with a .broken- suffix appears, so the unusable file is kept
        // aside rather than deleted.
        QCOMPARE(TestFiles::namesStartingWith(directory, name + QStringLiteral(".broken-")).size(), 1);
        {
            QSettings settings;
            // The inner scope destroys the QSettings, which syncs the write before the file is
            // reread.
            settings.setValue(QStringLiteral("allowMultipleInstances"), true);
        }
        QSettings reread(directory + QLatin1Char('/') + name, CheckedSettingsFormat::format());
        QCOMPARE(reread.status(), QSettings::NoError);
        // Only the newly written key is present, so nothing from the unusable file was carried
        // over.
        QCOMPARE(reread.allKeys(), QStringList { QStringLiteral("allowMultipleInstances") });
    }

    void roundTripKeepsValueAndType_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("true") << QStringLiteral("flags/on") << QVariant(true);
        QTest::newRow("false") << QStringLiteral("flags/off") << QVariant(false);
        QTest::newRow("int") << QStringLiteral("n") << QVariant(-42);
        QTest::newRow("int max") << QStringLiteral("n") << QVariant(std::numeric_limits<int>::max());
        QTest::newRow("uint") << QStringLiteral("n") << QVariant(std::numeric_limits<uint>::max());
        // 2^53 + 1 cannot be held exactly in a double, so a 64-bit integer must not pass through a
        // JSON number to round-trip.
        QTest::newRow("int64 beyond a double") << QStringLiteral("n") << QVariant(qint64(9007199254740993));
        QTest::newRow("uint64 max") << QStringLiteral("n") << QVariant(std::numeric_limits<quint64>::max());
        QTest::newRow("qreal") << QStringLiteral("Window/Sizes/main/width") << QVariant(qreal(640.5));
        // An integral qreal must read back as a double, not be narrowed to an int.
        QTest::newRow("qreal integral") << QStringLiteral("w") << QVariant(qreal(640));
        QTest::newRow("qreal tiny") << QStringLiteral("w") << QVariant(qreal(-1e-300));
        // Infinity has no JSON number form, yet it must still survive the round trip.
        QTest::newRow("qreal infinite")
            << QStringLiteral("w") << QVariant(std::numeric_limits<qreal>::infinity());
        QTest::newRow("float") << QStringLiteral("w") << QVariant(1.25f);
        QTest::newRow("string") << QStringLiteral("s/t")
                                << QVariant(QStringLiteral("ä → 文字\n\"quoted\"\t\\ {\"bytes\": 1}"));
        QTest::newRow("empty string") << QStringLiteral("s") << QVariant(QString(""));
        // A key with slashes becomes a group, which childGroups checks below.
        QTest::newRow("binary bytes") << QStringLiteral("WindowFrames/Settings") << QVariant(everyByte());
        QTest::newRow("empty bytes") << QStringLiteral("b") << QVariant(QByteArray(""));
        QTest::newRow("string list") << QStringLiteral(
            "l") << QVariant(QStringList { QStringLiteral("a"), QString(), QStringLiteral("c") });
        QTest::newRow("mixed list") << QStringLiteral("l")
                                    << QVariant(QVariantList { true, 3, QStringLiteral("x"), everyByte() });
        // A slash inside a map key stays part of that key within the value; it does not create a
        // group.
        QTest::newRow("map") << QStringLiteral("m")
                             << QVariant(QVariantMap { { QStringLiteral("a/b"), 1.5 },
                                                       { QStringLiteral("c"), QVariantList { false } } });
        QTest::newRow("size") << QStringLiteral("z") << QVariant(QSize(800, 600));
        // An invalid QVariant must also come back invalid, with the same type id.
        QTest::newRow("invalid") << QStringLiteral("i") << QVariant();
    }

    void roundTripKeepsValueAndType()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        const QString written = path(QStringLiteral("written.json"));
        {
            QSettings writer(written, CheckedSettingsFormat::format());
            writer.setValue(key, value);
            // sync writes the file at once, so status reports the outcome of that write.
            writer.sync();
            QCOMPARE(writer.status(), QSettings::NoError);
        }
        // A copy is parsed afresh instead of coming from QSettings' cache of the written file.
        const QString copy = path(QStringLiteral("copy.json"));
        QVERIFY(QFile::copy(written, copy));
        QSettings reader(copy, CheckedSettingsFormat::format());
        QCOMPARE(reader.status(), QSettings::NoError);
        QCOMPARE(reader.allKeys(), QStringList { key });
        const QVariant read = reader.value(key);
        // Comparing typeId first catches a value that compares equal only after conversion, such
        // as an int read back as a double.
        QCOMPARE(read.typeId(), value.typeId());
        QCOMPARE(read, value);
        if (key.contains(QLatin1Char('/')))
            QCOMPARE(reader.childGroups(), QStringList { key.section(QLatin1Char('/'), 0, 0) });
    }

    void unreadableFileReadsAsDefaults_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text") << QByteArray("keep=true\n");
        QTest::newRow("truncated") << QByteArray("{\n    \"keep\": tr");
        // Valid JSON whose top level is an array is refused as well.
        QTest::newRow("array") << QByteArray("[true]");
        QTest::newRow("binary") << QByteArray("\x00\xff\x7b\x01\x80", 5);
    }

    void unreadableFileReadsAsDefaults()
    {
        QFETCH(QByteArray, content);
        const QString file = path(QStringLiteral("settings.json"));
        QVERIFY(writeRaw(file, content));
        QSettings settings(file, CheckedSettingsFormat::format());
        // The whole file is refused, and each key falls back to its default.
        QCOMPARE(settings.status(), QSettings::FormatError);
        QCOMPARE(settings.allKeys(), QStringList());
        QCOMPARE(settings.value(QStringLiteral("keep"), 7), QVariant(7));
    }

    void unreadableValueCostsOnlyItsKey_data()
    {
        QTest::addColumn<QByteArray>("bad");
        QTest::newRow("plain number") << QByteArray("5");
        QTest::newRow("plain array") << QByteArray("[1]");
        // Each row is one way a tagged value can be malformed: a wrong shape, an unknown or a
        // second tag, a value outside its type's range, undecodable text, or a serialised QVariant
        // that is cut short, oversized or of an unknown type.
        QTest::newRow("unknown tag") << QByteArray("{\"colour\": 1}");
        QTest::newRow("two tags") << QByteArray("{\"int\": 1, \"double\": 2}");
        QTest::newRow("fractional int") << QByteArray("{\"int\": 1.5}");
        QTest::newRow("int out of range") << QByteArray("{\"int\": 1e12}");
        QTest::newRow("int64 not a number") << QByteArray("{\"int64\": \"12x\"}");
        QTest::newRow("double as other text") << QByteArray("{\"double\": \"1.5\"}");
        QTest::newRow("bytes not base64") << QByteArray("{\"bytes\": \"@@@\"}");
        QTest::newRow("bytes not text") << QByteArray("{\"bytes\": 12}");
        QTest::newRow("strings with a number") << QByteArray("{\"strings\": [\"a\", 1]}");
        QTest::newRow("list with a bad item") << QByteArray("{\"list\": [true, {\"int\": \"x\"}]}");
        QTest::newRow("variant truncated") << variantValue(QMetaType::QSize, { 1 });
        // A container that claims two billion items must be refused before anything is allocated.
        QTest::newRow("variant huge list") << variantValue(QMetaType::QVariantList, { 0x7fffffff });
        QTest::newRow("variant unknown type") << variantValue(0x7ffffff0, { 1 });
    }

    void unreadableValueCostsOnlyItsKey()
    {
        QFETCH(QByteArray, bad);
        const QString file = path(QStringLiteral("settings.json"));
        // The bad value sits beside a good one, so the test shows that only its own key is lost
        // and the file still reads without error.
        QVERIFY(writeRaw(file, "{ \"good\": { \"int\": 3 }, \"bad\": " + bad + " }"));
        QSettings settings(file, CheckedSettingsFormat::format());
        QCOMPARE(settings.status(), QSettings::NoError);
        QCOMPARE(settings.allKeys(), QStringList { QStringLiteral("good") });
        QCOMPARE(settings.value(QStringLiteral("good")), QVariant(3));
    }

    void fullDiskKeepsTheSettingsFile_data()
    {
        QTest::addColumn<bool>("realFileSystem");
        QTest::newRow("full tmpfs") << true;
        QTest::newRow("writes fail like /dev/full") << false;
    }

    void fullDiskKeepsTheSettingsFile()
    {
        QFETCH(bool, realFileSystem);
        const QString directory = path(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(directory));
        std::unique_ptr<FullFileSystem> disk;
        if (realFileSystem) {
            QString why;
            disk = FullFileSystem::mountOver(directory, &why);
            if (!disk)
                QSKIP(qPrintable(QStringLiteral("cannot mount a small file system here: ") + why));
        }
        const QString file = directory + QStringLiteral("/settings.json");
        {
            QSettings settings(file, CheckedSettingsFormat::format());
            settings.setValue(QStringLiteral("keep"), true);
            settings.setValue(QStringLiteral("WindowFrames/Settings"), everyByte());
            settings.sync();
            QCOMPARE(settings.status(), QSettings::NoError);
        }
        const QByteArray original = readAll(file);
        QVERIFY(original.contains("keep"));
        if (disk) {
            // One page stays free: enough for QSettings' lock file, so the write itself meets
            // the full disk.
            const QString spare = directory + QStringLiteral("/.spare");
            QVERIFY(writeRaw(spare, QByteArray(4096, 's')));
            QVERIFY(disk->fill());
            QVERIFY(QFile::remove(spare));
        } else {
            AtomicFileWriter::setWriteDeviceForTesting(QStringLiteral("/dev/full"));
        }
        // Taken before the failing sync; matching it afterwards shows no temporary file was left.
        const QStringList before = entries(directory);

        {
            // Smaller than QFileDevice's buffer, so only the flush meets the full disk.
            QSettings settings(file, CheckedSettingsFormat::format());
            settings.setValue(QStringLiteral("WindowFrames/Settings"), QByteArray(10000, 'n'));
            settings.sync();
            // The failed write is reported as AccessError rather than lost silently.
            QCOMPARE(settings.status(), QSettings::AccessError);
        }
        // The file still holds the bytes written before the disk filled.
        QCOMPARE(readAll(file), original);
        QCOMPARE(entries(directory), before);
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestCheckedSettingsFormat)
#include "tst_checkedsettingsformat.moc"
