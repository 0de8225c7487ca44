/*
 * Drives the settings window's repository discovery pane against a real folder tree and checks the
 * rows, labels and saved configuration that result. init builds, below HOME, a tree of folders
 * holding .git directories: one already configured, several the walk must skip, two links back to
 * ancestors, and one folder with every permission removed. It then saves a configuration that
 * scans the tree root, creates a RepositoryScanner whose callbacks return no data, and opens
 * SettingsView on the Discovery pane. Tests click the pane's buttons and wait for
 * SettingsModel::discoveryFinished, because the walk runs in the background.
 */
#include "common/AnotherUser.h"
#include "common/SettingsAddAnswer.h"
#include "common/TestHome.h"
#include "platform/MemorySecretStore.h"
#include "services/core/BackgroundTasks.h"
#include "services/scanning/RepositoryScanner.h"
#include "views/common/ElidedLabel.h"
#include "views/settings/SettingsCard.h"
#include "views/settings/SettingsDiscoveryPane.h"
#include "views/settings/SettingsModel.h"
#include "views/settings/SettingsPathEditor.h"
#include "views/settings/SettingsView.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Here a folder counts as a repository only because it holds a .git directory; mkpath creates
// every missing parent.
void makeRepo(const QString &path)
{
    QVERIFY(QDir().mkpath(path + QStringLiteral("/.git")));
}

// Reads back what the settings wrote to the configuration file. If the file cannot be opened it
// returns an empty object, so any lookup then yields an empty value.
QJsonObject savedConfiguration()
{
    QFile file(AppConfiguration::configFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Paths of the rows the model currently offers, in the model's order.
QStringList rowPaths(const SettingsModel *model)
{
    QStringList paths;
    for (const SettingsDiscoveredRepo &row : model->state().discoveredRepos)
        paths.append(row.path);
    return paths;
}

// Finds the widget shown for a path, skipping rows that are not visible in the pane. It returns
// null until the pane has built the row, which is why callers wrap it in QTRY_ loops.
QWidget *rowFor(SettingsDiscoveryPane *pane, const QString &path)
{
    for (QWidget *row : pane->findChildren<QWidget *>(QStringLiteral("discoveredRepoRow"))) {
        if (row->isVisibleTo(pane) && row->property("path").toString() == path)
            return row;
    }
    return nullptr;
}

} // namespace

class TestSettingsDiscovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void parseMultilinePaths_data();
    void parseMultilinePaths();
    void walkListsNewRepositoriesAndAddsOrIgnoresTheSelected();
    void supersededWalkIsDropped();
    void emptyScanListSavesAndFindsNothing();
    void missingScanDirectoryIsNamed_data();
    void missingScanDirectoryIsNamed();
    void pathsToOneRepositoryAreOfferedAndAddedOnce();
    void unreadableFolderIsNamedAndWalkedAgainOnceReadable_data();
    void unreadableFolderIsNamedAndWalkedAgainOnceReadable();

private:
    // Owns the tree, and destroying it deletes the folders. cleanup restores the locked folder's
    // permissions before resetting it.
    std::unique_ptr<QTemporaryDir> m_tree;
    QString m_root;
    // The view receives a raw pointer to the scanner, so the scanner must outlive m_view.
    std::unique_ptr<RepositoryScanner> m_scanner;
    std::unique_ptr<SettingsView> m_view;
};

void TestSettingsDiscovery::init()
{
    // Each test starts from the configuration file written below, so any earlier file is removed
    // first.
    QFile::remove(AppConfiguration::configFilePath());
    // Below HOME, so the rows show their "~" form.
    m_tree = std::make_unique<QTemporaryDir>(QDir::homePath() + QStringLiteral("/tree-XXXXXX"));
    QVERIFY(m_tree->isValid());
    m_root = m_tree->path();
    makeRepo(m_root + QStringLiteral("/configured"));
    makeRepo(m_root + QStringLiteral("/group/b"));
    makeRepo(m_root + QStringLiteral("/group/deeper/c"));
    // Inside a repository: not entered.
    makeRepo(m_root + QStringLiteral("/group/b/inner"));
    makeRepo(m_root + QStringLiteral("/ignored/d"));
    makeRepo(m_root + QStringLiteral("/.hidden/e"));
    makeRepo(m_root + QStringLiteral("/node_modules/f"));
    // A link back to an ancestor: a walk that followed it would never end.
    QVERIFY(QFile::link(m_root + QStringLiteral("/group"), m_root + QStringLiteral("/group/deeper/loop")));
    // group/up leads back to the tree root, a second cycle that goes through the root rather than
    // through group.
    QVERIFY(QFile::link(m_root, m_root + QStringLiteral("/group/up")));
    makeRepo(m_root + QStringLiteral("/locked/g"));
    // Removing every permission makes locked unreadable to an ordinary user, so the walk cannot
    // list locked/g.
    QFile::setPermissions(m_root + QStringLiteral("/locked"), QFileDevice::Permissions());

    AppConfiguration configuration;
    configuration.repoPaths = { m_root + QStringLiteral("/configured") };
    configuration.scanDirectories = { m_root };
    // The spaces around the ignore path let the walk test check that the saved list has them
    // trimmed.
    configuration.discoveryIgnorePaths = { QStringLiteral("  ") + m_root + QStringLiteral("/ignored ") };
    QVERIFY(configuration.save());
    // The repository callback returns no repository and the GitHub callback skips every
    // repository, so the scanner gets no repository data from either.
    m_scanner = std::make_unique<RepositoryScanner>(
        AppConfiguration::load(), false, [](const QString &) { return std::optional<GitRepository>(); },
        [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 5.0, 300.0,
        RepositoryScanner::Timing());
    m_view = std::make_unique<SettingsView>(
        m_scanner.get(), nullptr, GitHubBridgeCredentialStore(std::make_shared<MemorySecretStore>()));
    // A fixed size lays out the pane so the rows have a width and height to click into.
    m_view->resize(920, 620);
    m_view->show();
    m_view->setSelectedPane(SettingsPane::Discovery);
}

void TestSettingsDiscovery::cleanup()
{
    // The view is destroyed first. Every background task is then awaited before the scanner is
    // destroyed.
    m_view.reset();
    BackgroundTasks::waitForAll();
    m_scanner.reset();
    // Gives the owner read, write and enter rights back so the temporary tree can be removed.
    QFile::setPermissions(m_root + QStringLiteral("/locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_tree.reset();
}

// parseMultilinePaths is expected to split on line feeds only, trim each line, drop blank lines,
// expand ~ to HOME and keep duplicates. A carriage return stays part of its line.
void TestSettingsDiscovery::parseMultilinePaths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("paths");
    const QString home = QDir::homePath();
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("blank lines") << "\n \t \n\n" << QStringList();
    QTest::newRow("tilde") << "~" << QStringList { home };
    QTest::newRow("trimmed and expanded") << "  ~/src\t\n/opt/x" << QStringList { home + "/src", "/opt/x" };
    QTest::newRow("duplicates stay") << "/a\n/a" << QStringList { "/a", "/a" };
    QTest::newRow("only line feeds separate") << "/a\r\n/b" << QStringList { "/a\r", "/b" };
}

void TestSettingsDiscovery::parseMultilinePaths()
{
    QFETCH(QString, text);
    QFETCH(QStringList, paths);
    QCOMPARE(SettingsModel::parseMultilinePaths(text), paths);
}

// Covers a full round: a walk, adding one repository it found and ignoring another, then a second
// walk.
void TestSettingsDiscovery::walkListsNewRepositoriesAndAddsOrIgnoresTheSelected()
{
    auto *pane = qobject_cast<SettingsDiscoveryPane *>(m_view->currentPane());
    QVERIFY(pane);
    // The pane starts with the saved scan directory and hides the results card until a walk has
    // run.
    QCOMPARE(pane->scanDirectoriesEditor()->text(), m_root);
    QVERIFY(pane->resultsCard()->isHidden());
    QSignalSpy finished(m_view->model(), &SettingsModel::discoveryFinished);

    pane->scanButton()->click();
    // The click returns before the walk's result is in: the window stays usable meanwhile.
    QVERIFY(m_view->model()->state().isDiscoveryScanInProgress);
    QVERIFY(!pane->scanButton()->isEnabled());
    QCOMPARE(pane->scanButton()->text(), QStringLiteral("Scanning…"));
    QCOMPARE(finished.count(), 0);
    // The lists are saved before the walk, parsed.
    QCOMPARE(savedConfiguration().value("discoveryIgnorePaths").toArray(),
             QJsonArray::fromStringList({ m_root + QStringLiteral("/ignored") }));
    QTRY_COMPARE(finished.count(), 1);

    // The already configured, ignored, hidden and node_modules repositories are skipped,
    // group/b/inner lies inside group/b, and the links add no second copy.
    QStringList expected { m_root + QStringLiteral("/group/b"), m_root + QStringLiteral("/group/deeper/c") };
    // Root reads every folder; the locked one then counts like any other.
    if (!QDir(m_root + QStringLiteral("/locked"))
             .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
             .isEmpty())
        expected.append(m_root + QStringLiteral("/locked/g"));
    QCOMPARE(rowPaths(m_view->model()), expected);
    QVERIFY(pane->scanButton()->isEnabled());
    QVERIFY(!pane->resultsCard()->isHidden());
    // The subtitle counts the offered rows, e.g. 2 available. Nothing is selected yet, so Add and
    // Ignore stay disabled.
    QVERIFY(pane->resultsCard()->subtitle()
            == std::optional<QString>(QStringLiteral("%1 available").arg(expected.size())));
    QVERIFY(!pane->addSelectedButton()->isEnabled());
    QVERIFY(!pane->ignoreSelectedButton()->isEnabled());

    // Rows show the path in its "~" form.
    QWidget *b = nullptr;
    QTRY_VERIFY((b = rowFor(pane, expected.at(0))));
    // The path relative to HOME, which is what the label shows after ~/.
    const QString relative = QDir(QDir::homePath()).relativeFilePath(expected.at(0));
    QCOMPARE(b->findChild<ElidedLabel *>(QStringLiteral("discoveredRepoPath"))->text(),
             QStringLiteral("~/") + relative);

    // Add the first.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() / 2));
    QVERIFY(b->findChild<QCheckBox *>()->isChecked());
    QVERIFY(pane->addSelectedButton()->isEnabled());
    QSignalSpy scanning(m_scanner.get(), &RepositoryScanner::isScanningChanged);
    // The click runs inside addAnswered, which must return true.
    QVERIFY(addAnswered(m_view->model(), [&] { pane->addSelectedButton()->click(); }));
    // Adding goes through the scanner, which scans; ignoring below does not.
    QVERIFY(!scanning.isEmpty());
    // Waits for the scan started by the add to end before the spy is cleared.
    QTRY_VERIFY(!m_scanner->isScanning());
    scanning.clear();
    QVERIFY(m_scanner->configuration().repoPaths.contains(expected.at(0)));
    QVERIFY(savedConfiguration().value("repoPaths").toArray().contains(expected.at(0)));
    // The model keeps configured paths sorted, so the expected list is sorted as well.
    QStringList configured { m_root + QStringLiteral("/configured"), expected.at(0) };
    std::sort(configured.begin(), configured.end());
    QCOMPARE(m_view->model()->state().configuredRepoPaths, configured);
    // The added repository leaves the offered rows.
    QCOMPARE(rowPaths(m_view->model()), expected.mid(1));

    // Ignore the second: the editor shows the normalised list with it at the end.
    // The rebuilt rows show once the event loop has run.
    QWidget *c = nullptr;
    QTRY_VERIFY((c = rowFor(pane, expected.at(1))));
    c->findChild<QCheckBox *>()->click();
    pane->ignoreSelectedButton()->click();
    // The saved ignore list is the trimmed entry from init followed by the newly ignored path.
    const QStringList ignored { m_root + QStringLiteral("/ignored"), expected.at(1) };
    QCOMPARE(pane->ignorePathsEditor()->text(), ignored.join(QLatin1Char('\n')));
    QCOMPARE(savedConfiguration().value("discoveryIgnorePaths").toArray(),
             QJsonArray::fromStringList(ignored));
    QCOMPARE(rowPaths(m_view->model()), expected.mid(2));
    QVERIFY(!m_scanner->configuration().repoPaths.contains(expected.at(1)));
    // The spy has seen no isScanningChanged since it was cleared, so ignoring started no scan.
    QVERIFY(scanning.isEmpty());

    // A second walk skips the added and the ignored repositories.
    pane->scanButton()->click();
    QTRY_COMPARE(finished.count(), 2);
    // Only rows from the third expected path on remain, which is empty unless the locked
    // repository was readable.
    QCOMPARE(rowPaths(m_view->model()), expected.mid(2));
}

// Two walks start back to back, the second on another folder. Only the second may report, and only
// once, and its rows replace those of the first.
void TestSettingsDiscovery::supersededWalkIsDropped()
{
    QSignalSpy finished(m_view->model(), &SettingsModel::discoveryFinished);
    // other sits next to HOME, with a name that begins like HOME's path, rather than below it.
    QTemporaryDir other(QDir::homePath() + QStringLiteral("-other-XXXXXX"));
    makeRepo(other.path() + QStringLiteral("/x"));
    SettingsModel *model = m_view->model();
    model->discoverRepos();
    model->state().scanDirsText = other.path();
    model->discoverRepos();
    // Waits for both background walks, so neither can finish after the checks.
    BackgroundTasks::waitForAll();
    QTRY_COMPARE(finished.count(), 1);
    // Lets any late result from the first walk be delivered; the count must still be 1.
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(rowPaths(model), QStringList { other.path() + QStringLiteral("/x") });
    // A sibling of HOME that shares its beginning is not inside it.
    auto *pane = qobject_cast<SettingsDiscoveryPane *>(m_view->currentPane());
    QWidget *row = nullptr;
    QTRY_VERIFY((row = rowFor(pane, other.path() + QStringLiteral("/x"))));
    QCOMPARE(row->findChild<ElidedLabel *>(QStringLiteral("discoveredRepoPath"))->text(),
             other.path() + QStringLiteral("/x"));
}

// An empty scan list is saved as an empty array, and the walk finishes with no rows. The results
// card then shows, without a subtitle, holding the no-new-repositories text.
void TestSettingsDiscovery::emptyScanListSavesAndFindsNothing()
{
    auto *pane = qobject_cast<SettingsDiscoveryPane *>(m_view->currentPane());
    QSignalSpy finished(m_view->model(), &SettingsModel::discoveryFinished);
    pane->scanDirectoriesEditor()->editor()->setPlainText(QString());
    pane->scanButton()->click();
    QCOMPARE(savedConfiguration().value("scanDirectories").toArray(), QJsonArray());
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(!pane->resultsCard()->isHidden());
    QVERIFY(!pane->resultsCard()->subtitle());
    QVERIFY(pane->findChild<QLabel *>(QStringLiteral("noNewReposText")));
}

QUORVANE_TEST_MAIN(TestSettingsDiscovery)
#include "tst_settingsdiscovery.moc"

void TestSettingsDiscovery::missingScanDirectoryIsNamed_data()
{
    // When alsoWalked is set, that folder is created inside the tree and scanned as a second
    // directory.
    QTest::addColumn<QString>("alsoWalked"); // relative to the tree, or empty
    QTest::addColumn<bool>("saysNoneFound");
    QTest::newRow("only the missing one") << QString() << false;
    // The other directory was walked and held nothing new.
    QTest::newRow("with one that holds nothing new") << QStringLiteral("empty") << true;
}

// projcts does not exist. It is written in ~ form, and the label names it the same way. The
// no-new-repositories text appears only when some other directory was walked.
void TestSettingsDiscovery::missingScanDirectoryIsNamed()
{
    QFETCH(QString, alsoWalked);
    QFETCH(bool, saysNoneFound);
    if (!alsoWalked.isEmpty())
        QVERIFY(QDir().mkpath(m_root + QLatin1Char('/') + alsoWalked));
    auto *pane = qobject_cast<SettingsDiscoveryPane *>(m_view->currentPane());
    QSignalSpy finished(m_view->model(), &SettingsModel::discoveryFinished);
    QString text = QStringLiteral("~/") + QFileInfo(m_root).fileName() + QStringLiteral("/projcts");
    if (!alsoWalked.isEmpty())
        text += QLatin1Char('\n') + m_root + QLatin1Char('/') + alsoWalked;
    pane->scanDirectoriesEditor()->editor()->setPlainText(text);
    pane->scanButton()->click();
    QTRY_COMPARE(finished.count(), 1);
    QTRY_VERIFY(pane->findChild<QLabel *>(QStringLiteral("missingScanDirectoryText")));
    const QList<QLabel *> missing = pane->findChildren<QLabel *>(QStringLiteral("missingScanDirectoryText"));
    QCOMPARE(missing.size(), 1);
    QCOMPARE(missing[0]->text(),
             QStringLiteral("Folder not found: ~/") + QFileInfo(m_root).fileName()
                 + QStringLiteral("/projcts"));
    // Plain text format keeps characters in a folder name from being read as markup.
    QCOMPARE(missing[0]->textFormat(), Qt::PlainText);
    QVERIFY(missing[0]->isVisibleTo(pane));
    const QLabel *none = pane->findChild<QLabel *>(QStringLiteral("noNewReposText"));
    QCOMPARE(bool(none), saysNoneFound);
}

// The same folder through a link and by its real path offers each repository once, and one
// added by another path since the walk is not added twice.
void TestSettingsDiscovery::pathsToOneRepositoryAreOfferedAndAddedOnce()
{
    // via links to group, so via/b and group/b are the same repository.
    QVERIFY(QFile::link(m_root + QStringLiteral("/group"), m_root + QStringLiteral("/via")));
    auto *pane = qobject_cast<SettingsDiscoveryPane *>(m_view->currentPane());
    SettingsModel *model = m_view->model();
    QSignalSpy finished(model, &SettingsModel::discoveryFinished);
    // via is listed first and group/ second, with a trailing slash. Each repository appears once,
    // under its via path.
    const QString scanText = m_root + QStringLiteral("/via\n") + m_root + QStringLiteral("/group/");
    pane->scanDirectoriesEditor()->editor()->setPlainText(scanText);
    pane->scanButton()->click();
    QTRY_COMPARE(finished.count(), 1);
    const QStringList viaLink { m_root + QStringLiteral("/via/b"), m_root + QStringLiteral("/via/deeper/c") };
    QCOMPARE(rowPaths(model), viaLink);
    QVERIFY(pane->resultsCard()->subtitle() == std::optional<QString>(QStringLiteral("2 available")));

    QWidget *b = nullptr;
    QTRY_VERIFY((b = rowFor(pane, viaLink.at(0))));
    b->findChild<QCheckBox *>()->click();
    // Meanwhile added by hand, by its real path.
    const QString real = m_root + QStringLiteral("/group/b");
    // The trailing slash checks that the real path is normalised before it is compared and stored.
    model->state().customPath = real + QLatin1Char('/');
    QVERIFY(addAnswered(model, [&] { model->addCustomPath(); }));
    const QStringList configured { m_root + QStringLiteral("/configured"), real };
    QCOMPARE(m_scanner->configuration().repoPaths, configured);
    // Adding via/b now changes nothing, since it is the same folder as the real path just added.
    // The row still leaves the list, and a message names the existing entry.
    QVERIFY(addAnswered(model, [&] { pane->addSelectedButton()->click(); }));
    QCOMPARE(m_scanner->configuration().repoPaths, configured);
    QCOMPARE(model->state().configuredRepoPaths, configured);
    QCOMPARE(rowPaths(model), viaLink.mid(1));
    QLabel *message = nullptr;
    QTRY_VERIFY((message = pane->findChild<QLabel *>(QStringLiteral("discoveryAddMessage"))));
    QCOMPARE(message->text(),
             QStringLiteral("Already monitored as ~/") + QFileInfo(m_root).fileName()
                 + QStringLiteral("/group/b"));
    QCOMPARE(message->textFormat(), Qt::PlainText);
    QVERIFY(message->isVisibleTo(pane));

    // A new walk does not offer it through the link either, and says nothing of the last add.
    pane->scanButton()->click();
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(rowPaths(model), viaLink.mid(1));
    QTRY_VERIFY(!pane->findChild<QLabel *>(QStringLiteral("discoveryAddMessage")));
    // Waits until the scanner is idle so cleanup does not destroy it in the middle of a scan.
    QTRY_VERIFY(m_scanner && !m_scanner->isScanning());
}

void TestSettingsDiscovery::unreadableFolderIsNamedAndWalkedAgainOnceReadable_data()
{
    // An empty value scans the tree root, with a trailing slash. locked makes the unreadable
    // folder the scan directory itself, so nothing is found before it opens.
    QTest::addColumn<QString>("scanDirectory"); // relative to the tree
    QTest::addColumn<QStringList>("foundBefore");
    QTest::newRow("below the scan directory") << QString() << QStringList { "group/b", "group/deeper/c" };
    QTest::newRow("the scan directory itself") << QStringLiteral("locked") << QStringList();
}

// A folder the walk may not read is named, never passed over as one without repositories; once
// it can be read, the walk runs again by itself and keeps what was selected.
void TestSettingsDiscovery::unreadableFolderIsNamedAndWalkedAgainOnceReadable()
{
    QFETCH(QString, scanDirectory);
    QFETCH(QStringList, foundBefore);
    for (QString &path : foundBefore)
        path.prepend(m_root + QLatin1Char('/'));
    // Root reads every folder: the walk runs as another user, who may enter the tree.
    for (const QString &open : { QDir::homePath(), m_root })
        QVERIFY(QFile::setPermissions(
            open, QFile::permissions(open) | QFileDevice::ReadOther | QFileDevice::ExeOther));
    SettingsModel *model = m_view->model();
    // Runs each walk in a background task as another user, so the locked folder stays unreadable
    // even when the test runs as root.
    model->setDiscoveryRunner(
        [](std::function<void()> work) { BackgroundTasks::run([work] { AnotherUser::run(work); }); });
    auto *pane = qobject_cast<SettingsDiscoveryPane *>(m_view->currentPane());
    QSignalSpy finished(model, &SettingsModel::discoveryFinished);
    pane->scanDirectoriesEditor()->editor()->setPlainText(m_root + QLatin1Char('/') + scanDirectory);
    pane->scanButton()->click();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(rowPaths(model), foundBefore);
    QLabel *unreadable = nullptr;
    QTRY_VERIFY((unreadable = pane->findChild<QLabel *>(QStringLiteral("unreadableDirectoryText"))));
    QCOMPARE(unreadable->text(),
             QStringLiteral("Permission denied: ~/") + QFileInfo(m_root).fileName()
                 + QStringLiteral("/locked cannot be read"));
    QCOMPARE(unreadable->textFormat(), Qt::PlainText);
    QVERIFY(unreadable->isVisibleTo(pane));
    // An unreadable folder is not treated as one without repositories, nor as a missing one.
    QVERIFY(!pane->findChild<QLabel *>(QStringLiteral("noNewReposText")));
    QVERIFY(!pane->findChild<QLabel *>(QStringLiteral("missingScanDirectoryText")));
    if (!foundBefore.isEmpty()) {
        QWidget *b = nullptr;
        QTRY_VERIFY((b = rowFor(pane, foundBefore.at(0))));
        // Selects the first row so the check below can confirm that the selection survives the
        // second walk.
        b->findChild<QCheckBox *>()->click();
    }

    // Opening the locked folder to others, with no further click, must trigger a second walk that
    // adds locked/g and removes the permission message. The new permissions copy the tree root's
    // and add read and enter rights for others.
    QVERIFY(
        QFile::setPermissions(m_root + QStringLiteral("/locked"),
                              QFile::permissions(m_root) | QFileDevice::ReadOther | QFileDevice::ExeOther));
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(rowPaths(model), foundBefore + QStringList { m_root + QStringLiteral("/locked/g") });
    QTRY_VERIFY(!pane->findChild<QLabel *>(QStringLiteral("unreadableDirectoryText")));
    if (!foundBefore.isEmpty()) {
        QWidget *b = nullptr;
        QTRY_VERIFY((b = rowFor(pane, foundBefore.at(0))));
        // The row checked before the permission change is still checked after the automatic walk.
        QVERIFY(b->findChild<QCheckBox *>()->isChecked());
    }
}
