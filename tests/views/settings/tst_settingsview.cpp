/*
 * Exercises the settings window through Qt Test. Each slot builds a SettingsView, or a
 * SettingsWindowController, over a RepositoryScanner whose lookups return nothing. It then drives
 * the view with clicks, key presses, wheel events and direct pane selection, and checks model
 * state, geometry, shown texts and focus rings. makeView replaces the shared m_scanner on every
 * call, and every view reads credentials from the one in-memory store in m_secrets, which some
 * slots replace after writing to it. cleanup runs after each slot and clears the runner card
 * factory and any background work, so neither reaches the next slot.
 */
#include "SettingsWindow.h"
#include "common/KeyboardPress.h"
#include "common/OffscreenScreen.h"
#include "common/ShownText.h"
#include "common/TestHome.h"
#include "platform/AtomicFileWriter.h"
#include "platform/MemorySecretStore.h"
#include "services/core/BackgroundTasks.h"
#include "services/core/ConfigurationFileStatus.h"
#include "services/scanning/RepositoryScanner.h"
#include "views/common/ElidedLabel.h"
#include "views/common/FailureNotice.h"
#include "views/common/QuorvaneStyle.h"
#include "views/common/SettingsSwitch.h"
#include "views/main/MainView.h"
#include "views/runners/RunnerSettingsPane.h"
#include "views/settings/SettingsBridgePane.h"
#include "views/settings/SettingsCard.h"
#include "views/settings/SettingsDiscoveryPane.h"
#include "views/settings/SettingsDisplayPane.h"
#include "views/settings/SettingsModel.h"
#include "views/settings/SettingsPathEditor.h"
#include "views/settings/SettingsRepositoriesPane.h"
#include "views/settings/SettingsSidebarRow.h"
#include "views/settings/SettingsView.h"
#include "views/settings/SettingsWindowController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>
#include <QtTest>
#include <qtestspontaneevent.h>

#include <memory>
#include <unistd.h>

namespace {

// The comma expression calls useOffscreenScreenSize during static initialisation, before main and
// before any slot creates a window, and stores true. initTestCase checks the flag, so the variable
// is also used.
const bool largeScreen = (useOffscreenScreenSize(1920, 1080), true);

// Returns a scanner that owns a copy of nothing but what it is given. The view under test reads
// and writes the configuration through it.
std::unique_ptr<RepositoryScanner> idleScanner(const AppConfiguration &configuration)
{
    // The repository lookup always yields an empty optional and the remote lookup always reports
    // skipped. Every lookup made through this scanner therefore returns at once without a result.
    auto scanner = std::make_unique<RepositoryScanner>(
        configuration, false, [](const QString &) { return std::optional<GitRepository>(); },
        [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 5.0, 300.0,
        RepositoryScanner::Timing());
    // Nothing here is about the file.
    scanner->setPersistsConfiguration(false);
    return scanner;
}

// Every widget of `root` that is shown lies inside it: nothing is cut off at its edges.
QStringList clippedWidgets(QWidget *root, QWidget *viewport)
{
    QStringList clipped;
    // The viewport's own rectangle starts at (0, 0). Each child below is mapped into these same
    // coordinates before the comparison.
    const QRect visible = viewport->rect();
    for (QWidget *child : root->findChildren<QWidget *>()) {
        // Hidden widgets, zero-width widgets and scroll bars are passed over, because none of them
        // is content that has to fit.
        if (!child->isVisibleTo(root) || child->width() == 0 || qobject_cast<QScrollBar *>(child))
            continue;
        // A child scrolled above the fold has a negative top here. That is why only the left and
        // right edges are compared with the viewport.
        const QRect inViewport(child->mapTo(viewport, QPoint(0, 0)), child->size());
        // Vertical overflow scrolls; only the width must fit.
        if (inViewport.left() < visible.left() || inViewport.right() > visible.right())
            clipped.append(QString::fromLatin1(child->metaObject()->className()) + QLatin1Char(' ')
                           + child->objectName());
        // Besides its edges, each widget is held to its own needs: the width its minimum size hint
        // asks for, and the height it needs.
        const QSize minimum = child->minimumSizeHint();
        // A widget whose height depends on its width, such as wrapped text, is asked for the
        // height at its actual width. Any other widget uses the height of its minimum size hint.
        const int neededHeight
            = child->hasHeightForWidth() ? child->heightForWidth(child->width()) : minimum.height();
        // ElidedLabel and QLabel are exempt from the width test, so a label narrower than its hint
        // counts only if it is too short.
        const bool tooNarrow = minimum.width() > child->width() && !qobject_cast<ElidedLabel *>(child)
            && !qobject_cast<QLabel *>(child);
        // Squeezed entries carry only the class name. An empty result list means every shown
        // widget fits.
        if (tooNarrow || neededHeight > child->height())
            clipped.append(QStringLiteral("squeezed ")
                           + QString::fromLatin1(child->metaObject()->className()));
    }
    return clipped;
}

// Turns the wheel by `notches` over the middle of `control` as the window system does.
void turnWheel(QWidget *control, int notches)
{
    // The centre of the control in its own coordinates, for example (100, 15) for a 200x30
    // control. It is also mapped to global coordinates for the event.
    const QPointF local = QRectF(control->rect()).center();
    // Each notch is 120 units of angle delta, Qt's step of 15 degrees. The negative sign turns the
    // wheel toward the user, which scrolls down, so two notches give -240. The pixel delta stays
    // empty.
    QWheelEvent event(local, control->mapToGlobal(local), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Marking the event spontaneous makes it look like window-system input to any code that checks
    // QEvent::spontaneous().
    QSpontaneKeyEvent::setSpontaneous(&event);
    // QApplication::notify runs the application's event filters and hands an ignored wheel event
    // on to the parent widgets. That lets a control that does not take the wheel pass it to the
    // scroll area around it.
    qApp->notify(control, &event);
}

// The mean grey level of what `widget` shows.
double meanGrey(QWidget *widget)
{
    // The rendered pixels of the widget as it is drawn now, children included.
    const QImage image = widget->grab().toImage();
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    }
    // A widget of zero width or height would divide by zero here, so callers first wait for a
    // nonzero size.
    return sum / (image.width() * image.height());
}

// Every text a pane shows or speaks: labels, buttons, field hints, tooltips, accessible names.
QStringList shownTexts(QWidget *root)
{
    QStringList texts;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        // Tooltip, accessible name and description are taken from every widget even when empty.
        // The empty strings are dropped at the end.
        texts << widget->toolTip() << widget->accessibleName() << widget->accessibleDescription();
        if (auto *label = qobject_cast<QLabel *>(widget))
            texts << label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            texts << button->text();
        if (auto *field = qobject_cast<QLineEdit *>(widget))
            texts << field->placeholderText();
        // Every item of a combo box is collected, not just the current one, so entries that only
        // appear in the open list are checked as well.
        if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        }
    }
    // With the empty strings removed, an empty result means the view showed no text at all.
    texts.removeAll(QString());
    return texts;
}

} // namespace

// Qt Test runs the private slots in declaration order and feeds each slot from its matching _data
// slot. initTestCase runs once before all slots, and cleanup runs after each slot and data row.
class TestSettingsView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void opensOnRepositoriesAndSyncsTheConfiguration();
    void panesKeepTheirStateWhenSwitching();
    void repositoriesListShowsHomeAsTildeOnlyForWholeComponents();
    void repositoryPathsShowAsPlainText();
    void runnerCardIsAppendedOnlyWithAFactory();
    void doneClosesTheWindowAndSizesAreKept_data();
    void doneClosesTheWindowAndSizesAreKept();
    void failedSaveIsSaidUntilASaveSucceeds_data();
    void failedSaveIsSaidUntilASaveSucceeds();
    void panesFitAndAreCaptured_data();
    void panesFitAndAreCaptured();
    void wheelOverDisplayControlsScrollsThePane();
    void chosenStartupModeStandsOut();
    void displayCardsLineUp();
    void bridgeFieldsAreLabelledWithTheMessageBelow();
    void panesSayWhatHappensOnLinux_data();
    void panesSayWhatHappensOnLinux();
    void sidebarRowsAreReachedWithTab();
    void keysSelectTheFocusedSidebarRow_data();
    void keysSelectTheFocusedSidebarRow();
    void doneStaysWholeAboveTheScrollingPane_data();
    void doneStaysWholeAboveTheScrollingPane();
    void buttonsShowTheRingOnlyFromTheKeyboard();
    void aButtonThatTurnsItselfOffHandsOnTheRingOnlyFromTheKeyboard_data();
    void aButtonThatTurnsItselfOffHandsOnTheRingOnlyFromTheKeyboard();

private:
    // Builds a view over a new idle scanner stored in m_scanner, with credentials from m_secrets.
    std::unique_ptr<SettingsView> makeView(const AppConfiguration &configuration);
    // Owns the scanner of the most recent makeView call. Replacing it destroys the previous
    // scanner, so a view is only used until the next makeView or idleScanner assignment.
    std::unique_ptr<RepositoryScanner> m_scanner;
    // The secret store shared by every credential store the views get. Slots that write to it swap
    // in a fresh store at their end.
    std::shared_ptr<MemorySecretStore> m_secrets = std::make_shared<MemorySecretStore>();
};

void TestSettingsView::initTestCase()
{
    // Confirms the offscreen screen size was set during static initialisation.
    QVERIFY(largeScreen);
    // Applies the application's style to the whole QApplication, so sizes and colours match the
    // running program.
    QuorvaneStyle::apply(*qApp);
    // Qt builds its standard per-user locations from the organisation and application names. These
    // names give the test its own names there.
    QCoreApplication::setOrganizationName(QStringLiteral("QuorvaneTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_settingsview"));
}

void TestSettingsView::cleanup()
{
    // A factory left set would add a runner card to every later view, and
    // runnerCardIsAppendedOnlyWithAFactory checks that no card appears without one.
    SettingsView::setRunnerSettingsCardFactory(nullptr);
    // Lets any background work started by a slot, such as a discovery scan, finish before the next
    // slot builds new objects.
    BackgroundTasks::waitForAll();
    // Delivers events still queued from the slot, including deferred deletions, before the next
    // one starts.
    QCoreApplication::processEvents();
}

std::unique_ptr<SettingsView> TestSettingsView::makeView(const AppConfiguration &configuration)
{
    // Assigning here destroys the scanner of any earlier view, as the class notes.
    m_scanner = idleScanner(configuration);
    // The credential store wraps the shared m_secrets. Entries a slot writes through another store
    // over the same pointer are therefore visible to this view.
    return std::make_unique<SettingsView>(m_scanner.get(), nullptr, GitHubBridgeCredentialStore(m_secrets));
}

void TestSettingsView::opensOnRepositoriesAndSyncsTheConfiguration()
{
    AppConfiguration configuration;
    // One path starts with a tilde and one is absolute. The model joins them with a newline, in
    // order and with the tilde kept.
    configuration.scanDirectories = { QStringLiteral("~/projects"), QStringLiteral("/srv/code") };
    // Seven minutes is not one of the picker's entries, so the Display pane shows no current entry
    // (index -1).
    configuration.scanIntervalMinutes = 7;
    const GitHubBridgeCredentialStore store(m_secrets);
    store.upsert(GitHubBridgeCredentialStore::kUrlAccount, QStringLiteral("not a url"));
    // An empty token is stored on purpose; the model counts it as no stored token.
    store.upsert(GitHubBridgeCredentialStore::kTokenAccount, QString());
    std::unique_ptr<SettingsView> view = makeView(configuration);
    view->show();
    QCOMPARE(view->selectedPane(), SettingsPane::Repositories);
    QVERIFY(qobject_cast<SettingsRepositoriesPane *>(view->currentPane()));
    const SettingsViewState &state = view->model()->state();
    QCOMPARE(state.scanDirsText, QStringLiteral("~/projects\n/srv/code"));
    QCOMPARE(state.ignorePathsText, QString());
    QCOMPARE(state.scanIntervalMinutes, qint64(7));
    // A stored URL is shown as it is; an empty token is no token.
    QCOMPARE(state.gitHubBridgeURLText, QStringLiteral("not a url"));
    QVERIFY(!state.gitHubBridgeHasStoredToken);

    // A hand-edited interval matches no entry.
    view->setSelectedPane(SettingsPane::Display);
    auto *display = qobject_cast<SettingsDisplayPane *>(view->currentPane());
    QVERIFY(display);
    QCOMPARE(display->scanIntervalPicker()->currentIndex(), -1);
    // A fresh store, so the URL written above does not appear in later views.
    m_secrets = std::make_shared<MemorySecretStore>();
}

void TestSettingsView::panesKeepTheirStateWhenSwitching()
{
    std::unique_ptr<SettingsView> view = makeView(AppConfiguration());
    view->show();
    auto *repos = qobject_cast<SettingsRepositoriesPane *>(view->currentPane());
    // The path is typed but never added, so only the field holds it.
    QTest::keyClicks(repos->customPathField(), QStringLiteral("~/code/half-typed"));
    // Leaving the pane and coming back must keep the typed text, and the add button stays enabled
    // because the field is not empty.
    view->setSelectedPane(SettingsPane::Display);
    view->setSelectedPane(SettingsPane::Repositories);
    repos = qobject_cast<SettingsRepositoriesPane *>(view->currentPane());
    QCOMPARE(repos->customPathField()->text(), QStringLiteral("~/code/half-typed"));
    QVERIFY(repos->addButton()->isEnabled());

    // Clicking a sidebar row selects its pane; the selection survives hiding and showing.
    for (SettingsSidebarRow *row : view->findChildren<SettingsSidebarRow *>()) {
        if (row->pane() == SettingsPane::Bridge)
            QTest::mouseClick(row, Qt::LeftButton);
    }
    QCOMPARE(view->selectedPane(), SettingsPane::Bridge);
    auto *bridge = qobject_cast<SettingsBridgePane *>(view->currentPane());
    QVERIFY(bridge);
    // Typing into the token field and then hiding and showing the view keeps the selected pane but
    // empties the token field. The typed path, by contrast, survives a pane switch.
    bridge->tokenField()->setText(QStringLiteral("typed"));
    view->hide();
    view->show();
    QCOMPARE(view->selectedPane(), SettingsPane::Bridge);
    bridge = qobject_cast<SettingsBridgePane *>(view->currentPane());
    QVERIFY(bridge->tokenField()->text().isEmpty());
}

void TestSettingsView::repositoriesListShowsHomeAsTildeOnlyForWholeComponents()
{
    const QString home = QDir::homePath();
    AppConfiguration configuration;
    // The home path with "2/app" appended shares home as a prefix of text but not as a whole
    // folder. For a home of /home/u, /home/u2/app must stay absolute. Home itself becomes "~",
    // "~/stored" is shown as stored, and /opt/tool is untouched.
    configuration.repoPaths = { home + QStringLiteral("/projects/app"), home + QStringLiteral("2/app"), home,
                                QStringLiteral("~/stored"), QStringLiteral("/opt/tool") };
    std::unique_ptr<SettingsView> view = makeView(configuration);
    view->show();
    auto *pane = qobject_cast<SettingsRepositoriesPane *>(view->currentPane());
    QStringList shown;
    // Labels are read in the order the pane created them, which is the order of the configured
    // list.
    for (ElidedLabel *label : pane->findChildren<ElidedLabel *>(QStringLiteral("repoPathLabel")))
        shown.append(label->text());
    QCOMPARE(shown,
             (QStringList { QStringLiteral("~/projects/app"), home + QStringLiteral("2/app"),
                            QStringLiteral("~"), QStringLiteral("~/stored"), QStringLiteral("/opt/tool") }));
    // The subtitle counts every configured path, five here, whether shown with a tilde or not.
    QVERIFY(pane->repositoriesCard()->subtitle() == std::optional<QString>(QStringLiteral("5 configured")));
}

// Folder names come from outside: the tooltips show them literally, directional controls visible.
void TestSettingsView::repositoryPathsShowAsPlainText()
{
    AppConfiguration configuration;
    // The first path holds markup characters; the second and third hold directional control
    // characters.
    configuration.repoPaths = { QStringLiteral("/opt/<b>x</b>"), QStringLiteral("/opt/rtl\u202Eevil"),
                                QStringLiteral("/opt/pay\u061C100-999\u061C") };
    // The expected tooltips keep the markup as literal text and show each directional control as
    // the replacement character U+FFFD.
    const QStringList shownPaths { QStringLiteral("/opt/<b>x</b>"), QStringLiteral("/opt/rtl\uFFFDevil"),
                                   QStringLiteral("/opt/pay\uFFFD100-999\uFFFD") };
    std::unique_ptr<SettingsView> view = makeView(configuration);
    view->show();
    auto *pane = qobject_cast<SettingsRepositoriesPane *>(view->currentPane());
    QStringList pathTips;
    QStringList removeTips;
    for (QWidget *row : pane->findChildren<QWidget *>(QStringLiteral("repoRow"))) {
        // Both tooltips go through ShownText::ofAutoText before the comparison.
        pathTips.append(
            ShownText::ofAutoText(row->findChild<ElidedLabel *>(QStringLiteral("repoPathLabel"))->toolTip()));
        removeTips.append(ShownText::ofAutoText(
            row->findChild<QToolButton *>(QStringLiteral("removeRepoButton"))->toolTip()));
        for (const ElidedLabel *label : row->findChildren<ElidedLabel *>())
            QVERIFY(!ShownText::hasDirectionalControl(label->displayedText()));
    }
    QCOMPARE(pathTips, shownPaths);
    QCOMPARE(
        removeTips,
        (QStringList { QStringLiteral("Remove ") + shownPaths[0], QStringLiteral("Remove ") + shownPaths[1],
                       QStringLiteral("Remove ") + shownPaths[2] }));
}

void TestSettingsView::runnerCardIsAppendedOnlyWithAFactory()
{
    std::unique_ptr<SettingsView> view = makeView(AppConfiguration());
    view->show();
    view->setSelectedPane(SettingsPane::Display);
    auto *display = qobject_cast<SettingsDisplayPane *>(view->currentPane());
    // With no factory set, the Display pane has no runner card.
    QVERIFY(!display->runnerCard());

    int built = 0;
    // The lambda counts its calls through a reference to the local counter. The card it returns is
    // created with the given parent.
    SettingsView::setRunnerSettingsCardFactory([&built](QWidget *parent) {
        ++built;
        auto *card = new SettingsCard(QStringLiteral("Runners"), QStringLiteral("runner card"), parent);
        card->setObjectName(QStringLiteral("runnerCard"));
        return card;
    });
    // Setting the factory does not touch the Display pane already built. Only after leaving and
    // returning does the card appear, with one call.
    view->setSelectedPane(SettingsPane::Repositories);
    view->setSelectedPane(SettingsPane::Display);
    display = qobject_cast<SettingsDisplayPane *>(view->currentPane());
    QVERIFY(display->runnerCard());
    QCOMPARE(built, 1);
    // The last card of the pane.
    QLayout *layout = display->layout();
    // The runner card is the layout's last item, below every built-in card.
    QCOMPARE(layout->itemAt(layout->count() - 1)->widget(), display->runnerCard());
    view->setSelectedPane(SettingsPane::Bridge);
    view->setSelectedPane(SettingsPane::Display);
    // A second return to Display calls the factory again, so the count goes from 1 to 2.
    QCOMPARE(built, 2);
}

void TestSettingsView::doneClosesTheWindowAndSizesAreKept_data()
{
    // Each row closes the window a different way: the Done button, Ctrl+Return, or Escape.
    QTest::addColumn<QString>("how");
    QTest::newRow("Done") << QStringLiteral("Done");
    QTest::newRow("Ctrl+Return") << QStringLiteral("Ctrl+Return");
    QTest::newRow("Escape") << QStringLiteral("Escape");
}

void TestSettingsView::doneClosesTheWindowAndSizesAreKept()
{
    QFETCH(QString, how);
    m_scanner = idleScanner(AppConfiguration());
    // The controller owns the window, so the test checks closing through controller.window()
    // rather than a view it built itself.
    SettingsWindowController controller(m_scanner.get(), nullptr);
    controller.show();
    // Key clicks go to the active window, so the slot waits until the window is active.
    QVERIFY(QTest::qWaitForWindowActive(controller.window()));
    SettingsView *view = controller.settingsView();
    QVERIFY(view);
    // The view's minimum is 840x560 and it opens at 920x620, the two sizes panesFitAndAreCaptured
    // uses.
    QCOMPARE(view->minimumSize(), QSize(840, 560));
    QCOMPARE(view->size(), QSize(920, 620));
    if (how == QLatin1String("Done"))
        view->doneButton()->click();
    else if (how == QLatin1String("Ctrl+Return"))
        QTest::keyClick(controller.window(), Qt::Key_Return, Qt::ControlModifier);
    else
        QTest::keyClick(controller.window(), Qt::Key_Escape);
    // The window may go away only after further events run, so the check retries until window() is
    // null.
    QTRY_VERIFY(!controller.window());
}

void TestSettingsView::failedSaveIsSaidUntilASaveSucceeds_data()
{
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<QString>("reason"); // part of what the system says, or empty
    QTest::newRow("read-only folder") << QStringLiteral("read-only") << QString();
    QTest::newRow("folder is a file") << QStringLiteral("file") << QString();
    // Writes to /dev/full fail with ENOSPC, whose system text is the expected reason. The other
    // rows expect an empty reason, which every string contains, so for them only a non-empty error
    // is required.
    QTest::newRow("full disk") << QStringLiteral("full") << QStringLiteral("No space left on device");
}

void TestSettingsView::failedSaveIsSaidUntilASaveSucceeds()
{
    QFETCH(QString, blocker);
    QFETCH(QString, reason);
    // Root writes into a read-only folder all the same.
    if (blocker == QLatin1String("read-only") && ::geteuid() == 0)
        QSKIP("root is not stopped by a read-only folder");
    // The configuration file's folder is wiped and created again, so each row starts without a
    // file and with a writable folder.
    const QString directory = QFileInfo(AppConfiguration::configFilePath()).absolutePath();
    QDir(directory).removeRecursively();
    QVERIFY(QDir().mkpath(directory));

    std::unique_ptr<SettingsView> view = makeView(AppConfiguration());
    // idleScanner turned saving off; it is turned back on so the switch clicks below write the
    // file.
    m_scanner->setPersistsConfiguration(true);
    // A main view over the same scanner, so one failed save can be checked in both windows.
    MainView mainView(m_scanner.get(), nullptr, nullptr, true, false);
    mainView.resize(900, 600);
    mainView.show();
    view->resize(920, 620);
    view->show();
    view->setSelectedPane(SettingsPane::Display);
    auto *display = qobject_cast<SettingsDisplayPane *>(view->currentPane());
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    auto *settingsNotice = view->findChild<FailureNotice *>(QStringLiteral("settingsSaveFailureNotice"));
    auto *mainNotice = mainView.findChild<FailureNotice *>(QStringLiteral("settingsSaveFailureNotice"));
    QVERIFY(settingsNotice && mainNotice);
    // Before anything is saved, neither notice is shown.
    QVERIFY(!settingsNotice->isVisibleTo(view.get()) && !mainNotice->isVisibleTo(&mainView));

    if (blocker == QLatin1String("read-only")) {
        // The owner can still list and enter the folder but can no longer create files in it.
        QVERIFY(QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    } else if (blocker == QLatin1String("file")) {
        // The folder is replaced by a plain file of the same name, so no file can be created
        // inside that path.
        QVERIFY(QDir(directory).removeRecursively());
        QFile file(directory);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        // The writer is pointed at /dev/full, whose writes fail with no space left.
        AtomicFileWriter::setWriteDeviceForTesting(QStringLiteral("/dev/full"));
    }
    // Undoes all three blockers whatever the row. Each step that does not apply changes nothing.
    const auto unblock = [directory] {
        AtomicFileWriter::setWriteDeviceForTesting(QString());
        QFile::setPermissions(directory,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (QFileInfo(directory).isFile())
            QFile::remove(directory);
    };
    // If a check fails and the slot returns early, the guard still restores the folder so later
    // rows and slots can write. It is dismissed after the explicit call below.
    auto unblockOnFailure = qScopeGuard(unblock);

    // The change applies, and both windows say it was not saved, and why.
    display->tagsSwitch()->click();
    QCOMPARE(m_scanner->configuration().showTags, false);
    const std::optional<QString> error = m_scanner->configurationFileStatus()->saveError();
    QVERIFY(error && !error->isEmpty());
    QVERIFY2(error->contains(reason), qPrintable(*error));
    // The same checks run for the notice in the settings view and the one in the main view.
    for (const auto &[notice, window] :
         { std::pair<FailureNotice *, QWidget *> { settingsNotice, view.get() },
           std::pair<FailureNotice *, QWidget *> { mainNotice, &mainView } }) {
        QVERIFY(notice->isVisibleTo(window));
        QVERIFY2(notice->text().startsWith(QStringLiteral("Settings could not be saved: ")),
                 qPrintable(notice->text()));
        QVERIFY2(notice->text().contains(*error), qPrintable(notice->text()));
        // Plain text format makes a system message containing markup characters show literally.
        QCOMPARE(notice->findChild<QLabel *>()->textFormat(), Qt::PlainText);
    }
    // A later save that succeeds takes the message away.
    unblock();
    unblockOnFailure.dismiss();
    // The "file" row leaves no folder after unblock removes the file, so the folder is created
    // again.
    QVERIFY(QDir().mkpath(directory));
    // A second change starts another save, which now succeeds and clears the stored error.
    display->remoteBranchesSwitch()->click();
    QVERIFY(!m_scanner->configurationFileStatus()->saveError());
    QVERIFY(!settingsNotice->isVisibleTo(view.get()));
    QVERIFY(!mainNotice->isVisibleTo(&mainView));
    // Reading the file back shows both changes: the later save wrote the tags change that failed
    // before.
    QCOMPARE(AppConfiguration::load().showTags, false);
    QCOMPARE(AppConfiguration::load().showRemoteBranches, false);
}

void TestSettingsView::panesFitAndAreCaptured_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<SettingsPane>("pane");
    // One row per size and pane, named from the pane's raw value followed by the size, for example
    // "-920x620" at the end.
    for (const QSize size : { QSize(920, 620), QSize(840, 560) }) {
        for (SettingsPane pane : SettingsPanes::all()) {
            const QString name = SettingsPanes::rawValue(pane)
                + QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(name)) << size << pane;
        }
    }
}

void TestSettingsView::panesFitAndAreCaptured()
{
    QFETCH(QSize, size);
    QFETCH(SettingsPane, pane);
    const QString home = QDir::homePath();
    // The temporary tree sits under home, so its paths are candidates for the tilde form. Each
    // folder gets a .git folder for the Discovery scan run below.
    QTemporaryDir tree(home + QStringLiteral("/src-XXXXXX"));
    for (const QString &name :
         { QStringLiteral("alpha-service"), QStringLiteral("beta"),
           QStringLiteral("a-repository-with-a-rather-long-directory-name-for-the-row") })
        QVERIFY(QDir().mkpath(tree.path() + QLatin1Char('/') + name + QStringLiteral("/.git")));

    AppConfiguration configuration;
    // The second path is long enough to test that rows elide rather than widen the pane.
    configuration.repoPaths
        = { home + QStringLiteral("/projects/quorvane"),
            home + QStringLiteral("/projects/clients/some/deeply/nested/folder/with/a/very/long/path/app"),
            QStringLiteral("/opt/tools/builder") };
    configuration.scanDirectories = { tree.path() };
    configuration.discoveryIgnorePaths = { QStringLiteral("~/projects/archive") };
    std::unique_ptr<SettingsView> view = makeView(configuration);
    // A stored token is written after the view exists; the view's store reads the same shared
    // secrets.
    GitHubBridgeCredentialStore(m_secrets).upsert(GitHubBridgeCredentialStore::kTokenAccount,
                                                  QStringLiteral("t"));
    RepositoryScanner *scanner = m_scanner.get();
    // With the runner pane as its card, the Display pane shows every card it can have.
    SettingsView::setRunnerSettingsCardFactory(
        [scanner](QWidget *parent) { return new RunnerSettingsPane(scanner, nullptr, parent); });
    view->resize(size);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    view->setSelectedPane(pane);
    // The Discovery pane is captured after one finished scan, so its results list is part of the
    // layout under test.
    if (pane == SettingsPane::Discovery) {
        QSignalSpy finished(view->model(), &SettingsModel::discoveryFinished);
        qobject_cast<SettingsDiscoveryPane *>(view->currentPane())->scanButton()->click();
        QTRY_COMPARE(finished.count(), 1);
    }
    if (pane == SettingsPane::Bridge) {
        auto *bridge = qobject_cast<SettingsBridgePane *>(view->currentPane());
        // A save with an http address fills the Bridge pane's post-save state.
        bridge->urlField()->setText(QStringLiteral("http://bridge.example.org"));
        bridge->saveButton()->click();
    }
    // Nothing shown in any pane may push the window past the size it was given.
    QCOMPARE(view->size(), size);

    QVERIFY(view->currentPane()->isVisible());
    auto *scroll = view->findChild<QScrollArea *>();
    QVERIFY(scroll);
    // Nothing is squeezed: the content is as tall as its width needs, the rest scrolls.
    QWidget *content = scroll->widget();
    // Layout happens over several events, so the height check retries until the content reaches
    // the height its width calls for.
    QTRY_VERIFY2(
        content->height() >= content->heightForWidth(content->width()),
        qPrintable(
            QStringLiteral("%1 < %2").arg(content->height()).arg(content->heightForWidth(content->width()))));
    // Once the layout has settled (a scroll bar may come and take its width).
    QTRY_VERIFY2(
        clippedWidgets(view->currentPane(), scroll->viewport()).isEmpty(),
        qPrintable(clippedWidgets(view->currentPane(), scroll->viewport()).join(QStringLiteral(", "))));

    // Screenshots are taken only when the environment variable names a folder; without it the slot
    // only checks layout.
    const QString dir = qEnvironmentVariable("QUORVANE_SETTINGS_SHOTS");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        // The file name carries the pane's raw value and the size. Each row writes its own file.
        const QString file = QStringLiteral("%1/settings-%2-%3x%4.png")
                                 .arg(dir, SettingsPanes::rawValue(pane))
                                 .arg(size.width())
                                 .arg(size.height());
        QVERIFY(view->grab().save(file));
        // The end of a pane that scrolls.
        QScrollBar *bar = scroll->verticalScrollBar();
        if (bar->maximum() > 0) {
            // Scrolling to the bottom and grabbing again saves a second image with "-end" before
            // the extension.
            bar->setValue(bar->maximum());
            QVERIFY(
                view->grab().save(QString(file).replace(QStringLiteral(".png"), QStringLiteral("-end.png"))));
        }
    }
    // Fresh secrets, so the stored token does not reach later slots.
    m_secrets = std::make_shared<MemorySecretStore>();
}

void TestSettingsView::wheelOverDisplayControlsScrollsThePane()
{
    AppConfiguration configuration;
    // The interval and opacity are set so any unwanted change made by the wheel shows as a
    // different value.
    configuration.scanIntervalMinutes = 30;
    configuration.appBackdropOpacity = 0.5;
    std::unique_ptr<SettingsView> view = makeView(configuration);
    RepositoryScanner *scanner = m_scanner.get();
    SettingsView::setRunnerSettingsCardFactory(
        [scanner](QWidget *parent) { return new RunnerSettingsPane(scanner, nullptr, parent); });
    view->resize(920, 620);
    view->show();
    view->activateWindow();
    // Wheel and focus handling follow an active window, so the slot waits for activation.
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    view->setSelectedPane(SettingsPane::Display);
    auto *display = qobject_cast<SettingsDisplayPane *>(view->currentPane());
    QVERIFY(display->runnerCard());
    auto *runnerInterval = qobject_cast<RunnerSettingsPane *>(display->runnerCard())->intervalPicker();
    QScrollBar *bar = view->findChild<QScrollArea *>()->verticalScrollBar();
    // The pane must be able to scroll, or a wheel that reached the scroll area could not move the
    // bar.
    QTRY_VERIFY(bar->maximum() > 0);

    // Two notches over each control move the pane and no setting.
    const QList<QWidget *> controls { display->scanIntervalPicker(), display->appBackdropSlider(),
                                      runnerInterval };
    for (QWidget *control : controls) {
        // The bar is reset before each control, so each control's two notches must move it on
        // their own.
        bar->setValue(0);
        turnWheel(control, 2);
        QVERIFY2(bar->value() > 0, control->metaObject()->className());
    }
    // None of the three settings changed while the wheel passed over its control.
    QCOMPARE(m_scanner->configuration().scanIntervalMinutes, qint64(30));
    QCOMPARE(m_scanner->configuration().appBackdropOpacity, 0.5);
    QCOMPARE(m_scanner->configuration().runnerRefreshIntervalSeconds,
             AppConfiguration().runnerRefreshIntervalSeconds);

    // A slider the user just clicked keeps the focus, yet the wheel passing over it on the way
    // down the pane still moves the pane only.
    QSlider *slider = display->appBackdropSlider();
    // The slider is scrolled into view so the click lands on it.
    view->findChild<QScrollArea *>()->ensureWidgetVisible(slider);
    // A click a quarter of the way along moves the value away from 0.5 and gives the slider the
    // focus.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() / 4, slider->height() / 2));
    QVERIFY(slider->hasFocus());
    const double clicked = m_scanner->configuration().appBackdropOpacity;
    QVERIFY(clicked != 0.5);
    bar->setValue(0);
    turnWheel(slider, 2);
    QVERIFY(bar->value() > 0);
    QCOMPARE(m_scanner->configuration().appBackdropOpacity, clicked);

    // A picker reached from the keyboard takes the wheel.
    display->scanIntervalPicker()->setFocus(Qt::TabFocusReason);
    turnWheel(display->scanIntervalPicker(), 1);
    // One notch down moves the picker one entry on, from 30 to 60 minutes.
    QCOMPARE(m_scanner->configuration().scanIntervalMinutes, qint64(60));
}

void TestSettingsView::chosenStartupModeStandsOut()
{
    AppConfiguration configuration;
    configuration.appMode = AppConfiguration::AppMode::Regular;
    std::unique_ptr<SettingsView> view = makeView(configuration);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    view->setSelectedPane(SettingsPane::Display);
    auto *display = qobject_cast<SettingsDisplayPane *>(view->currentPane());
    QButtonGroup *modes = display->appModePicker();
    // Buttons in the group are identified by the integer value of each mode.
    QAbstractButton *chosen = modes->button(int(AppConfiguration::AppMode::Regular));
    QAbstractButton *other = modes->button(int(AppConfiguration::AppMode::MenuBarOnly));
    QVERIFY(chosen->isChecked());
    // The test waits for layout so both segments have a size; meanGrey cannot divide by zero.
    QTRY_VERIFY(chosen->isVisible() && chosen->width() > 0 && other->width() > 0);
    // Lit against the dark pane, where the other segment is bare.
    QVERIFY2(meanGrey(chosen) - meanGrey(other) >= 20,
             qPrintable(QStringLiteral("%1 against %2").arg(meanGrey(chosen)).arg(meanGrey(other))));
}

void TestSettingsView::displayCardsLineUp()
{
    std::unique_ptr<SettingsView> view = makeView(AppConfiguration());
    RepositoryScanner *scanner = m_scanner.get();
    SettingsView::setRunnerSettingsCardFactory(
        [scanner](QWidget *parent) { return new RunnerSettingsPane(scanner, nullptr, parent); });
    view->resize(920, 620);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    view->setSelectedPane(SettingsPane::Display);
    auto *display = qobject_cast<SettingsDisplayPane *>(view->currentPane());
    QVERIFY(display->runnerCard());
    QTRY_VERIFY(display->runnerCard()->isVisible() && display->runnerCard()->width() > 0);

    // The widget's left edge in the Display pane's coordinates, so widgets in different cards can
    // be compared.
    const auto xIn = [display](const QWidget *widget) {
        return widget->mapTo(display, QPoint(0, 0)).x();
    };
    // Returns the first label whose text matches exactly, or null. The caller reports the missing
    // text.
    const auto labelNamed = [display](const QString &text) -> QLabel * {
        for (QLabel *label : display->findChildren<QLabel *>()) {
            if (label->text() == text)
                return label;
        }
        return nullptr;
    };
    // The runner card is a card like the others: same left edge, title, row and divider insets.
    const QList<SettingsCard *> cards = display->findChildren<SettingsCard *>();
    // At least five cards, the runner card or its inner card among them.
    QVERIFY(cards.size() >= 5);
    // The runner pane counts if it is itself a SettingsCard or holds one.
    QVERIFY(display->runnerCard()->findChild<SettingsCard *>()
            || qobject_cast<SettingsCard *>(display->runnerCard()));
    // Every card starts at the same x as the first card found.
    for (SettingsCard *card : cards)
        QCOMPARE(xIn(card), xIn(cards.first()));
    const QStringList titles { QStringLiteral("Visibility"), QStringLiteral("System"),
                               QStringLiteral("Runner Monitoring") };
    const QStringList rowTitles { QStringLiteral("Show remote branches"), QStringLiteral("Scan interval"),
                                  QStringLiteral("Enable runner monitoring"),
                                  QStringLiteral("Runner name prefix") };
    // Each group, card titles and row titles, shares one left edge. The last entries of each come
    // from the runner card, so they must line up with the built-in cards.
    for (const QStringList &group : { titles, rowTitles }) {
        QLabel *first = labelNamed(group.first());
        QVERIFY(first);
        for (const QString &text : group) {
            QLabel *label = labelNamed(text);
            QVERIFY2(label, qPrintable(text));
            QCOMPARE(xIn(label), xIn(first));
        }
    }
    // Only dividers visible within the pane are aligned. Hidden ones may sit anywhere.
    QList<QWidget *> dividers;
    for (QWidget *widget : display->findChildren<QWidget *>(QStringLiteral("settingsDivider"))) {
        if (widget->isVisibleTo(display))
            dividers.append(widget);
    }
    // The runner card must have at least one divider of its own, shown or not.
    QVERIFY(!display->runnerCard()->findChildren<QWidget *>(QStringLiteral("settingsDivider")).isEmpty());
    for (QWidget *divider : dividers)
        QCOMPARE(xIn(divider), xIn(dividers.first()));
}

void TestSettingsView::bridgeFieldsAreLabelledWithTheMessageBelow()
{
    std::unique_ptr<SettingsView> view = makeView(AppConfiguration());
    view->resize(920, 620);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    view->setSelectedPane(SettingsPane::Bridge);
    auto *pane = qobject_cast<SettingsBridgePane *>(view->currentPane());
    QVERIFY(pane);
    // An ftp address is refused on save, which shows the validation message.
    pane->urlField()->setText(QStringLiteral("ftp://bridge.example.org"));
    pane->saveButton()->click();
    QVERIFY(pane->validationLabel()->isVisibleTo(pane));
    // The message must be laid out with a height before positions are compared.
    QTRY_VERIFY(pane->validationLabel()->isVisible() && pane->validationLabel()->height() > 0);

    const auto rectIn = [pane](const QWidget *widget) {
        return QRect(widget->mapTo(pane, QPoint(0, 0)), widget->size());
    };
    // For each field, the caption is a label whose buddy is that field. If several match, the last
    // one found is used.
    for (QLineEdit *field : { pane->urlField(), pane->tokenField() }) {
        QLabel *caption = nullptr;
        for (QLabel *label : pane->findChildren<QLabel *>()) {
            if (label->buddy() == field)
                caption = label;
        }
        QVERIFY2(caption && !caption->text().isEmpty(), qPrintable(field->objectName()));
        QVERIFY(caption->isVisibleTo(pane));
        // The caption sits wholly above its field, and the field's accessible name repeats the
        // caption's text.
        QVERIFY(rectIn(caption).bottom() < rectIn(field).top());
        QCOMPARE(field->accessibleName(), caption->text());
    }
    // The URL field comes above the token field.
    QVERIFY(rectIn(pane->urlField()).bottom() < rectIn(pane->tokenField()).top());
    // The message sits below both fields, above the buttons.
    QVERIFY(rectIn(pane->validationLabel()).top() > rectIn(pane->tokenField()).bottom());
    QVERIFY(rectIn(pane->validationLabel()).bottom() < rectIn(pane->saveButton()).top());
}

void TestSettingsView::panesSayWhatHappensOnLinux_data()
{
    QTest::addColumn<SettingsPane>("pane");
    // One row per pane, named by the pane's raw value.
    for (SettingsPane pane : SettingsPanes::all())
        QTest::newRow(qPrintable(SettingsPanes::rawValue(pane))) << pane;
}

void TestSettingsView::panesSayWhatHappensOnLinux()
{
    QFETCH(SettingsPane, pane);
    std::unique_ptr<SettingsView> view = makeView(AppConfiguration());
    RepositoryScanner *scanner = m_scanner.get();
    SettingsView::setRunnerSettingsCardFactory(
        [scanner](QWidget *parent) { return new RunnerSettingsPane(scanner, nullptr, parent); });
    view->show();
    view->setSelectedPane(pane);
    // Case-insensitive, whole-word matches on each listed term, so a word that only contains one
    // of them does not count.
    const QRegularExpression macWords(
        QStringLiteral(
            "\\b(mac|macos|os x|caffeinate|keychain|wallpaper|finder|dock|cmd|command key|menu bar)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // Texts come from every widget under the view, not only the selected pane.
    const QStringList texts = shownTexts(view.get());
    QVERIFY(!texts.isEmpty());
    for (const QString &text : texts)
        QVERIFY2(!macWords.match(text).hasMatch(), qPrintable(text));
}

// Tab goes down the sidebar, each row marked while it has the focus, then on to the pane; the
// scroll area around the pane is no stop of its own. A click gives a row the focus without the mark.
void TestSettingsView::sidebarRowsAreReachedWithTab()
{
    // Enough repositories that the pane scrolls: a stop below the fold is brought into view.
    AppConfiguration configuration;
    // Twelve rows make the Repositories pane taller than the window, so some Tab stops start below
    // the fold.
    for (int i = 0; i < 12; ++i)
        configuration.repoPaths.append(QStringLiteral("/nowhere/repository-%1").arg(i));
    std::unique_ptr<SettingsView> view = makeView(configuration);
    view->show();
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    const QWidget *viewport = view->findChild<QScrollArea *>()->viewport();
    const QList<SettingsSidebarRow *> rows = view->findChildren<SettingsSidebarRow *>();
    // The sidebar has four rows, one per pane.
    QCOMPARE(rows.size(), 4);
    // The window opens with the focus on the first row, unmarked until the keyboard moves it.
    QCOMPARE(QApplication::focusWidget(), rows.first());
    QVERIFY(!rows.first()->showsFocusRing());
    // Focus goes to Done and back to the first row, both for the Tab reason, so the row gets focus
    // as if reached by Tab.
    view->doneButton()->setFocus(Qt::TabFocusReason);
    rows.first()->setFocus(Qt::TabFocusReason);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QCOMPARE(QApplication::focusWidget(), rows.at(i));
        QVERIFY(rows.at(i)->showsFocusRing());
        QVERIFY(KeyboardPress::drawsFocusRing(rows.at(i)));
        // Each Tab moves on by one row. After the last row the focus leaves the sidebar, and the
        // last row loses its ring.
        QTest::keyClick(rows.at(i), Qt::Key_Tab);
    }
    QVERIFY(!KeyboardPress::drawsFocusRing(rows.last()));
    // On through the pane and around, every stop shown and none a scroll area.
    for (int i = 0; i < 50 && QApplication::focusWidget() != rows.first(); ++i) {
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused && view->isAncestorOf(focused));
        QVERIFY2(focused->isVisible() && !focused->size().isEmpty(), focused->metaObject()->className());
        QVERIFY2(!qobject_cast<QAbstractScrollArea *>(focused), focused->metaObject()->className());
        // A stop inside the scrolling pane must be wholly inside the visible viewport, so focusing
        // it scrolled it into view.
        if (viewport->isAncestorOf(focused))
            QVERIFY2(
                viewport->rect().contains(QRect(focused->mapTo(viewport, QPoint(0, 0)), focused->size())),
                focused->metaObject()->className());
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), rows.first());
    // Backtab from the first row leaves the sidebar and goes to a stop that is not a row.
    QTest::keyClick(rows.first(), Qt::Key_Backtab);
    QVERIFY(!rows.contains(QApplication::focusWidget()));

    // A click gives the row focus without the keyboard ring.
    QTest::mouseClick(rows.at(2), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), rows.at(2));
    QVERIFY(!rows.at(2)->showsFocusRing());
    QVERIFY(!KeyboardPress::drawsFocusRing(rows.at(2)));
}

void TestSettingsView::keysSelectTheFocusedSidebarRow_data()
{
    // The shared helper adds the key rows; each row supplies an integer "key" column.
    KeyboardPress::addKeyRows();
}

void TestSettingsView::keysSelectTheFocusedSidebarRow()
{
    QFETCH(int, key);
    std::unique_ptr<SettingsView> view = makeView(AppConfiguration());
    view->show();
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    for (SettingsSidebarRow *row : view->findChildren<SettingsSidebarRow *>()) {
        row->setFocus(Qt::TabFocusReason);
        // Each key pressed on a focused row selects that row's pane and keeps the window open.
        QTest::keyClick(row, Qt::Key(key));
        QCOMPARE(view->selectedPane(), row->pane());
        QVERIFY(view->isVisible());
    }
}

void TestSettingsView::doneStaysWholeAboveTheScrollingPane_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("920x820") << QSize(920, 820);
    QTest::newRow("920x600") << QSize(920, 600);
    QTest::newRow("smallest") << QSize(840, 560);
    // A small screen takes the window below its minimum.
    QTest::newRow("small screen") << QSize(600, 420);
}

// However small the window, Done shows whole in a bar of its own, as much room below it as above
// and a line between it and the pane, which scrolls under the line to its last control.
void TestSettingsView::doneStaysWholeAboveTheScrollingPane()
{
    QFETCH(QSize, size);
    std::unique_ptr<SettingsView> view = makeView(AppConfiguration());
    RepositoryScanner *scanner = m_scanner.get();
    SettingsView::setRunnerSettingsCardFactory(
        [scanner](QWidget *parent) { return new RunnerSettingsPane(scanner, nullptr, parent); });
    // boundedTo takes the smaller of each dimension. For 600x420 the minimum drops from 840x560 to
    // 600x420; for 920x820 it stays 840x560. This lets the "small screen" row set a size below the
    // usual minimum.
    view->setMinimumSize(view->minimumSize().boundedTo(size));
    view->resize(size);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    view->setSelectedPane(SettingsPane::Display);
    // The view must keep exactly the given size, including below its usual minimum.
    QCOMPARE(view->size(), size);
    auto *scroll = view->findChild<QScrollArea *>();
    // Each size must leave the Display pane scrolling.
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);

    const QRect done(view->doneButton()->mapTo(view.get(), QPoint(0, 0)), view->doneButton()->size());
    QVERIFY(view->rect().contains(done));
    auto *line = view->findChild<QFrame *>(QStringLiteral("settingsToolbarDivider"));
    QVERIFY(line && line->isVisible());
    const QRect lineRect(line->mapTo(view.get(), QPoint(0, 0)), line->size());
    const int viewportTop = scroll->viewport()->mapTo(view.get(), QPoint(0, 0)).y();
    // Equal room above and below Done: the gap to the line equals Done's top. With Done at top 12
    // and height 32, its bottom is 43, so the line must start at 56 (56 - 43 - 1 = 12).
    QCOMPARE(lineRect.top() - done.bottom() - 1, done.top());
    // The line sits above the viewport and starts at or left of the scroll area, so the pane
    // scrolls under it.
    QVERIFY(lineRect.bottom() < viewportTop);
    QVERIFY(lineRect.left() <= scroll->mapTo(view.get(), QPoint(0, 0)).x());

    // The pane's last control scrolls into view whole.
    QList<QWidget *> controls;
    // Controls are widgets of the pane that can take focus and are shown.
    for (QWidget *widget : view->currentPane()->findChildren<QWidget *>()) {
        if (widget->focusPolicy() != Qt::NoFocus && widget->isVisible())
            controls.append(widget);
    }
    QVERIFY(!controls.isEmpty());
    // Used as the less-than of max_element, so the chosen control is the one whose top is lowest
    // in the view. On a tie, the first one found is kept.
    const auto below = [&](QWidget *a, QWidget *b) {
        return a->mapTo(view.get(), QPoint(0, 0)).y() < b->mapTo(view.get(), QPoint(0, 0)).y();
    };
    QWidget *last = *std::max_element(controls.begin(), controls.end(), below);
    // Zero margins scroll just far enough to show the control, which must then fit whole in the
    // viewport.
    scroll->ensureWidgetVisible(last, 0, 0);
    const QRect shown(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
    QVERIFY2(scroll->viewport()->rect().contains(shown), last->metaObject()->className());
}

// Done and a repository's remove button show the ring when Tab brings the focus, not after a click.
void TestSettingsView::buttonsShowTheRingOnlyFromTheKeyboard()
{
    AppConfiguration configuration;
    configuration.repoPaths = { QDir::homePath() + QStringLiteral("/projects/app") };
    std::unique_ptr<SettingsView> view = makeView(configuration);
    view->show();
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    auto *remove = view->currentPane()->findChild<QToolButton *>(QStringLiteral("removeRepoButton"));
    QVERIFY(remove);
    // Both buttons start without a ring and draw one once focus arrives for the Tab reason.
    for (QAbstractButton *button :
         { static_cast<QAbstractButton *>(view->doneButton()), static_cast<QAbstractButton *>(remove) }) {
        QVERIFY(!KeyboardPress::drawsFocusRing(button));
        button->setFocus(Qt::TabFocusReason);
        QVERIFY2(KeyboardPress::drawsFocusRing(button), button->metaObject()->className());
    }
    // Done takes the focus from a click (it closes only a window of its own).
    QTest::mouseClick(view->doneButton(), Qt::LeftButton);
    // After the click, focus stays on Done and the view is still there, but no ring is drawn.
    QCOMPARE(QApplication::focusWidget(), view->doneButton());
    QVERIFY(!KeyboardPress::drawsFocusRing(view->doneButton()));
}

void TestSettingsView::aButtonThatTurnsItselfOffHandsOnTheRingOnlyFromTheKeyboard_data()
{
    QTest::addColumn<bool>("keyboard");
    // One row presses the scan button with the mouse, the other with Space after focus arrives for
    // the Tab reason.
    QTest::newRow("click") << false;
    QTest::newRow("Space") << true;
}

// "Scan for Git Repos" turns itself off while it looks, and Qt hands its focus on. The ring goes
// along when the keyboard pressed it, and shows nowhere after a click.
void TestSettingsView::aButtonThatTurnsItselfOffHandsOnTheRingOnlyFromTheKeyboard()
{
    QFETCH(bool, keyboard);
    // An empty temporary folder gives the scan something quick to look through.
    QTemporaryDir tree(QDir::homePath() + QStringLiteral("/src-XXXXXX"));
    AppConfiguration configuration;
    configuration.scanDirectories = { tree.path() };
    std::unique_ptr<SettingsView> view = makeView(configuration);
    view->show();
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    view->setSelectedPane(SettingsPane::Discovery);
    QPushButton *scan = qobject_cast<SettingsDiscoveryPane *>(view->currentPane())->scanButton();
    // The spy is made before the press, so a scan that ends at once is still counted.
    QSignalSpy finished(view->model(), &SettingsModel::discoveryFinished);
    if (keyboard) {
        scan->setFocus(Qt::TabFocusReason);
        QTest::keyClick(scan, Qt::Key_Space);
    } else {
        QTest::mouseClick(scan, Qt::LeftButton);
    }
    // Right after the press the button is disabled, and focus has moved on to another widget.
    QVERIFY(!scan->isEnabled());
    QWidget *next = QApplication::focusWidget();
    QVERIFY(next && next != scan);
    // The new focus widget draws a ring exactly when the keyboard pressed the button.
    QVERIFY2(KeyboardPress::drawsFocusRing(next) == keyboard, next->metaObject()->className());
    // Waiting for the finish keeps the scan from outliving the view and the temporary folder.
    QTRY_COMPARE(finished.count(), 1);
}

QUORVANE_TEST_MAIN(TestSettingsView)
#include "tst_settingsview.moc"
