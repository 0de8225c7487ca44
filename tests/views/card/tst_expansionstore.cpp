/*
 * Tests the store that keeps, for each repository path, which branch change lists and which named
 * subsections are expanded. Each kind is a map from path to a map of names to booleans, held under
 * its own settings key. Before every slot, init makes a fresh temporary directory with an INI
 * settings file, and cleanup drops both afterwards. Stores are built over that settings object
 * with the default keys, except where the default constructor is checked against the application's
 * own settings. The slots cover empty and unreadable values, the compact JSON form on disk,
 * toggles that change only their own entry, and two stores on separate settings objects for one
 * file keeping each other's toggles.
 */
#include "common/TestHome.h"
#include "views/card/ExpansionStore.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using Store = RepositorySectionExpansionStore;

// Taken from the store's own constants so the expectations follow them; a store built with these
// keys writes where a default-built store would read.
const QString branchKey = Store::defaultBranchExpansionKey;
const QString subsectionKey = Store::defaultSubsectionExpansionKey;

} // namespace

// Every slot runs against m_settings, which init recreates over a new directory, so no value
// written by one slot is seen by the next.
class TestExpansionStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void standardKeys();
    void nothingStoredReadsEmpty();
    void roundTripIsCompactData();
    void unreadableValuesReadEmpty_data();
    void unreadableValuesReadEmpty();
    void subsectionToggleChangesOnlyItsEntry();
    void twoStoresOnOneFileKeepEachOthersToggles();
    void branchTogglesOfTwoViewsBothSurvive();
    void customKeys();
    void defaultStoreUsesTheApplicationSettings();

private:
    // Opens a separate QSettings object on the same INI file. Slots use it to see what reached the
    // file, or to act as a second view sharing that file. It needs m_dir, so it is only valid
    // after init.
    std::unique_ptr<QSettings> openSettings() const;

    // Owns the directory that holds settings.ini; it has to outlive m_settings, which is why
    // cleanup releases the settings first.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSettings> m_settings;
};

std::unique_ptr<QSettings> TestExpansionStore::openSettings() const
{
    return std::make_unique<QSettings>(m_dir->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
}

void TestExpansionStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Fails the slot at once if no directory could be made, before openSettings builds a path
    // inside it.
    QVERIFY(m_dir->isValid());
    m_settings = openSettings();
}

void TestExpansionStore::cleanup()
{
    // Released before the directory because QSettings writes pending changes when destroyed; the
    // other order would write into a removed directory.
    m_settings.reset();
    m_dir.reset();
}

void TestExpansionStore::standardKeys()
{
    // Built with no settings object and no keys, so this checks the versioned key names a default
    // store uses.
    const Store store;
    QCOMPARE(store.persistedBranchExpansionKey(), QStringLiteral("ui.branchChangesExpandedByRepo.v1"));
    QCOMPARE(store.persistedSubsectionExpansionKey(), QStringLiteral("ui.subsectionExpandedByRepo.v1"));
}

void TestExpansionStore::nothingStoredReadsEmpty()
{
    // Nothing has been written yet, so both keys are absent and every read must fall back to empty
    // maps or false.
    const Store store(m_settings.get(), branchKey, subsectionKey);
    QVERIFY(store.loadDictionaryState(branchKey).isEmpty());
    QVERIFY(store.loadDictionaryState(subsectionKey).isEmpty());
    QVERIFY(store.branchChangesExpanded(QStringLiteral("/repos/a")).isEmpty());
    // Covers all four subsection names the store exposes, none of which may read as expanded by
    // default.
    for (const QString &name : { Store::remoteSubsection, Store::stashesSubsection, Store::issuesSubsection,
                                 Store::pullRequestsSubsection })
        QVERIFY(!store.isSubsectionExpanded(QStringLiteral("/repos/a"), name));
    // Reading writes nothing.
    QVERIFY(m_settings->allKeys().isEmpty());
}

void TestExpansionStore::roundTripIsCompactData()
{
    const Store store(m_settings.get(), branchKey, subsectionKey);
    // The path with a space and the non-ASCII path check that keys survive encoding, and the false
    // entry checks that collapsed names are kept rather than dropped.
    const Store::OuterMap state { { QStringLiteral("/repos/a b"),
                                    { { QStringLiteral("main"), true },
                                      { QStringLiteral("feature/x"), false } } },
                                  { QStringLiteral("/repos/ü"), { { QStringLiteral("topic"), true } } } };
    store.saveDictionaryState(state, branchKey);
    QCOMPARE(store.loadDictionaryState(branchKey), state);

    // Stored as a byte array holding compact JSON, readable through a second settings object.
    m_settings->sync();
    // The sync just above writes the value to the file first, so this second object reads what is
    // actually on disk.
    const std::unique_ptr<QSettings> reopened = openSettings();
    const QVariant raw = reopened->value(branchKey);
    // The value must be a byte array, not a string: the "text, not data" row below shows that the
    // same JSON stored as a QString reads as empty.
    QCOMPARE(raw.typeId(), int(QMetaType::QByteArray));
    const QByteArray json = raw.toByteArray();
    // Each check rules out one mark of indented JSON: a space after a colon, a space after a
    // comma, or a line break.
    QVERIFY(!json.contains(": "));
    QVERIFY(!json.contains(", "));
    QVERIFY(!json.contains('\n'));
    // decode returns an optional; comparing against an engaged optional holding state shows that
    // decoding succeeds and loses nothing.
    QCOMPARE(Store::decode(json), std::optional<Store::OuterMap>(state));
    // A store built over the reopened file reads the same map, so nothing depends on the first
    // object's in-memory state.
    QCOMPARE(Store(reopened.get(), branchKey, subsectionKey).loadDictionaryState(branchKey), state);
}

// Each row is a value the store cannot read as a map of paths to maps of names to booleans; every
// one must read as empty.
void TestExpansionStore::unreadableValuesReadEmpty_data()
{
    QTest::addColumn<QVariant>("stored");

    QTest::newRow("not JSON") << QVariant(QByteArray("{not json"));
    QTest::newRow("array") << QVariant(QByteArray("[]"));
    QTest::newRow("inner value a number") << QVariant(QByteArray(R"({"/repos/a":{"stashes":1}})"));
    QTest::newRow("inner value a string") << QVariant(QByteArray(R"({"/repos/a":{"stashes":"true"}})"));
    QTest::newRow("path maps to a bool") << QVariant(QByteArray(R"({"/repos/a":true})"));
    // A null under one path makes the whole value unreadable, so the valid entry for /repos/a is
    // lost too.
    QTest::newRow("one bad path spoils all")
        << QVariant(QByteArray(R"({"/repos/a":{"stashes":true},"/repos/b":{"remote":null}})"));
    // The same JSON as the rows above, but stored as a QString instead of bytes.
    QTest::newRow("text, not data") << QVariant(QStringLiteral(R"({"/repos/a":{"stashes":true}})"));
    QTest::newRow("number") << QVariant(42);
}

void TestExpansionStore::unreadableValuesReadEmpty()
{
    QFETCH(QVariant, stored);
    // Written straight into the settings before the store exists, as if left there by another
    // writer.
    m_settings->setValue(subsectionKey, stored);
    const Store store(m_settings.get(), branchKey, subsectionKey);

    QVERIFY(store.loadDictionaryState(subsectionKey).isEmpty());
    QVERIFY(!store.isSubsectionExpanded(QStringLiteral("/repos/a"), Store::stashesSubsection));
    // Reading leaves the value alone.
    QCOMPARE(m_settings->value(subsectionKey), stored);

    // The first toggle replaces it with a valid value holding only that toggle.
    store.setSubsectionExpanded(QStringLiteral("/repos/b"), Store::remoteSubsection, true);
    // Only the new toggle survives; even in the "one bad path spoils all" row, the readable
    // /repos/a entry is not merged back.
    const Store::OuterMap expected { { QStringLiteral("/repos/b"), { { Store::remoteSubsection, true } } } };
    QCOMPARE(store.loadDictionaryState(subsectionKey), expected);
}

void TestExpansionStore::subsectionToggleChangesOnlyItsEntry()
{
    const Store store(m_settings.get(), branchKey, subsectionKey);
    // Mixed true and false entries over several paths, so a toggle that rewrote or dropped other
    // entries would show up in the comparison.
    const Store::OuterMap before {
        { QStringLiteral("/repos/a"),
          { { Store::remoteSubsection, true },
            { Store::issuesSubsection, false },
            { Store::pullRequestsSubsection, true } } },
        { QStringLiteral("/repos/b"), { { Store::stashesSubsection, true } } },
        // Paths of removed repositories stay.
        { QStringLiteral("/repos/gone"), { { Store::remoteSubsection, true } } },
    };
    store.saveDictionaryState(before, subsectionKey);
    const Store::OuterMap branches { { QStringLiteral("/repos/a"), { { QStringLiteral("main"), true } } } };
    // A branch value is saved as well, to check that a subsection toggle leaves the other key
    // alone.
    store.saveDictionaryState(branches, branchKey);

    store.setSubsectionExpanded(QStringLiteral("/repos/a"), Store::stashesSubsection, true);

    Store::OuterMap expected = before;
    // Only /repos/a gains the stashes entry; /repos/b and /repos/gone must come back unchanged.
    expected[QStringLiteral("/repos/a")].insert(Store::stashesSubsection, true);
    QCOMPARE(store.loadDictionaryState(subsectionKey), expected);
    QCOMPARE(store.loadDictionaryState(branchKey), branches);
    QVERIFY(store.isSubsectionExpanded(QStringLiteral("/repos/a"), Store::stashesSubsection));

    // Collapsing stores false rather than dropping the entry.
    store.setSubsectionExpanded(QStringLiteral("/repos/a"), Store::stashesSubsection, false);
    expected[QStringLiteral("/repos/a")].insert(Store::stashesSubsection, false);
    QCOMPARE(store.loadDictionaryState(subsectionKey), expected);
}

// The four toggles alternate between the two stores and all four end up in expected. That holds
// only if each write merges into the value stored at that moment, not into a map the store read
// earlier.
void TestExpansionStore::twoStoresOnOneFileKeepEachOthersToggles()
{
    // Two views, each with its own settings object on the same file.
    const std::unique_ptr<QSettings> otherSettings = openSettings();
    // Each store has its own settings object, as two views on one file would.
    const Store first(m_settings.get(), branchKey, subsectionKey);
    const Store second(otherSettings.get(), branchKey, subsectionKey);

    first.setSubsectionExpanded(QStringLiteral("/repos/a"), Store::stashesSubsection, true);
    second.setSubsectionExpanded(QStringLiteral("/repos/a"), Store::remoteSubsection, true);
    first.setSubsectionExpanded(QStringLiteral("/repos/b"), Store::issuesSubsection, true);
    second.setSubsectionExpanded(QStringLiteral("/repos/b"), Store::pullRequestsSubsection, true);

    const Store::OuterMap expected {
        { QStringLiteral("/repos/a"),
          { { Store::stashesSubsection, true }, { Store::remoteSubsection, true } } },
        { QStringLiteral("/repos/b"),
          { { Store::issuesSubsection, true }, { Store::pullRequestsSubsection, true } } },
    };
    // Both stores must read all four toggles, including the ones written through the other
    // settings object.
    QCOMPARE(first.loadDictionaryState(subsectionKey), expected);
    QCOMPARE(second.loadDictionaryState(subsectionKey), expected);

    // And they are on disk for the next start.
    m_settings->sync();
    // Both objects are synced so each one's writes reach the file before a third object reads it.
    otherSettings->sync();
    const std::unique_ptr<QSettings> reopened = openSettings();
    QCOMPARE(Store(reopened.get(), branchKey, subsectionKey).loadDictionaryState(subsectionKey), expected);
}

// The branch counterpart of the test above: writes from the two stores interleave on one path and
// also on a second path.
void TestExpansionStore::branchTogglesOfTwoViewsBothSurvive()
{
    const std::unique_ptr<QSettings> otherSettings = openSettings();
    const Store first(m_settings.get(), branchKey, subsectionKey);
    const Store second(otherSettings.get(), branchKey, subsectionKey);
    const QString path = QStringLiteral("/repos/a");

    first.setBranchChangesExpanded(path, QStringLiteral("main"), true);
    second.setBranchChangesExpanded(path, QStringLiteral("feature"), true);
    first.setBranchChangesExpanded(path, QStringLiteral("topic"), true);
    second.setBranchChangesExpanded(QStringLiteral("/repos/b"), QStringLiteral("main"), true);
    // Setting topic back to false after true must store false, not remove the entry, as the
    // expected map shows.
    first.setBranchChangesExpanded(path, QStringLiteral("topic"), false);

    const Store::InnerMap expected { { QStringLiteral("main"), true },
                                     { QStringLiteral("feature"), true },
                                     { QStringLiteral("topic"), false } };
    // second reads through the other settings object and must see every write from first.
    QCOMPARE(second.branchChangesExpanded(path), expected);
    QCOMPARE(first.branchChangesExpanded(QStringLiteral("/repos/b")),
             (Store::InnerMap { { QStringLiteral("main"), true } }));
    // The subsection key is a different value.
    QVERIFY(first.loadDictionaryState(subsectionKey).isEmpty());
}

// Custom key names must replace the defaults for both kinds of value.
void TestExpansionStore::customKeys()
{
    const Store store(m_settings.get(), QStringLiteral("test.branches"), QStringLiteral("test.subsections"));
    store.setSubsectionExpanded(QStringLiteral("/r"), Store::remoteSubsection, true);
    store.setBranchChangesExpanded(QStringLiteral("/r"), QStringLiteral("main"), true);
    // Exactly two keys: one toggle of each kind creates one key each and writes nothing else.
    QCOMPARE(m_settings->allKeys().size(), 2);
    QVERIFY(m_settings->contains(QStringLiteral("test.branches")));
    QVERIFY(m_settings->contains(QStringLiteral("test.subsections")));
    // Nothing lands under the default subsection key when custom keys are given.
    QVERIFY(!m_settings->contains(subsectionKey));
}

void TestExpansionStore::defaultStoreUsesTheApplicationSettings()
{
    // TestHome points the configuration directory at a temporary one.
    QCoreApplication::setOrganizationDomain(QStringLiteral("local"));
    // These names decide which file a default-constructed QSettings opens, both inside the store
    // and in the test below.
    QCoreApplication::setApplicationName(QStringLiteral("QuorvaneExpansionStoreTest"));
    const Store store;
    store.setSubsectionExpanded(QStringLiteral("/repos/a"), Store::issuesSubsection, true);
    // A default QSettings opens the same application file the default store wrote to, so the test
    // can read the raw value.
    QSettings settings;
    // The file must lie under the home directory that TestHome set up, so the test never writes
    // outside it.
    QVERIFY(settings.fileName().startsWith(QDir::homePath()));
    QCOMPARE(Store::decode(settings.value(subsectionKey).toByteArray()),
             std::optional<Store::OuterMap>(
                 { { QStringLiteral("/repos/a"), { { Store::issuesSubsection, true } } } }));
    // A second default store reads the toggle back through its own settings object.
    QVERIFY(Store().isSubsectionExpanded(QStringLiteral("/repos/a"), Store::issuesSubsection));
}

QUORVANE_TEST_GUILESS_MAIN(TestExpansionStore)
#include "tst_expansionstore.moc"
