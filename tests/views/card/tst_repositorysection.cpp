/*
 * Qt Test suite for the repository card widget, RepositorySection. Each test builds a card from
 * RepositoryBuilder snapshots, or from a real repository via GitFixture and RepositoryScanner. It
 * then checks the header's name, summary, badges, buttons and spinner, and how the card folds,
 * fades and builds deferred details. It also covers the failure and read-problem notes, persisted
 * expansion state, keyboard focus and focus rings. init gives every test function a fresh
 * INI-backed QSettings in a temporary directory, and cleanup drops it, so each expansion store
 * from store() starts empty. makeCard binds a card to that store, switches off reveal animations
 * and sizes it 900 wide. Tests that run the scanner connect its change signals to a lambda that
 * pushes the latest snapshot and progress into the card.
 */
#include "common/GitFixture.h"
#include "common/KeyboardPress.h"
#include "common/RepositoryBuilder.h"
#include "common/ShownText.h"
#include "common/TestHome.h"
#include "services/scanning/RepositoryScanner.h"
#include "services/scanning/RepositorySnapshotScan.h"
#include "views/card/CollapsibleSubsection.h"
#include "views/card/FastForwardFailureNote.h"
#include "views/card/FetchFailureNote.h"
#include "views/card/FileChangeList.h"
#include "views/card/FileChangeRow.h"
#include "views/card/GitBranchRow.h"
#include "views/card/GitHubItemRow.h"
#include "views/card/GitReferenceRow.h"
#include "views/card/GitRefreshAccessory.h"
#include "views/card/RepositoryCardHeader.h"
#include "views/card/RepositoryHeaderActionIcon.h"
#include "views/card/RepositoryHeaderStatusIcon.h"
#include "views/card/RepositoryHeaderSummaryText.h"
#include "views/card/RepositorySection.h"
#include "views/common/ActivitySpinner.h"
#include "views/common/CopyGlyphButton.h"
#include "views/common/ElidedLabel.h"
#include "views/common/RepoDataRowChrome.h"
#include "views/common/RepoRoundedChrome.h"
#include "views/common/RepositoryInlineActionIcon.h"
#include "views/common/SearchHighlight.h"
#include "views/common/StatusBadge.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolGlyph.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Flag = RepositorySection::SectionFlag;

// Maps a domain name to card options. "git" shows git details only, "issues" sets showIssuesOnly,
// "dependencies" shows dependency details, and "combined" shows both git and dependency details.
// Any other name leaves all three false. showIssues is not set here; busyOptions adds it.
RepositoryCardOptions domain(const QString &name)
{
    RepositoryCardOptions options;
    options.showGitDetails = name == QLatin1String("git") || name == QLatin1String("combined");
    options.showIssuesOnly = name == QLatin1String("issues");
    options.showDependencyDetails
        = name == QLatin1String("dependencies") || name == QLatin1String("combined");
    return options;
}

// Records which card callback fired by appending a fixed word per action, so tests can compare the
// order, for example a combined Refresh giving git, issues, dependencies. Every lambda captures
// this, so the words land in this log object.
struct ActionLog
{
    QStringList calls;

    // Builds a fresh RepositoryCardActions each call. Two calls give independent copies that write
    // to the same log, which lets a test clear some callbacks on one copy (see the partial actions
    // in headerButtonsCallTheScopesActions).
    RepositoryCardActions actions()
    {
        RepositoryCardActions actions;
        actions.onRequestRefresh = [this] {
            calls.append(QStringLiteral("request"));
        };
        actions.onRefreshGit = [this] {
            calls.append(QStringLiteral("git"));
        };
        actions.onRefreshIssues = [this] {
            calls.append(QStringLiteral("issues"));
        };
        actions.onRefreshDependencies = [this] {
            calls.append(QStringLiteral("dependencies"));
        };
        actions.onSyncRepo = [this] {
            calls.append(QStringLiteral("sync"));
        };
        return actions;
    }
};

// The card's own widgets; the git details are rebuilt from each snapshot and not counted, nor is
// the dependency subsection, which exists only while its domain is shown.
const QList<QWidget *> descendants(const RepositorySection *card)
{
    // findChildren searches recursively, so this starts with every widget under the card. For git
    // details only what lies under the details view is removed, while the dependency view is
    // removed together with its contents.
    QList<QWidget *> widgets = card->findChildren<QWidget *>();
    if (const QWidget *details = card->detailView(RepositorySection::DetailSlot::GitDetails))
        widgets.removeIf([details](QWidget *widget) { return details->isAncestorOf(widget); });
    if (const QWidget *dependencies = card->detailView(RepositorySection::DetailSlot::Dependencies))
        widgets.removeIf([dependencies](QWidget *widget) {
            return widget == dependencies || dependencies->isAncestorOf(widget);
        });
    return widgets;
}

// A repository with something behind every kind of card action.
GitRepository busyRepository()
{
    // Behind by one commit gives a Sync button, one change gives a file row, and one issue plus
    // one pull request give the two item rows that the keyboard tests expect. The builder converts
    // to GitRepository on return.
    return RepositoryBuilder(QStringLiteral("alpha"))
        .sync(GitSyncStatus::behind(QStringLiteral("origin/main"), 1))
        .changes({ QStringLiteral("a.txt") })
        .branches({ QStringLiteral("main"), QStringLiteral("feature") })
        .tags({ QStringLiteral("v1") })
        .issue(QStringLiteral("Crash on start"))
        .pullRequest(QStringLiteral("Fix the crash"));
}

// Opens every group of `card`, those inside opened ones too.
void openEveryGroup(RepositorySection *card)
{
    // Repeats whole passes because opening a group can create nested groups that did not exist
    // when findChildren ran. The loop ends after a pass that opens nothing, so it relies on
    // toggle() leaving each closed group shown.
    for (bool opened = true; opened;) {
        opened = false;
        for (CollapsibleSubsection *group : card->findChildren<CollapsibleSubsection *>()) {
            if (!group->isContentShown()) {
                group->toggle();
                opened = true;
            }
        }
    }
}

// Combined git and dependency details plus issues, so a header Refresh calls all three scoped
// actions and the issue and pull-request rows exist.
RepositoryCardOptions busyOptions()
{
    RepositoryCardOptions options = domain(QStringLiteral("combined"));
    options.showIssues = true;
    return options;
}

// Picks one control of a card; null when the card has none such.
using ControlPick = std::function<QWidget *(RepositorySection *)>;

// Linear search of the git details view's branch rows by branch name; returns null when no row
// matches. The card's git details view must exist, so it cannot be used on a card whose details
// are still deferred.
GitBranchRow *branchRow(RepositorySection *card, const QString &name)
{
    for (GitBranchRow *row : card->gitDetailsView()->branchRows()) {
        if (row->branch().name() == name)
            return row;
    }
    return nullptr;
}

// Searches every FileChangeRow anywhere in the card, not only under one branch, and returns the
// first with a matching path, or null.
FileChangeRow *fileRow(RepositorySection *card, const QString &path)
{
    for (FileChangeRow *row : card->findChildren<FileChangeRow *>()) {
        if (row->filePath() == path)
            return row;
    }
    return nullptr;
}

} // namespace

// Registers the std::function type with Qt's meta-type system so it can be a QTest data column and
// be read back with QFETCH.
Q_DECLARE_METATYPE(ControlPick)

class TestRepositorySection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before and cleanup after every test function, and again for every data
    // row of a data-driven test.
    void init();
    void cleanup();

    void headerShowsNameSummaryAndBadges();
    void setRepositoryUpdatesInPlace();
    void headerButtonsCallTheScopesActions();
    void spinnerReplacesTheButtons();
    void headerTapTogglesACollapsibleCard();
    void headerTapFadesThePanel();
    void columnsCardIsAlwaysExpanded();
    void panelFollowsVisibleDetails();
    void nameIsHighlightedBySearch();
    void nameShowsAsPlainText_data();
    void nameShowsAsPlainText();
    void longNameElidesAndKeepsButtonsAndBadges();
    void nameShowsWholeBesideThreeBadgesInAColumn_data();
    void nameShowsWholeBesideThreeBadgesInAColumn();
    void deferredCardBuildsItsDetailsWhenAsked();
    void refusedFastForwardShowsGitsReason_data();
    void refusedFastForwardShowsGitsReason();
    void failedFetchSaysWhyUntilAFetchWorks();
    void cutShortFailureNoteEndsItsLastLine_data();
    void cutShortFailureNoteEndsItsLastLine();
    void tapOnACollapsedDeferredCardBuildsItsDetails();
    void unreadableRepositorySaysWhy_data();
    void unreadableRepositorySaysWhy();
    void countsFollowADiscard_data();
    void countsFollowADiscard();

    // Tests from here on check the section and branch expansion flags a card keeps per repository
    // path in the settings-backed store.
    void seedsDefaultsWithoutStoredState();
    void subsectionToggleSurvivesANewCard();
    void twoCardsOfOnePathKeepEachOthersToggles();
    void branchTogglePersistsItsEntry();
    void anotherPathReseeds();
    void bindingOutlivesTheCard();
    // From here the tests check keyboard reach: Tab focus, focus rings, key presses and focus kept
    // across a rebuild.
    void everyCardActionIsReachedWithTab();
    void keysPressTheFocusedCardAction_data();
    void keysPressTheFocusedCardAction();
    void focusStaysOnItsControlWhenTheRowsChange_data();
    void focusStaysOnItsControlWhenTheRowsChange();

private:
    // Builds a card in the list layout, bound to this test's store, with both reveal animations
    // off and the size described in makeCard's body. expanded defaults to true.
    std::unique_ptr<RepositorySection> makeCard(const GitRepository &repository,
                                                const RepositoryCardOptions &options,
                                                const RepositoryCardActions &actions = {},
                                                bool expanded = true);
    // Returns a new store object on each call, all over the same QSettings, so a test can read
    // back what a card wrote.
    RepositorySectionExpansionStore store() const;

    // Owns the temporary directory that holds the settings file; it must outlive m_settings.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir, so even the implicit member destruction removes the settings before
    // their directory.
    std::unique_ptr<QSettings> m_settings;
};

void TestRepositorySection::init()
{
    // A new directory per test function keeps expansion state written by one test from reaching
    // the next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // An explicit INI file path keeps the settings inside the temporary directory, away from the
    // platform's default location.
    m_settings
        = std::make_unique<QSettings>(m_dir->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
}

void TestRepositorySection::cleanup()
{
    // The settings go first so QSettings can write out and release its file while the directory
    // still exists.
    m_settings.reset();
    m_dir.reset();
}

RepositorySectionExpansionStore TestRepositorySection::store() const
{
    return RepositorySectionExpansionStore(m_settings.get(),
                                           RepositorySectionExpansionStore::defaultBranchExpansionKey,
                                           RepositorySectionExpansionStore::defaultSubsectionExpansionKey);
}

std::unique_ptr<RepositorySection> TestRepositorySection::makeCard(const GitRepository &repository,
                                                                   const RepositoryCardOptions &options,
                                                                   const RepositoryCardActions &actions,
                                                                   bool expanded)
{
    // Each call gets a new expansion store over the shared settings. The list layout makes the
    // card collapsible unless the options say otherwise.
    auto card = std::make_unique<RepositorySection>(repository, expanded, options, actions, store(),
                                                    RepositorySectionLayout::list());
    // With no animations, folding or unfolding changes visibility at once, so tests can check
    // visibility right after a click without waiting.
    card->setRevealAnimations(RevealAnimation::none(), RevealAnimation::none());
    // The height comes from the card's own size hint at construction, so the card shows its rows
    // without extra space.
    card->resize(900, card->sizeHint().height());
    return card;
}

void TestRepositorySection::headerShowsNameSummaryAndBadges()
{
    // One change makes the repository dirty, which shows as a red status icon and a red Dirty
    // badge below. Being behind by 2 gives the Behind 2 sync badge.
    const GitRepository repository
        = RepositoryBuilder(QStringLiteral("alpha"))
              .branches({ "main", "feature" })
              .changes({ "a.txt" })
              .sync(GitSyncStatus::behind(QStringLiteral("origin/main"), 2))
              .dependencies(RepositoryBuilder::dependencySummary(DependencyHealth::UpToDate));
    const auto card = makeCard(repository, domain(QStringLiteral("combined")));
    card->show();
    QVERIFY(QTest::qWaitForWindowExposed(card.get()));
    RepositoryCardHeader *header = card->header();

    // No actions are passed to makeCard here, which is why the checks at the end find neither
    // button.
    QCOMPARE(header->nameLabel()->text(), QStringLiteral("alpha"));
    QCOMPARE(header->statusIcon()->systemName(), repository.statusIcon());
    // The status colour follows the dirty working tree and is checked by the same StatusColors
    // mapping the card uses.
    QCOMPARE(header->statusIcon()->color(), StatusColors::color(StatusColor::Red));
    QVERIFY(header->summaryText()->isVisible());
    // The summary parts are joined with a middle dot and spaces.
    QCOMPARE(header->summaryText()->text(),
             QStringLiteral("1 branch \u00B7 1 change \u00B7 dependencies up to date"));
    QVERIFY(header->chevron()->isVisible());
    QCOMPARE(header->chevron()->symbolName(), QStringLiteral("chevron.down"));

    QVERIFY(header->gitBadge()->isVisible());
    QCOMPARE(header->gitBadge()->value(), QStringLiteral("Dirty"));
    QCOMPARE(header->gitBadge()->color(), StatusColors::color(StatusColor::Red));
    QVERIFY(header->syncBadge()->isVisible());
    QCOMPARE(header->syncBadge()->value(), QStringLiteral("Behind 2"));
    QVERIFY(header->depsBadge()->isVisible());
    QCOMPARE(header->depsBadge()->value(), QStringLiteral("Up to date"));
    // Badges sit at the trailing edge, after the name and summary, in Git, Sync, Deps order.
    QVERIFY(header->gitBadge()->x() > header->summaryText()->geometry().right());
    QVERIFY(header->syncBadge()->x() > header->gitBadge()->x());
    QVERIFY(header->depsBadge()->x() > header->syncBadge()->x());

    // No actions: neither a Sync nor a Refresh button.
    QVERIFY(!header->syncButton()->isVisible());
    QVERIFY(!header->refreshButton()->isVisible());
    QVERIFY(!header->spinner()->isVisible());
}

void TestRepositorySection::setRepositoryUpdatesInPlace()
{
    ActionLog log;
    const RepositoryBuilder base(QStringLiteral("alpha"));
    // Copies of the same builder give both snapshots the name alpha, so the second counts as an
    // update of the first. The first has two changes and one stash.
    const auto card = makeCard(RepositoryBuilder(base).changes({ "a.txt", "b.txt" }).stashCount(1).build(),
                               domain(QStringLiteral("git")), log.actions());
    card->show();
    QVERIFY(QTest::qWaitForWindowExposed(card.get()));
    // Captured after the card is shown, so the comparison below covers widgets created lazily on
    // first show.
    const QList<QWidget *> before = descendants(card.get());
    RepositoryCardHeader *header = card->header();
    QCOMPARE(header->gitBadge()->value(), QStringLiteral("Dirty"));
    QCOMPARE(header->summaryText()->parts(), (QStringList { "2 changes", "1 stash" }));

    // The second snapshot has no changes and no stash but is behind by one commit, so it is Clean
    // and green and offers Sync.
    card->setRepository(
        RepositoryBuilder(base).sync(GitSyncStatus::behind(QStringLiteral("origin/main"), 1)).build());

    // Same widgets in the same order proves setRepository updates the existing widgets instead of
    // rebuilding them.
    QCOMPARE(descendants(card.get()), before);
    QCOMPARE(card->header(), header);
    QCOMPARE(header->gitBadge()->value(), QStringLiteral("Clean"));
    QCOMPARE(header->gitBadge()->color(), StatusColors::color(StatusColor::Green));
    QVERIFY(header->syncBadge()->isVisible());
    QVERIFY(header->syncButton()->isVisible());
    // No parts left: the summary takes no room.
    QVERIFY(!header->summaryText()->isVisible());
    // The header's status symbol switches to the one for a repository that is behind.
    QCOMPARE(header->statusIcon()->systemName(), QStringLiteral("arrow.down.circle.fill"));

    // Options and progress update the same widgets too.
    card->setOptions(domain(QStringLiteral("dependencies")));
    // In the dependencies domain the third progress flag alone shows the spinner, while in the git
    // domain only the fourth does (see spinnerReplacesTheButtons).
    card->setProgress({ false, false, true, false });
    QCOMPARE(descendants(card.get()), before);
    QVERIFY(!header->gitBadge()->isVisible());
    QVERIFY(header->depsBadge()->isVisible());
    QVERIFY(header->spinner()->isVisible());
}

void TestRepositorySection::headerButtonsCallTheScopesActions()
{
    ActionLog log;
    const GitRepository behind = RepositoryBuilder(QStringLiteral("alpha"))
                                     .sync(GitSyncStatus::behind(QStringLiteral("origin/main"), 1));
    // Combined domain with every action present, so both header buttons are offered.
    const auto card = makeCard(behind, domain(QStringLiteral("combined")), log.actions());
    card->show();
    QVERIFY(QTest::qWaitForWindowExposed(card.get()));
    RepositoryCardHeader *header = card->header();
    QVERIFY(header->syncButton()->isVisible());
    QVERIFY(header->refreshButton()->isVisible());
    QCOMPARE(header->refreshButton()->toolTip(),
             QStringLiteral("Refresh git, issues, and dependencies for this repository"));
    QCOMPARE(header->syncButton()->toolTip(),
             QStringLiteral("Fetch remote changes and fast-forward this repository"));

    // Created before any click, so a count of zero later proves neither button click folded the
    // card.
    QSignalSpy toggled(card.get(), &RepositorySection::expandedToggled);
    QTest::mouseClick(header->refreshButton(), Qt::LeftButton);
    // The combined Refresh calls each scoped action in turn, in the order git, issues,
    // dependencies, and does not use onRequestRefresh.
    QCOMPARE(log.calls, (QStringList { "git", "issues", "dependencies" }));
    log.calls.clear();
    QTest::mouseClick(header->syncButton(), Qt::LeftButton);
    QCOMPARE(log.calls, QStringList { "sync" });
    // Button clicks do not fold the card.
    QCOMPARE(toggled.count(), 0);
    QVERIFY(card->isExpanded());

    log.calls.clear();
    // Switching to the issues domain retargets the same Refresh button, and its tooltip changes
    // with it.
    card->setOptions(domain(QStringLiteral("issues")));
    QCOMPARE(header->refreshButton()->toolTip(), QStringLiteral("Reload issues and pull requests"));
    QTest::mouseClick(header->refreshButton(), Qt::LeftButton);
    QCOMPARE(log.calls, QStringList { "issues" });

    // Without the scope's action there is no Refresh button; without onSyncRepo no Sync button.
    RepositoryCardActions partial = log.actions();
    // An empty std::function counts as a missing action, and setActions updates the existing
    // header without a rebuild.
    partial.onRefreshIssues = {};
    partial.onSyncRepo = {};
    card->setActions(partial);
    QVERIFY(!header->refreshButton()->isVisible());
    QVERIFY(!header->syncButton()->isVisible());
}

void TestRepositorySection::spinnerReplacesTheButtons()
{
    ActionLog log;
    const GitRepository behind = RepositoryBuilder(QStringLiteral("alpha"))
                                     .sync(GitSyncStatus::behind(QStringLiteral("origin/main"), 1));
    const auto card = makeCard(behind, domain(QStringLiteral("git")), log.actions());
    card->show();
    QVERIFY(QTest::qWaitForWindowExposed(card.get()));
    RepositoryCardHeader *header = card->header();

    // In the git domain an issue reload does not count.
    card->setProgress({ true, true, true, false });
    QVERIFY(!header->spinner()->isVisible());
    QVERIFY(header->refreshButton()->isVisible());

    // The fourth flag is the one the git domain follows; while it is set, the spinner animates and
    // both buttons are hidden.
    card->setProgress({ false, false, false, true });
    QVERIFY(header->spinner()->isVisible());
    QVERIFY(header->spinner()->isAnimating());
    // The spinner's tooltip names the scope it stands for, here the git refresh.
    QCOMPARE(header->spinner()->toolTip(), QStringLiteral("Refresh git data for this repository"));
    QVERIFY(!header->refreshButton()->isVisible());
    QVERIFY(!header->syncButton()->isVisible());

    // A default-constructed progress has every flag false, which stops the spinner and brings back
    // the Sync button the behind snapshot offers.
    card->setProgress({});
    QVERIFY(!header->spinner()->isVisible());
    QVERIFY(!header->spinner()->isAnimating());
    QVERIFY(header->syncButton()->isVisible());
}

void TestRepositorySection::headerTapTogglesACollapsibleCard()
{
    const auto card
        = makeCard(RepositoryBuilder(QStringLiteral("alpha")), domain(QStringLiteral("git")), {}, false);
    card->show();
    QVERIFY(QTest::qWaitForWindowExposed(card.get()));
    QSignalSpy toggled(card.get(), &RepositorySection::expandedToggled);
    RepositoryCardHeader *header = card->header();
    QVERIFY(!card->detailsPanel()->isVisible());
    QCOMPARE(header->chevron()->symbolName(), QStringLiteral("chevron.right"));

    // A click on a plain part of the row (the name) reaches the row.
    QTest::mouseClick(header->nameLabel(), Qt::LeftButton);
    QCOMPARE(toggled.count(), 1);
    // The signal carries the new expanded state as its single argument.
    QCOMPARE(toggled.at(0).at(0).toBool(), true);
    QVERIFY(card->isExpanded());
    QVERIFY(card->detailsPanel()->isVisible());
    QCOMPARE(header->chevron()->symbolName(), QStringLiteral("chevron.down"));

    // A click on the header widget itself folds the card, just as the click on its name label
    // unfolded it.
    QTest::mouseClick(header, Qt::LeftButton);
    QCOMPARE(toggled.count(), 2);
    QCOMPARE(toggled.at(1).at(0).toBool(), false);
    QVERIFY(!card->detailsPanel()->isVisible());

    // The caller's value wins when it sets one; that is no user toggle.
    card->setExpanded(true);
    QVERIFY(card->detailsPanel()->isVisible());
    // The count is unchanged, so setExpanded does not emit expandedToggled.
    QCOMPARE(toggled.count(), 2);
}

void TestRepositorySection::headerTapFadesThePanel()
{
    const auto card
        = makeCard(RepositoryBuilder(QStringLiteral("alpha")), domain(QStringLiteral("git")), {}, true);
    // Real 20 ms ease-in-out fades replace the instant ones makeCard set, so the panel stays
    // visible for a short time after folding.
    card->setRevealAnimations(RevealAnimation::easeInOut(20), RevealAnimation::easeInOut(20));
    card->show();
    QVERIFY(QTest::qWaitForWindowExposed(card.get()));
    QVERIFY(card->detailsPanel()->isVisible());

    QTest::mouseClick(card->header(), Qt::LeftButton);
    // Right after the click the card already counts its panel as not shown, even while the fade
    // keeps it visible.
    QVERIFY(!card->isDetailsPanelShown());
    QTRY_VERIFY(card->detailsPanel()->isHidden());
    // Once the fade ends the panel carries no graphics effect.
    QCOMPARE(card->detailsPanel()->graphicsEffect(), nullptr);

    QTest::mouseClick(card->header(), Qt::LeftButton);
    // Unfolding shows the panel at once and fades it in. The effect is removed when the fade ends.
    QVERIFY(card->detailsPanel()->isVisible());
    QTRY_COMPARE(card->detailsPanel()->graphicsEffect(), nullptr);
    QVERIFY(card->detailsPanel()->isVisible());
}

void TestRepositorySection::columnsCardIsAlwaysExpanded()
{
    RepositoryCardOptions options = domain(QStringLiteral("git"));
    // A card that cannot collapse ignores the expanded value false that is passed to makeCard.
    options.canCollapse = false;
    const auto card = makeCard(RepositoryBuilder(QStringLiteral("alpha")), options, {}, false);
    card->show();
    QVERIFY(QTest::qWaitForWindowExposed(card.get()));
    QSignalSpy toggled(card.get(), &RepositorySection::expandedToggled);
    // No chevron is offered, and the panel shows although the card was built collapsed.
    QVERIFY(!card->header()->chevron()->isVisible());
    QVERIFY(card->detailsPanel()->isVisible());
    QTest::mouseClick(card->header(), Qt::LeftButton);
    // A header click on such a card emits nothing and leaves the panel open.
    QCOMPARE(toggled.count(), 0);
    QVERIFY(card->detailsPanel()->isVisible());
    // Side insets 4 and no leading indent.
    QCOMPARE(card->detailsPanel()->layout()->contentsMargins(), QMargins(0, 2, 0, 6));
    QCOMPARE(card->detailsPanelChrome()->content()->layout()->contentsMargins(), QMargins(4, 8, 4, 8));
    // The lines under the header start where the read problem's does.
    const auto indents = [&] {
        return QList<int> { card->readProblemLabel()->contentsMargins().left(),
                            card->fetchFailureNote()->contentsMargins().left(),
                            card->fastForwardFailureNote()->contentsMargins().left() };
    };
    QCOMPARE(indents(), QList<int>({ 21, 21, 21 }));

    options.canCollapse = true;
    // setOptions re-lays out the existing panel. The leading indent becomes 18 instead of 0, the
    // chrome's side insets 10 instead of 4, and the note indents go from 21 to 42.
    card->setOptions(options);
    QCOMPARE(card->detailsPanel()->layout()->contentsMargins(), QMargins(18, 2, 0, 6));
    QCOMPARE(card->detailsPanelChrome()->content()->layout()->contentsMargins(), QMargins(10, 8, 10, 8));
    QCOMPARE(indents(), QList<int>({ 42, 42, 42 }));
    // Now the caller's false holds.
    QVERIFY(!card->detailsPanel()->isVisible());
}

void TestRepositorySection::panelFollowsVisibleDetails()
{
    // Nothing to list in the git domain: header only, even when expanded.
    const GitRepository empty = RepositoryBuilder(QStringLiteral("empty")).branches({}).worktrees({});
    const auto card = makeCard(empty, domain(QStringLiteral("git")), {}, true);
    card->show();
    QVERIFY(QTest::qWaitForWindowExposed(card.get()));
    QVERIFY(!card->hasVisibleDetails());
    QVERIFY(!card->detailsPanel()->isVisible());

    // The issues and dependencies domains always show the panel while expanded.
    card->setOptions(domain(QStringLiteral("issues")));
    QVERIFY(card->detailsPanel()->isVisible());
    card->setOptions(domain(QStringLiteral("dependencies")));
    QVERIFY(card->detailsPanel()->isVisible());

    // A view put into a slot shows while its domain is shown.
    auto *dependencies = new QLabel(QStringLiteral("deps"));
    // The card takes the label as the view for the Dependencies slot and shows it while that
    // domain is shown.
    card->setDetailView(RepositorySection::DetailSlot::Dependencies, dependencies);
    QCOMPARE(card->detailView(RepositorySection::DetailSlot::Dependencies), dependencies);
    QVERIFY(dependencies->isVisible());
    card->setOptions(domain(QStringLiteral("issues")));
    // Switching to issues hides the slot's view without removing it.
    QVERIFY(!dependencies->isVisible());
    const QPointer<QLabel> replaced(dependencies);
    // Clearing the slot deletes the view it held; the QPointer going null proves it.
    card->setDetailView(RepositorySection::DetailSlot::Dependencies, nullptr);
    QVERIFY(replaced.isNull());
    QCOMPARE(card->detailView(RepositorySection::DetailSlot::Dependencies), nullptr);

    // A view replacing another in a shown slot shows as well.
    card->setOptions(domain(QStringLiteral("dependencies")));
    // The first view is replaced at once by a second one while the slot is shown.
    card->setDetailView(RepositorySection::DetailSlot::Dependencies, new QLabel(QStringLiteral("first")));
    auto *second = new QLabel(QStringLiteral("second"));
    card->setDetailView(RepositorySection::DetailSlot::Dependencies, second);
    QVERIFY(second->isVisible());
}

void TestRepositorySection::nameIsHighlightedBySearch()
{
    // The card is a child of root, so a search query set on root reaches its name label, and root
    // deletes it at the end.
    QWidget root;
    auto *card = new RepositorySection(RepositoryBuilder(QStringLiteral("Alpha-Service")), true,
                                       domain(QStringLiteral("git")), {}, store(),
                                       RepositorySectionLayout::list(), &root);
    QWidget *name = card->header()->nameLabel();
    QVERIFY(!SearchHighlight::isHighlighted(name));
    // "alpha" highlights "Alpha-Service", so the match ignores case.
    SearchHighlight::setSearchQuery(&root, QStringLiteral("alpha"));
    QVERIFY(SearchHighlight::isHighlighted(name));
    SearchHighlight::setSearchQuery(&root, QStringLiteral("beta"));
    QVERIFY(!SearchHighlight::isHighlighted(name));
    // A new name is matched as it arrives.
    card->setRepository(RepositoryBuilder(QStringLiteral("beta"), QStringLiteral("/repos/Alpha-Service")));
    QVERIFY(SearchHighlight::isHighlighted(name));
}

// A repository's name is a folder name: shown literally with directional controls made visible,
// while the search still matches the name itself.
void TestRepositorySection::nameShowsAsPlainText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // Markup in a name is shown as the literal characters and is not rendered.
    QTest::newRow("markup") << QStringLiteral("<h1>alpha</h1><img src=\"file:///etc/passwd\">")
                            << QStringLiteral("<h1>alpha</h1><img src=\"file:///etc/passwd\">");
    // The right-to-left override character U+202E is shown as the replacement character U+FFFD, so
    // it cannot reorder the text around it.
    QTest::newRow("override") << QStringLiteral("alp\u202Eahp") << QStringLiteral("alp\uFFFDahp");
}

void TestRepositorySection::nameShowsAsPlainText()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QWidget root;
    root.resize(900, 200);
    auto *card = new RepositorySection(RepositoryBuilder(name, QStringLiteral("/repos/x")), true,
                                       domain(QStringLiteral("git")), {}, store(),
                                       RepositorySectionLayout::list(), &root);
    // The card is placed explicitly inside root at 900 wide, so the label's width below is a real
    // laid-out width.
    card->setGeometry(0, 0, 900, card->sizeHint().height());
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    ElidedLabel *label = card->header()->nameLabel();
    // text() keeps the raw name, while the displayed text is the shown form, elided to the label's
    // width.
    QCOMPARE(label->text(), name);
    QCOMPARE(label->displayedText(), label->fontMetrics().elidedText(shown, Qt::ElideRight, label->width()));
    // The tooltip carries the whole shown form, compared through ShownText::ofAutoText.
    QCOMPARE(ShownText::ofAutoText(label->toolTip()), shown);
    // The query is the first three characters of the raw name, so the search matches the name
    // itself and not its shown form.
    SearchHighlight::setSearchQuery(&root, name.left(3));
    QVERIFY(SearchHighlight::isHighlighted(label));
}

// The Sync button is hidden while the repository has uncommitted changes. A fast-forward git
// still refuses says why in git's words on the card, until a refresh finds the repository
// changed or a fast-forward goes through.
void TestRepositorySection::refusedFastForwardShowsGitsReason_data()
{
    QTest::addColumn<QString>("refusal");
    // Part of what git says.
    QTest::addColumn<QString>("said");
    // Whether the repository as the refusal left it still offers Sync.
    QTest::addColumn<bool>("syncAfter");
    // syncAfter is false where the refusal leaves the working tree changed: an untracked file in
    // the way, or incoming files written before the hook stopped the branch update. An unreachable
    // remote leaves the repository clean, so Sync stays offered.
    QTest::newRow("untracked file in the way")
        << QStringLiteral("untracked")
        << QStringLiteral("untracked working tree files would be overwritten by merge") << false;
    QTest::newRow("hook") << QStringLiteral("hook") << QStringLiteral("ref updates aborted by hook") << false;
    QTest::newRow("unreachable remote")
        << QStringLiteral("remote") << QStringLiteral("does not appear to be a git repository") << true;
}

void TestRepositorySection::refusedFastForwardShowsGitsReason()
{
    QFETCH(QString, refusal);
    QFETCH(QString, said);
    QFETCH(bool, syncAfter);
    GitFixture repo(QStringLiteral("behind"));
    QTemporaryDir elsewhere;
    const QString other = elsewhere.filePath(QStringLiteral("other"));
    // A second clone commits incoming.txt and pushes it, and the fetch here makes the repository
    // under test one commit behind its origin.
    repo.git({ QStringLiteral("clone"), QStringLiteral("-q"), repo.originPath(), other });
    repo.commitFile(QStringLiteral("incoming.txt"), "incoming\n", other);
    repo.git({ QStringLiteral("push"), QStringLiteral("-q") }, other);
    repo.git({ QStringLiteral("fetch"), QStringLiteral("-q") });

    AppConfiguration configuration;
    // Only this one repository is scanned, with issues off.
    configuration.repoPaths = { repo.path() };
    configuration.showIssues = false;
    // The git scan is the real one and the issue scan always reports skipped.
    RepositoryScanner scanner(
        configuration, false,
        [](const QString &path) { return RepositoryScanner::scanRepositoryImpl(path, 0); },
        [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 0.2, 0,
        RepositoryScanner::Timing {});
    scanner.setPersistsConfiguration(false);
    scanner.requestRefresh({ RepositoryRefreshTrigger::Manual, false, false, false, false });
    // Waits up to 30 s for the first scan to finish and list exactly one repository.
    QTRY_VERIFY_WITH_TIMEOUT(!scanner.isScanning() && scanner.repositories().size() == 1, 30000);
    QCOMPARE(scanner.repositories().constFirst().syncStatus().kind(), GitSyncStatus::Kind::Behind);

    // The actions go to the scanner, so the card's Sync button runs a real fetch and fast-forward.
    const auto card = makeCard(scanner.repositories().constFirst(), domain(QStringLiteral("git")),
                               RepositoryCardActions::forRepository(&scanner, repo.path()));
    // Pushes the scanner's latest snapshot and progress into the card. Connecting it with the card
    // as context ends both connections when the card is destroyed.
    const auto follow = [&] {
        card->setRepository(scanner.repositories().constFirst());
        card->setProgress(RepositoryCardProgress::forRepository(scanner, repo.path()));
    };
    connect(&scanner, &RepositoryScanner::repositoryProgressChanged, card.get(), follow);
    connect(&scanner, &RepositoryScanner::repositoriesChanged, card.get(), follow);
    card->show();
    QVERIFY(QTest::qWaitForWindowExposed(card.get()));
    RepositoryCardHeader *header = card->header();
    FastForwardFailureNote *note = card->fastForwardFailureNote();
    // Runs a git-only rescan and waits up to 30 s until no git scan is still in progress.
    const auto refresh = [&] {
        scanner.refreshGitForRepo(repo.path());
        QTRY_VERIFY_WITH_TIMEOUT(scanner.gitScanInProgressForRepo().isEmpty(), 30000);
    };
    QVERIFY(!note->isVisible());
    QVERIFY(header->syncButton()->isVisible());

    // A local change hides Sync until it is gone.
    repo.writeFile(QStringLiteral("README.md"), "local\n");
    refresh();
    QVERIFY(!header->syncButton()->isVisible());
    // Restoring README.md leaves the working tree clean again, so Sync comes back.
    repo.git({ QStringLiteral("checkout"), QStringLiteral("--"), QStringLiteral("README.md") });
    refresh();
    QVERIFY(header->syncButton()->isVisible());

    // Made after the last refresh, as the card knows nothing of it.
    const QString hook = repo.path() + QLatin1String("/.git/hooks/reference-transaction");
    if (refusal == QLatin1String("untracked")) {
        // An untracked incoming.txt with different content is in the way of the incoming commit,
        // which adds the same file.
        repo.writeFile(QStringLiteral("incoming.txt"), "mine\n");
    } else if (refusal == QLatin1String("hook")) {
        QFile script(hook);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Git's reference-transaction hook gets the transaction state as $1 and the ref updates on
        // stdin. In the prepared state this script fails as soon as any local branch would move.
        script.write("#!/bin/sh\n[ \"$1\" = prepared ] || exit 0\n"
                     "while read old new ref; do case \"$ref\" in refs/heads/*) exit 1;; esac; done\n");
        script.close();
        // Git runs the hook only if it is executable.
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    } else {
        // Points origin at a path that does not exist, so the fetch step itself fails.
        repo.git({ QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("origin"),
                   elsewhere.filePath(QStringLiteral("nowhere")) });
    }

    QTest::mouseClick(header->syncButton(), Qt::LeftButton);
    // Waits up to 60 s for the fetch, the failing fast-forward and the note.
    QTRY_VERIFY_WITH_TIMEOUT(note->isVisible(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(scanner.gitScanInProgressForRepo().isEmpty(), 30000);
    // Plain text keeps git's output from being read as markup.
    QCOMPARE(note->textFormat(), Qt::PlainText);
    QVERIFY2(note->text().startsWith(QLatin1String("Sync failed: ")), qPrintable(note->text()));
    QVERIFY2(note->text().contains(said), qPrintable(note->text()));
    // The note holds the scanner's recorded failure as its reason, not a copy made by the card.
    QCOMPARE(note->reason(), scanner.fastForwardFailure(repo.path()));
    QCOMPARE(header->syncButton()->isVisible(), syncAfter);

    // A refresh that finds the repository as the refusal left it keeps the reason.
    refresh();
    QVERIFY(note->isVisible());

    // Each cause is undone. Removing the file or resetting changes the repository, while resetting
    // the remote URL does not.
    if (refusal == QLatin1String("untracked")) {
        QVERIFY(QFile::remove(repo.path() + QLatin1String("/incoming.txt")));
    } else if (refusal == QLatin1String("hook")) {
        QVERIFY(QFile::remove(hook));
        // git had written the incoming files before the hook stopped the update of the branch.
        repo.git({ QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard") });
    } else {
        repo.git({ QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("origin"),
                   repo.originPath() });
    }
    // A repository changed since takes the reason away; one only mended elsewhere keeps it
    // until the next fast-forward.
    refresh();
    // The repository changed for the untracked and hook rows, so the note goes (false). For the
    // remote row only the URL was mended, so the note stays (true), matching syncAfter in every
    // row.
    QCOMPARE(note->isVisible(), syncAfter);
    QVERIFY(header->syncButton()->isVisible());
    QTest::mouseClick(header->syncButton(), Qt::LeftButton);
    // A second Sync, now unobstructed, must leave the repository up to date within 60 s.
    QTRY_VERIFY_WITH_TIMEOUT(
        scanner.repositories().constFirst().syncStatus().kind() == GitSyncStatus::Kind::UpToDate, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(scanner.gitScanInProgressForRepo().isEmpty(), 30000);
    QVERIFY(!note->isVisible());
    QVERIFY(scanner.fastForwardFailure(repo.path()).isEmpty());
    QFile incoming(repo.path() + QLatin1String("/incoming.txt"));
    QVERIFY(incoming.open(QIODevice::ReadOnly));
    // incoming.txt now holds the pushed content, so the fast-forward really brought in the
    // incoming commit.
    QCOMPARE(incoming.readAll(), QByteArray("incoming\n"));
}

// A clean repository whose fetch failed is not shown as fine: the header warns and its Sync badge
// says the fetch failed, and a line says why in git's words, until a fetch works again.
void TestRepositorySection::failedFetchSaysWhyUntilAFetchWorks()
{
    const GitRepository fetched = RepositoryBuilder(QStringLiteral("alpha"));
    const auto card = makeCard(fetched, domain(QStringLiteral("git")));
    card->show();
    QVERIFY(QTest::qWaitForWindowExposed(card.get()));
    RepositoryCardHeader *header = card->header();
    FetchFailureNote *note = card->fetchFailureNote();
    QVERIFY(!note->isVisible());
    QCOMPARE(header->statusIcon()->color(), StatusColors::color(StatusColor::Green));
    QVERIFY(!header->syncBadge()->isVisible());

    // what holds git's first two lines with markup inside, to prove it is shown literally. gitSaid
    // adds a blank line and advice after them.
    const QString what = QStringLiteral("fatal: '/srv/<b>gone</b>.git' does not appear to be a git "
                                        "repository\nfatal: Could not read from remote repository.");
    const QString gitSaid
        = what
        + QStringLiteral(
              "\n\nPlease make sure you have the correct access rights\nand the repository exists.");
    GitRepository failed = fetched;
    failed.setFetchFailure(gitSaid);
    card->setRepository(failed);
    QVERIFY(note->isVisible());
    QCOMPARE(note->textFormat(), Qt::PlainText);
    // The note stops at the blank line and ends its last shown line with " …"; the advice is left
    // to the tooltip.
    QCOMPARE(note->text(),
             QStringLiteral("Fetch from the remote failed: ") + what + QStringLiteral(" \u2026"));
    QCOMPARE(ShownText::ofAutoText(note->toolTip()), gitSaid);
    // A fetch failure turns the status icon orange and shows the Fetch failed badge, although the
    // repository is clean.
    QCOMPARE(header->statusIcon()->color(), StatusColors::color(StatusColor::Orange));
    QVERIFY(header->syncBadge()->isVisible());
    QCOMPARE(header->syncBadge()->value(), QStringLiteral("Fetch failed"));

    // A snapshot without a fetch failure clears the note and the badge and brings back green.
    card->setRepository(fetched);
    QVERIFY(!note->isVisible());
    QVERIFY(!header->syncBadge()->isVisible());
    QCOMPARE(header->statusIcon()->color(), StatusColors::color(StatusColor::Green));
}

void TestRepositorySection::cutShortFailureNoteEndsItsLastLine_data()
{
    QTest::addColumn<bool>("fetch");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("shown");
    // A single line is shown whole, with no mark.
    QTest::newRow("fetch, one line") << true << "fatal: gone"
                                     << "fatal: gone";
    // The note stops at the first blank line and the mark joins the last line kept.
    QTest::newRow("fetch, advice after a blank line")
        << true << "fatal: gone\nfatal: Could not read\n\nPlease make sure"
        << "fatal: gone\nfatal: Could not read \u2026";
    // The spaces and tab ending the last shown line are dropped before " …" is added.
    QTest::newRow("fetch, blanks ending the last line shown") << true << "fatal: gone \t\n\nadvice"
                                                              << "fatal: gone \u2026";
    // A fetch note keeps up to four lines. With five, the fifth is dropped and the fourth ends
    // with the mark.
    QTest::newRow("fetch, four lines") << true << "1\n2\n3\n4"
                                       << "1\n2\n3\n4";
    QTest::newRow("fetch, five lines") << true << "1\n2\n3\n4\n5"
                                       << "1\n2\n3\n4 \u2026";
    // A blank first line leaves nothing before the break, so the prefix is followed only by the
    // mark, with no extra space of its own.
    QTest::newRow("fetch, blank first line") << true << "\nfatal: gone"
                                             << "\u2026";
    // A sync note keeps up to six lines, so the seventh is the first to be cut.
    QTest::newRow("sync, six lines") << false << "1\n2\n3\n4\n5\n6"
                                     << "1\n2\n3\n4\n5\n6";
    QTest::newRow("sync, seven lines") << false << "1\n2\n3\n4\n5\n6\n7"
                                       << "1\n2\n3\n4\n5\n6 \u2026";
}

// A note that leaves the rest of git's text to its tooltip ends its last line with " …", never
// with a line of its own holding only the mark.
void TestRepositorySection::cutShortFailureNoteEndsItsLastLine()
{
    QFETCH(bool, fetch);
    QFETCH(QString, reason);
    QFETCH(QString, shown);
    const QString expected
        = (fetch ? QStringLiteral("Fetch from the remote failed: ") : QStringLiteral("Sync failed: "))
        + shown;
    // The static shownText and a note's own text must agree for the same reason.
    QCOMPARE(fetch ? FetchFailureNote::shownText(reason) : FastForwardFailureNote::shownText(reason),
             expected);
    // The note is held through its GitFailureNote base, so setReason and text() are reached
    // through the base type.
    std::unique_ptr<GitFailureNote> note;
    if (fetch)
        note = std::make_unique<FetchFailureNote>();
    else
        note = std::make_unique<FastForwardFailureNote>();
    note->setReason(reason);
    QCOMPARE(note->text(), expected);
}

void TestRepositorySection::deferredCardBuildsItsDetailsWhenAsked()
{
    QWidget root;
    root.resize(900, 800);
    // The query is set before the card exists, so the rows built later must pick it up.
    SearchHighlight::setSearchQuery(&root, QStringLiteral("topic"));
    const GitRepository first = RepositoryBuilder(QStringLiteral("alpha"))
                                    .branches({ QStringLiteral("main"), QStringLiteral("topic") })
                                    .changes({ QStringLiteral("a.txt") });
    // Deferred building makes the card create only its header now and stand in for the panel with
    // a placeholder.
    auto *card = new RepositorySection(first, true, domain(QStringLiteral("git")), {}, store(),
                                       RepositorySectionLayout::list(), &root,
                                       RepositorySection::DetailsBuild::Deferred);
    card->setRevealAnimations(RevealAnimation::none(), RevealAnimation::none());
    card->setGeometry(0, 0, 900, card->sizeHint().height());
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));

    // Deferred: the header is there, the panel is stood in for by its estimated height.
    QVERIFY(card->isDetailsDeferred());
    // A deferred panel still counts as shown; the placeholder takes its place on screen.
    QVERIFY(card->isDetailsPanelShown());
    QVERIFY(!card->gitDetailsView());
    QVERIFY(!card->detailsPanel()->isVisible());
    QVERIFY(card->detailsPlaceholder()->isVisible());
    const int firstEstimate = card->estimatedDetailsHeight();
    QVERIFY(firstEstimate > 0);
    // The placeholder is exactly as tall as the estimate, so the card's height does not jump when
    // the details are built.
    QCOMPARE(card->detailsPlaceholder()->height(), firstEstimate);
    QCOMPARE(card->header()->nameLabel()->text(), QStringLiteral("alpha"));

    // A new snapshot is only kept, and the reserved height follows its rows.
    const GitRepository second = RepositoryBuilder(QStringLiteral("alpha"))
                                     .branches({ QStringLiteral("main"), QStringLiteral("topic") })
                                     .changes({ QStringLiteral("a.txt"), QStringLiteral("b.txt") });
    // The second snapshot has one more change, so the estimate must grow while the details stay
    // unbuilt.
    card->setRepository(second);
    QVERIFY(card->isDetailsDeferred());
    QVERIFY(!card->gitDetailsView());
    QVERIFY(card->estimatedDetailsHeight() > firstEstimate);
    QCOMPARE(card->detailsPlaceholder()->minimumHeight(), card->estimatedDetailsHeight());

    // Built from the latest snapshot, once, and highlighted by the search in effect.
    QVERIFY(card->materializeDetails());
    QVERIFY(!card->materializeDetails());
    QVERIFY(!card->isDetailsDeferred());
    RepositoryGitDetailsView *details = card->gitDetailsView();
    QVERIFY(details);
    // The details come from the second snapshot, the latest the card kept, not the one it was
    // built with.
    QCOMPARE(details->repository().uncommittedChanges(), second.uncommittedChanges());
    QVERIFY(card->detailsPanel()->isVisible());
    QVERIFY(!card->detailsPlaceholder()->isVisible());
    const QList<GitBranchRow *> rows = details->branchRows();
    QCOMPARE(rows.size(), 2);
    // The first row, main, does not match "topic"; the second row does.
    QVERIFY(!SearchHighlight::isHighlighted(rows.at(0)->nameLabel()));
    QVERIFY(SearchHighlight::isHighlighted(rows.at(1)->nameLabel()));

    // The estimate is close to what the built panel takes.
    const int real = card->detailsPanel()->sizeHint().height();
    // The estimate may be off by up to a third of the real height; for example, a real 300 px
    // panel allows estimates from 200 to 400.
    QVERIFY2(std::abs(real - card->estimatedDetailsHeight()) <= real / 3,
             qPrintable(QStringLiteral("%1 vs %2").arg(real).arg(card->estimatedDetailsHeight())));
}

void TestRepositorySection::tapOnACollapsedDeferredCardBuildsItsDetails()
{
    // Collapsed and deferred, with no parent, so the card is its own window.
    auto card = std::make_unique<RepositorySection>(
        RepositoryBuilder(QStringLiteral("alpha")).changes({ QStringLiteral("a.txt") }), false,
        domain(QStringLiteral("git")), RepositoryCardActions {}, store(), RepositorySectionLayout::list(),
        nullptr, RepositorySection::DetailsBuild::Deferred);
    card->setRevealAnimations(RevealAnimation::none(), RevealAnimation::none());
    card->resize(900, card->sizeHint().height());
    card->show();
    QVERIFY(QTest::qWaitForWindowExposed(card.get()));
    // Collapsed: nothing is reserved.
    QVERIFY(!card->detailsPlaceholder()->isVisible());
    QVERIFY(!card->detailsPanel()->isVisible());

    // One click unfolds the card and builds its details in the same step, so no placeholder is
    // left showing.
    QTest::mouseClick(card->header()->nameLabel(), Qt::LeftButton);
    QVERIFY(card->isExpanded());
    QVERIFY(!card->isDetailsDeferred());
    QVERIFY(card->gitDetailsView());
    QVERIFY(card->detailsPanel()->isVisible());
    QVERIFY(!card->detailsPlaceholder()->isVisible());
}

void TestRepositorySection::longNameElidesAndKeepsButtonsAndBadges()
{
    // Seventy 'n's with a hyphen at index 10: one word far too wide for a 420 px card.
    const QString name = QString(70, u'n').replace(10, 1, u'-');
    QCOMPARE(name.size(), 70);
    ActionLog log;
    const GitRepository repository
        = RepositoryBuilder(name)
              .branches({ "main" })
              .sync(GitSyncStatus::behind(QStringLiteral("origin/main"), 2))
              .dependencies(RepositoryBuilder::dependencySummary(DependencyHealth::UpToDate));
    const auto card = makeCard(repository, domain(QStringLiteral("combined")), log.actions());
    const int narrow = 420;
    // The card must accept a width of 420; otherwise resizing to it would be clamped.
    QVERIFY(card->minimumSizeHint().width() <= narrow);
    // heightForWidth returns a positive height only when the layout supports height-for-width;
    // otherwise the size hint's height is used.
    card->resize(narrow,
                 card->heightForWidth(narrow) > 0 ? card->heightForWidth(narrow) : card->sizeHint().height());
    card->show();
    QVERIFY(QTest::qWaitForWindowExposed(card.get()));
    QCOMPARE(card->width(), narrow);

    RepositoryCardHeader *header = card->header();
    const QRect cardRect = card->rect();
    // Each of these parts must lie wholly inside the card and not be squeezed below its size hint;
    // the class name labels a failure.
    for (QWidget *part :
         { static_cast<QWidget *>(header->refreshButton()), static_cast<QWidget *>(header->gitBadge()),
           static_cast<QWidget *>(header->syncBadge()), static_cast<QWidget *>(header->depsBadge()) }) {
        QVERIFY(part->isVisible());
        const QRect inCard(part->mapTo(card.get(), QPoint(0, 0)), part->size());
        QVERIFY2(cardRect.contains(inCard), qPrintable(part->metaObject()->className()));
        QVERIFY(part->width() >= part->sizeHint().width());
    }
    // The name stays on one line, ends in an ellipsis and tells the whole name in its tooltip.
    ElidedLabel *label = header->nameLabel();
    QCOMPARE(label->text(), name);
    QVERIFY(label->displayedText().endsWith(QChar(0x2026)));
    QVERIFY(label->displayedText().size() < name.size());
    // One line only: the label is exactly one font line high.
    QCOMPARE(label->height(), label->fontMetrics().height());
    QCOMPARE(label->toolTip(), name);
    // The elided name ends before the Refresh button begins.
    QVERIFY(label->geometry().right() < header->refreshButton()->geometry().left());
}

void TestRepositorySection::nameShowsWholeBesideThreeBadgesInAColumn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("diverged");
    QTest::addColumn<bool>("columns");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("secondLine");
    // A 480 px column holds a card 464 wide, 16 less again beside a scroll bar.
    QTest::newRow("column") << QStringLiteral("warehouse-management-api") << false << true << 464 << true;
    QTest::newRow("column beside a scroll bar")
        << QStringLiteral("Payments-Gateway-Service") << true << true << 448 << true;
    // Where it fits, the list keeps name, summary and badges on one line.
    QTest::newRow("list") << QStringLiteral("warehouse-management-api") << true << false << 1100 << false;
}

void TestRepositorySection::nameShowsWholeBesideThreeBadgesInAColumn()
{
    QFETCH(QString, name);
    QFETCH(bool, diverged);
    QFETCH(bool, columns);
    QFETCH(int, width);
    QFETCH(bool, secondLine);
    ActionLog log;
    // Three branches, two changes, one stash and dependencies needing a sync make all three badges
    // show, plus a long summary.
    const GitRepository repository
        = RepositoryBuilder(name)
              .branches({ "main", "feature", "fix" })
              .changes({ "a.txt", "b.txt" })
              .stashCount(1)
              .sync(diverged ? GitSyncStatus::diverged(QStringLiteral("origin/main"), 3, 12)
                             : GitSyncStatus::behind(QStringLiteral("origin/main"), 12))
              .dependencies(RepositoryBuilder::dependencySummary(DependencyHealth::SyncNeeded));
    RepositoryCardOptions options = domain(QStringLiteral("combined"));
    // Column cards cannot collapse, matching the columns layout chosen below.
    options.canCollapse = !columns;
    auto card = std::make_unique<RepositorySection>(repository, true, options, log.actions(), store(),
                                                    columns ? RepositorySectionLayout::columns()
                                                            : RepositorySectionLayout::list());
    card->setRevealAnimations(RevealAnimation::none(), RevealAnimation::none());
    card->resize(width,
                 card->heightForWidth(width) > 0 ? card->heightForWidth(width) : card->sizeHint().height());
    card->show();
    QVERIFY(QTest::qWaitForWindowExposed(card.get()));
    QCOMPARE(card->width(), width);

    RepositoryCardHeader *header = card->header();
    // Retried because the header may re-lay out after it is first shown.
    QTRY_COMPARE(header->badgesOnSecondLine(), secondLine);
    ElidedLabel *label = header->nameLabel();
    // The whole name is shown, without elision, in every row.
    QTRY_COMPARE(label->displayedText(), name);
    QVERIFY(label->width() >= label->sizeHint().width());
    QVERIFY(header->summaryText()->isVisible());
    const QRect cardRect = card->rect();
    for (StatusBadge *badge : { header->gitBadge(), header->syncBadge(), header->depsBadge() }) {
        QVERIFY(badge->isVisible());
        // Badges keep exactly their hinted width, neither stretched nor squeezed.
        QCOMPARE(badge->width(), badge->sizeHint().width());
        QVERIFY(cardRect.contains(QRect(badge->mapTo(card.get(), QPoint(0, 0)), badge->size())));
        // On their own line under the name, or after the summary on the name's line.
        if (secondLine)
            QVERIFY(badge->y() >= label->geometry().bottom());
        else
            QVERIFY(badge->x() > header->summaryText()->geometry().right());
    }
    // When badges move to a second line, the header grows to fit them.
    QTRY_VERIFY(header->height() >= header->sizeHint().height());
    QVERIFY(header->syncButton()->isVisible() || header->refreshButton()->isVisible());
    QVERIFY(label->geometry().right() < header->refreshButton()->geometry().left());
}

void TestRepositorySection::unreadableRepositorySaysWhy_data()
{
    QTest::addColumn<QString>("domainName");
    // One row per domain, each named after the domain it passes.
    for (const char *name : { "git", "issues", "dependencies", "combined" })
        QTest::newRow(name) << QString::fromLatin1(name);
}

// A kept snapshot whose repository git can no longer read says so, and why, in git's words as
// they are; it is neither Clean nor offers a fast-forward. A placeholder (no snapshot at all)
// is a short card: the reason, no details, no dependency installs.
void TestRepositorySection::unreadableRepositorySaysWhy()
{
    QFETCH(QString, domainName);
    const RepositoryCardOptions options = domain(domainName);
    ActionLog log;
    // Git's full output: two lines, the first with markup in it.
    const QString gitSaid
        = QStringLiteral("error: bad <b>signature</b> 0x6a756e6b\nfatal: index file corrupt");
    // The problem keeps the repository path, a kind, a short message and git's full output.
    const RepositoryReadProblem problem(QStringLiteral("/repos/alpha"),
                                        RepositoryReadProblem::Kind::GitFailed,
                                        QStringLiteral("error: bad <b>signature</b> 0x6a756e6b"), gitSaid);
    GitRepository kept = RepositoryBuilder(QStringLiteral("alpha"))
                             .sync(GitSyncStatus::behind(QStringLiteral("origin/main"), 2))
                             .dependencies(RepositoryBuilder::dependencySummary(DependencyHealth::UpToDate))
                             .build();
    // Guards the premise: before the problem, the snapshot is clean and behind, so Sync would be
    // offered.
    QVERIFY(kept.isClean());
    const auto card = makeCard(kept, options, log.actions());
    card->show();
    QVERIFY(QTest::qWaitForWindowExposed(card.get()));
    QVERIFY(!card->readProblemLabel()->isVisible());
    const bool showsGit = options.showGitDetails;
    if (showsGit)
        QCOMPARE(card->header()->gitBadge()->value(), QStringLiteral("Clean"));

    kept.setReadProblem(problem);
    card->setRepository(kept);
    QLabel *line = card->readProblemLabel();
    QVERIFY(line->isVisible());
    QCOMPARE(line->textFormat(), Qt::PlainText);
    // The line gives the kind, git's first line as it is, and a note that the rest of the card
    // shows what was last read.
    QCOMPARE(line->text(),
             QStringLiteral("Could not be read: git failed: error: bad <b>signature</b> 0x6a756e6b "
                            "(showing what was last read)"));
    // The tooltip adds the path and git's whole output under the kind.
    QCOMPARE(ShownText::ofAutoText(line->toolTip()), QStringLiteral("/repos/alpha\ngit failed: ") + gitSaid);
    RepositoryCardHeader *header = card->header();
    QCOMPARE(header->statusIcon()->color(), StatusColors::color(StatusColor::Red));
    // Sync is withheld although the kept snapshot is behind by two.
    QVERIFY(!header->syncButton()->isVisible());
    QCOMPARE(header->gitBadge()->isVisible(), showsGit);
    if (showsGit) {
        QCOMPARE(header->gitBadge()->value(), QStringLiteral("Unreadable"));
        QCOMPARE(header->gitBadge()->color(), StatusColors::color(StatusColor::Red));
    }

    // Dropped: only the placeholder is left.
    card->setRepository(GitRepository::placeholder(
        RepositoryReadProblem(QStringLiteral("/repos/alpha"), RepositoryReadProblem::Kind::Missing)));
    QCOMPARE(header->nameLabel()->text(), QStringLiteral("alpha"));
    QVERIFY(line->isVisible());
    // A problem without git output shows the kind and a fixed reason.
    QCOMPARE(line->text(), QStringLiteral("Could not be read: Missing: the folder does not exist"));
    QVERIFY(!card->hasVisibleDetails());
    QVERIFY(!card->detailsPanel()->isVisible());
    // A placeholder builds no dependency subsection at all.
    QVERIFY(!card->dependencySubsection());
    QVERIFY(!header->syncButton()->isVisible());
    QVERIFY(!header->syncBadge()->isVisible());
    QVERIFY(!header->depsBadge()->isVisible());
    QCOMPARE(header->gitBadge()->isVisible(), showsGit);
    // Reading it again is what can work.
    QVERIFY(header->refreshButton()->isVisible());

    // Read again: the line goes.
    card->setRepository(RepositoryBuilder(QStringLiteral("alpha")).build());
    QVERIFY(!line->isVisible());
}

void TestRepositorySection::countsFollowADiscard_data()
{
    QTest::addColumn<bool>("detached");
    QTest::newRow("current branch") << false;
    QTest::newRow("detached HEAD") << true;
}

// The header's counts agree with the rows shown: a row hidden for a discard leaves them at once,
// one that comes back after a failed discard returns to them, and the next snapshot decides.
void TestRepositorySection::countsFollowADiscard()
{
    QFETCH(bool, detached);

    GitFixture repo;
    // Two committed files, both then modified, give two changes, under a branch or under a
    // detached HEAD.
    repo.commitFile(QStringLiteral("a.txt"), "committed\n");
    repo.commitFile(QStringLiteral("b.txt"), "committed\n");
    if (detached)
        repo.detachHead();
    repo.writeFile(QStringLiteral("a.txt"), "changed\n");
    repo.writeFile(QStringLiteral("b.txt"), "changed\n");
    const auto scan = [&] {
        // A direct snapshot scan of the fixture, used in place of a scanner.
        return RepositorySnapshotScan::scanRepositoryImpl(repo.path(), 0);
    };
    const std::optional<GitRepository> snapshot = scan();
    QVERIFY(snapshot);
    // Guards the premise that the fixture's HEAD state is the one this row asked for.
    QCOMPARE(snapshot->isDetachedHead(), detached);

    int refreshes = 0;
    RepositoryCardActions actions;
    // Counts the card's refresh requests; a successful discard asks for one.
    actions.onRequestRefresh = [&refreshes] {
        ++refreshes;
    };
    QStringList alerts;
    // The first hook returns true for every call, the second records the title of each alert in
    // alerts, and the third is left null.
    FileChangeRow::setHooksForTesting(
        { [](QWidget *, const QString &, const QString &) { return true; },
          [&alerts](QWidget *, const QString &title, const QString &) { alerts << title; }, nullptr });
    // Resets the hooks on every exit, including an early return from a failed check, so later
    // tests get the default hooks.
    const auto restoreHooks = qScopeGuard([] { FileChangeRow::setHooksForTesting({}); });
    const auto card = makeCard(*snapshot, domain(QStringLiteral("git")), actions);
    card->show();
    QVERIFY(QTest::qWaitForWindowExposed(card.get()));

    // A detached HEAD lists its changes in the detached-changes view; otherwise they sit under the
    // first branch row.
    const auto rows = [&] {
        RepositoryGitDetailsView *view = card->gitDetailsView();
        return detached ? view->detachedChanges()->rows() : view->branchRows().first()->fileRows();
    };
    // The header's count phrase, the branch row's count and the rows shown must agree.
    const auto counts = [&] {
        QStringList result;
        for (const QString &part : card->header()->content().summaryParts) {
            if (part.contains(QLatin1String("change")))
                result << part;
        }
        if (!detached)
            result << card->gitDetailsView()->branchRows().first()->countLabel()->text();
        // Hidden rows are left out, so a row hidden for a pending discard no longer counts.
        qsizetype visible = 0;
        for (const FileChangeRow *row : rows())
            visible += row->isHidden() ? 0 : 1;
        result << QString::number(visible);
        return result;
    };
    // For example, with n = 2 on a branch this gives {"2 changes", "2", "2"}; detached it gives
    // {"2 changes", "2"}; and n = 1 reads "1 change".
    const auto expected = [&](int n) {
        QStringList result { n == 1 ? QStringLiteral("1 change") : QStringLiteral("%1 changes").arg(n) };
        if (!detached)
            result << QString::number(n);
        result << QString::number(n);
        return result;
    };
    QCOMPARE(counts(), expected(2));

    // A discard that fails: gone from the counts while git runs, back with its row.
    QFile lock(repo.path() + QLatin1String("/.git/index.lock"));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();
    // The row is hidden at once, before git has run, so all counts drop to one.
    rows().first()->requestDiscard();
    QCOMPARE(counts(), expected(1));
    // The failure raises one alert and the row returns, within 30 s.
    QTRY_COMPARE_WITH_TIMEOUT(alerts.size(), 1, 30000);
    QCOMPARE(counts(), expected(2));

    // One that succeeds: the counts follow at once, and stay until the next snapshot.
    QVERIFY(QFile::remove(lock.fileName()));
    rows().first()->requestDiscard();
    QCOMPARE(counts(), expected(1));
    // Success asks for one refresh. The counts stay at one because the card keeps its snapshot
    // until it is given a new one.
    QTRY_COMPARE_WITH_TIMEOUT(refreshes, 1, 30000);
    QCOMPARE(counts(), expected(1));

    // The next snapshot counts for itself.
    repo.writeFile(QStringLiteral("c.txt"), "new\n");
    repo.writeFile(QStringLiteral("d.txt"), "new\n");
    const std::optional<GitRepository> next = scan();
    QVERIFY(next);
    card->setRepository(*next);
    QCOMPARE(counts(), expected(3));
    // Still one alert: the successful discard raised none.
    QCOMPARE(alerts.size(), 1);
}

void TestRepositorySection::seedsDefaultsWithoutStoredState()
{
    const auto card = makeCard(RepositoryBuilder(QStringLiteral("alpha")), domain(QStringLiteral("git")));
    // Without stored state, branches, worktrees and dependencies start shown and the other
    // sections start hidden.
    QVERIFY(card->sectionFlag(Flag::ShowBranches));
    QVERIFY(card->sectionFlag(Flag::ShowWorktrees));
    QVERIFY(!card->sectionFlag(Flag::ShowRemoteSection));
    QVERIFY(!card->sectionFlag(Flag::ShowTagsSection));
    QVERIFY(!card->sectionFlag(Flag::ShowStashesSection));
    QVERIFY(!card->sectionFlag(Flag::ShowIssuesSection));
    QVERIFY(!card->sectionFlag(Flag::ShowPullRequestsSection));
    QVERIFY(card->sectionFlag(Flag::ShowDependenciesSection));
    QVERIFY(card->branchChangesExpanded().isEmpty());
    // Building a card writes nothing.
    QVERIFY(m_settings->allKeys().isEmpty());
}

void TestRepositorySection::subsectionToggleSurvivesANewCard()
{
    const GitRepository repository = RepositoryBuilder(QStringLiteral("alpha")).stashCount(2);
    const GitRepository other = RepositoryBuilder(QStringLiteral("beta"));
    {
        const auto card = makeCard(repository, domain(QStringLiteral("git")));
        // A subsection bound to the card's stashes flag, with two entries and content made by the
        // factory when first shown.
        CollapsibleSubsection stashes(QStringLiteral("Stashes"), QStringLiteral("tray.full"), 2, std::nullopt,
                                      card->sectionBinding(Flag::ShowStashesSection), nullptr,
                                      [] { return new QLabel(QStringLiteral("stash@{0}")); });
        stashes.setRevealAnimation(RevealAnimation::none());
        QSignalSpy stateChanged(card.get(), &RepositorySection::sectionStateChanged);
        QVERIFY(!stashes.isContentShown());

        // Opening the group writes through the binding to the card's flag and emits
        // sectionStateChanged once.
        QTest::mouseClick(stashes.header(), Qt::LeftButton);
        QVERIFY(stashes.isContentShown());
        QVERIFY(card->sectionFlag(Flag::ShowStashesSection));
        QCOMPARE(stateChanged.count(), 1);

        // Unstored flags change on the card only.
        card->sectionBinding(Flag::ShowTagsSection).write(true);
        // Branches, also unstored, is turned off on this card only.
        card->sectionBinding(Flag::ShowBranches).write(false);
        QVERIFY(card->sectionFlag(Flag::ShowTagsSection));
    }

    // A new main view builds a new card for the path: it starts where the user left it.
    const auto again = makeCard(repository, domain(QStringLiteral("git")));
    // Stashes comes back from the store, while tags and branches return to their defaults.
    QVERIFY(again->sectionFlag(Flag::ShowStashesSection));
    QVERIFY(!again->sectionFlag(Flag::ShowTagsSection));
    QVERIFY(again->sectionFlag(Flag::ShowBranches));
    // A subsection bound to a stored true opens without a click, with its chevron pointing down.
    CollapsibleSubsection stashes(QStringLiteral("Stashes"), QStringLiteral("tray.full"), 2, std::nullopt,
                                  again->sectionBinding(Flag::ShowStashesSection), nullptr,
                                  [] { return new QLabel(QStringLiteral("stash@{0}")); });
    QVERIFY(stashes.isContentShown());
    QCOMPARE(stashes.chevronSymbol(), QStringLiteral("chevron.down"));

    // Other repositories are not affected.
    const auto otherCard = makeCard(other, domain(QStringLiteral("git")));
    // Stored state is kept per repository path, so beta starts from the defaults.
    QVERIFY(!otherCard->sectionFlag(Flag::ShowStashesSection));
}

void TestRepositorySection::twoCardsOfOnePathKeepEachOthersToggles()
{
    // The main window and the popover each show a card of the same repository.
    const GitRepository repository = RepositoryBuilder(QStringLiteral("alpha"));
    const auto window = makeCard(repository, domain(QStringLiteral("git")));
    const auto popover = makeCard(repository, domain(QStringLiteral("git")));

    // The two cards write different keys for the same path. The issues flag is written true and
    // then false.
    window->sectionBinding(Flag::ShowStashesSection).write(true);
    popover->sectionBinding(Flag::ShowRemoteSection).write(true);
    window->setBranchChangesExpanded(QStringLiteral("main"), true);
    popover->setBranchChangesExpanded(QStringLiteral("feature"), true);
    window->sectionBinding(Flag::ShowIssuesSection).write(true);
    window->sectionBinding(Flag::ShowIssuesSection).write(false);

    // A new card sees both cards' writes, so one card's write does not overwrite the other's.
    // Issues ends false, its last write.
    const auto next = makeCard(repository, domain(QStringLiteral("git")));
    QVERIFY(next->sectionFlag(Flag::ShowStashesSection));
    QVERIFY(next->sectionFlag(Flag::ShowRemoteSection));
    QVERIFY(!next->sectionFlag(Flag::ShowIssuesSection));
    QVERIFY(!next->sectionFlag(Flag::ShowPullRequestsSection));
    QCOMPARE(
        next->branchChangesExpanded(),
        (QHash<QString, bool> { { QStringLiteral("main"), true }, { QStringLiteral("feature"), true } }));
}

void TestRepositorySection::branchTogglePersistsItsEntry()
{
    const GitRepository repository = RepositoryBuilder(QStringLiteral("alpha")).branches({ "main", "topic" });
    const auto card = makeCard(repository, domain(QStringLiteral("git")));
    QVERIFY(!card->isBranchChangesExpanded(QStringLiteral("topic")));
    // The first toggle expands topic and stores that under the repository's path.
    card->toggleBranchChangesExpanded(QStringLiteral("topic"));
    QVERIFY(card->isBranchChangesExpanded(QStringLiteral("topic")));
    QCOMPARE(store().branchChangesExpanded(repository.path()),
             (QHash<QString, bool> { { QStringLiteral("topic"), true } }));
    // The second toggle stores false for topic and keeps the entry, so the map still has one key.
    card->toggleBranchChangesExpanded(QStringLiteral("topic"));
    QCOMPARE(store().branchChangesExpanded(repository.path()),
             (QHash<QString, bool> { { QStringLiteral("topic"), false } }));
}

void TestRepositorySection::anotherPathReseeds()
{
    // Stored state for beta exists before any card is made.
    store().setSubsectionExpanded(QStringLiteral("/repos/beta"),
                                  RepositorySectionExpansionStore::remoteSubsection, true);
    const auto card = makeCard(RepositoryBuilder(QStringLiteral("alpha")), domain(QStringLiteral("git")));
    card->sectionBinding(Flag::ShowTagsSection).write(true);
    QVERIFY(!card->sectionFlag(Flag::ShowRemoteSection));
    // A snapshot of another path reseeds every flag from the store: remote from beta's stored
    // state, and tags back to its default.
    card->setRepository(RepositoryBuilder(QStringLiteral("beta")));
    QVERIFY(card->sectionFlag(Flag::ShowRemoteSection));
    QVERIFY(!card->sectionFlag(Flag::ShowTagsSection));
    // The same path keeps the card's own state.
    card->sectionBinding(Flag::ShowTagsSection).write(true);
    // A snapshot of the same path, even one with other contents, keeps the card's own flags.
    card->setRepository(RepositoryBuilder(QStringLiteral("beta")).stashCount(3));
    QVERIFY(card->sectionFlag(Flag::ShowTagsSection));
}

void TestRepositorySection::bindingOutlivesTheCard()
{
    auto card = makeCard(RepositoryBuilder(QStringLiteral("alpha")), domain(QStringLiteral("git")));
    const ExpansionBinding binding = card->sectionBinding(Flag::ShowRemoteSection);
    card.reset();
    // Once the card is gone, the binding reads false and its write reaches no setting, although
    // the remote flag is one the store keeps while a card lives.
    QVERIFY(!binding.value());
    binding.write(true);
    QVERIFY(m_settings->allKeys().isEmpty());
}

// Every button of a card and every group header takes Tab (not a click) and shows the ring.
void TestRepositorySection::everyCardActionIsReachedWithTab()
{
    const auto card = makeCard(busyRepository(), busyOptions(), ActionLog().actions());
    // Tall enough that the card lays out every opened group.
    card->resize(560, 900);
    card->show();
    card->activateWindow();
    // Focus is given only inside the active window, so the test waits for activation.
    QVERIFY(QTest::qWaitForWindowActive(card.get()));
    openEveryGroup(card.get());
    QList<QWidget *> actions;
    // Only visible buttons are taken; buttons a card keeps hidden are not reachable and are
    // skipped.
    for (QAbstractButton *button : card->findChildren<QAbstractButton *>()) {
        if (button->isVisible())
            actions.append(button);
    }
    for (CollapsibleSubsection *subsection : card->findChildren<CollapsibleSubsection *>())
        actions.append(subsection->header());
    // The rows that open what they show, and the header of a card that folds.
    const QList<FileChangeRow *> fileRows = card->findChildren<FileChangeRow *>();
    const QList<GitHubItemRow *> itemRows = card->findChildren<GitHubItemRow *>();
    QVERIFY(!fileRows.isEmpty());
    // One issue row and one pull-request row, from busyRepository.
    QCOMPARE(itemRows.size(), 2);
    for (FileChangeRow *row : fileRows) {
        // The discard button shows at once when it takes the focus: the ring is looked for on it,
        // not on a fade that a busy machine draws late.
        row->setFadeDuration(0);
        actions.append(row);
    }
    for (QWidget *row : itemRows)
        actions.append(row);
    actions.append(card->header());
    QVERIFY(actions.size() >= 12);
    for (QWidget *action : std::as_const(actions)) {
        const char *name = action->metaObject()->className();
        // Each control takes Tab focus but never focus from a click.
        QCOMPARE_NE(action->focusPolicy() & Qt::TabFocus, 0);
        QVERIFY2(!(action->focusPolicy() & Qt::ClickFocus), name);
        // Before it is focused, a control shows no ring.
        QVERIFY2(action->hasFocus() || !KeyboardPress::drawsFocusRing(action), name);
        action->setFocus(Qt::TabFocusReason);
        QVERIFY2(action->hasFocus(), name);
        // Retried, since the ring may appear only after a later repaint.
        QTRY_VERIFY2(KeyboardPress::drawsFocusRing(action), name);
    }
}

void TestRepositorySection::keysPressTheFocusedCardAction_data()
{
    KeyboardPress::addKeyRows();
}

// Space, Enter and Return do what a click does: the header buttons call their actions, a group
// header opens or closes its group.
void TestRepositorySection::keysPressTheFocusedCardAction()
{
    // The rows pass each key as an int, cast back to Qt::Key for keyClick.
    QFETCH(int, key);
    ActionLog log;
    const auto card = makeCard(busyRepository(), busyOptions(), log.actions());
    card->show();
    card->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(card.get()));
    openEveryGroup(card.get());
    RepositoryCardHeader *header = card->header();
    header->refreshButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(header->refreshButton(), Qt::Key(key));
    // A key on the focused Refresh button calls the same three scoped actions as a click.
    QCOMPARE(log.calls, (QStringList { "git", "issues", "dependencies" }));
    log.calls.clear();
    header->syncButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(header->syncButton(), Qt::Key(key));
    QCOMPARE(log.calls, QStringList { "sync" });

    // The header of a card that folds folds it.
    QSignalSpy toggled(card.get(), &RepositorySection::expandedToggled);
    header->setFocus(Qt::TabFocusReason);
    QTest::keyClick(header, Qt::Key(key));
    QCOMPARE(toggled.count(), 1);
    QVERIFY(!card->isExpanded());
    // A second press unfolds the card again.
    QTest::keyClick(header, Qt::Key(key));
    QVERIFY(card->isExpanded());

    // Rows open their file or page.
    QList<QUrl> opened;
    // Both row kinds are redirected to record the URL instead of opening it.
    FileChangeRow::Hooks hooks;
    hooks.openUrl = [&opened](const QUrl &url) {
        opened.append(url);
        return true;
    };
    FileChangeRow::setHooksForTesting(hooks);
    GitHubItemRow::setUrlOpener([&opened](const QUrl &url) { opened.append(url); });
    // Resets both hooks on every exit, so later tests get the default openers.
    const auto restore = qScopeGuard([] {
        FileChangeRow::setHooksForTesting({});
        GitHubItemRow::setUrlOpener({});
    });
    QList<QWidget *> rows;
    for (QWidget *row : card->findChildren<FileChangeRow *>())
        rows.append(row);
    for (QWidget *row : card->findChildren<GitHubItemRow *>())
        rows.append(row);
    // One file row for a.txt and the issue and pull-request rows.
    QCOMPARE(rows.size(), 3);
    for (QWidget *row : std::as_const(rows)) {
        row->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row, Qt::Key(key));
    }
    // Each row opened exactly one URL for one key press.
    QCOMPARE(opened.size(), 3);

    const QList<CollapsibleSubsection *> subsections = card->findChildren<CollapsibleSubsection *>();
    QVERIFY(!subsections.isEmpty());
    CollapsibleSubsection *group = subsections.first();
    const bool shown = group->isContentShown();
    group->header()->setFocus(Qt::TabFocusReason);
    // Two presses on a group header toggle it and then toggle it back.
    QTest::keyClick(group->header(), Qt::Key(key));
    QCOMPARE(group->isContentShown(), !shown);
    QTest::keyClick(group->header(), Qt::Key(key));
    QCOMPARE(group->isContentShown(), shown);
}

void TestRepositorySection::focusStaysOnItsControlWhenTheRowsChange_data()
{
    // A picker for the control focused before the change, the file list after it, a picker for the
    // control expected to hold focus, whether focus came from the keyboard, and whether the card's
    // window stays active.
    QTest::addColumn<ControlPick>("before");
    QTest::addColumn<QStringList>("changesAfter");
    QTest::addColumn<ControlPick>("after");
    QTest::addColumn<bool>("keyboard");
    QTest::addColumn<bool>("activeWindow");

    // Null when the branches section's header accessory is not a GitRefreshAccessory.
    const ControlPick branchesRefresh = [](RepositorySection *card) -> QWidget * {
        auto *accessory = qobject_cast<GitRefreshAccessory *>(
            card->gitDetailsView()->branchesSection()->headerAccessory());
        return accessory ? accessory->button() : nullptr;
    };
    const ControlPick tagsHeader = [](RepositorySection *card) -> QWidget * {
        return card->gitDetailsView()->tagsSection()->header();
    };
    const ControlPick branchCopy = [](RepositorySection *card) -> QWidget * {
        GitBranchRow *row = branchRow(card, QStringLiteral("feature"));
        return row ? row->copyButton() : nullptr;
    };
    const ControlPick branch = [](RepositorySection *card) -> QWidget * {
        GitBranchRow *row = branchRow(card, QStringLiteral("main"));
        return row ? row->rowChrome() : nullptr;
    };
    const ControlPick tagCopy = [](RepositorySection *card) -> QWidget * {
        const QList<GitReferenceRow *> rows
            = RepositoryGitDetailsView::referenceRows(card->gitDetailsView()->tagsSection());
        // Only when exactly two tag rows exist; it takes the copy button of the last one.
        return rows.size() == 2 ? rows.last()->copyButton() : nullptr;
    };
    const ControlPick fileB = [](RepositorySection *card) -> QWidget * {
        return fileRow(card, QStringLiteral("b.txt"));
    };
    const ControlPick fileBCopy = [](RepositorySection *card) -> QWidget * {
        FileChangeRow *row = fileRow(card, QStringLiteral("b.txt"));
        return row ? row->copyButton() : nullptr;
    };
    // Adding c.txt to the two changed files changes the rows, which the card then rebuilds.
    const QStringList saved { QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt") };
    QTest::newRow("subsection refresh button") << branchesRefresh << saved << branchesRefresh << true << true;
    QTest::newRow("subsection header") << tagsHeader << saved << tagsHeader << true << true;
    QTest::newRow("branch copy button") << branchCopy << saved << branchCopy << true << true;
    QTest::newRow("branch row") << branch << saved << branch << true << true;
    QTest::newRow("tag copy button") << tagCopy << saved << tagCopy << true << true;
    QTest::newRow("file row") << fileB << saved << fileB << true << true;
    QTest::newRow("file copy button") << fileBCopy << saved << fileBCopy << true << true;
    // A click leaves no ring, and none comes back with the new control.
    QTest::newRow("file row, clicked") << fileB << saved << fileB << false << true;
    // Focus is given while the window is active, then another window is made active before the
    // rebuild.
    QTest::newRow("file row, window in the background") << fileB << saved << fileB << true << false;
    // A file no longer changed leaves its branch holding the focus.
    QTest::newRow("file row gone") << fileB << QStringList { QStringLiteral("a.txt") } << branch << true
                                   << true;
}

// A saved file rebuilds the card's rows: the control that had the focus is there again (same
// role, same branch, file or tag) and has it, with the ring as before, so the next Tab goes on
// from there and not from the top of the window.
void TestRepositorySection::focusStaysOnItsControlWhenTheRowsChange()
{
    QFETCH(ControlPick, before);
    QFETCH(QStringList, changesAfter);
    QFETCH(ControlPick, after);
    QFETCH(bool, keyboard);
    QFETCH(bool, activeWindow);

    // Same branches and tags each time; only the changed files differ between the two snapshots.
    const auto repository = [](const QStringList &changes) {
        return RepositoryBuilder(QStringLiteral("alpha"))
            .branches({ QStringLiteral("main"), QStringLiteral("feature") })
            .tags({ QStringLiteral("v1"), QStringLiteral("v2") })
            .changes(changes)
            .build();
    };
    RepositoryCardOptions options = domain(QStringLiteral("git"));
    // Tags are shown so the tags section and its rows exist.
    options.showTags = true;
    const auto card = makeCard(repository({ QStringLiteral("a.txt"), QStringLiteral("b.txt") }), options,
                               ActionLog().actions());
    card->resize(560, 700);
    card->show();
    card->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(card.get()));
    openEveryGroup(card.get());
    // Tracks the picked control so the test can tell when the rebuild deletes it.
    QPointer<QWidget> control = before(card.get());
    QVERIFY(control);
    // The focus reason decides whether the ring is drawn: Tab draws it, other reasons do not.
    control->setFocus(keyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
    QVERIFY(control->hasFocus());
    QWidget other;
    // Another window is made active while the card's control keeps its focus within the card's
    // window.
    if (!activeWindow) {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }

    card->setRepository(repository(changesAfter));
    // The old control must be deleted, so the focus found next is on a new widget.
    QVERIFY2(!control, "the change rebuilds the rows");
    QWidget *expected = after(card.get());
    QVERIFY(expected);
    // focusWidget names the widget holding focus within the card's window, even while that window
    // is inactive.
    QCOMPARE(card->focusWidget(), expected);
    if (!activeWindow) {
        // Reactivated so the control can really have focus and draw its ring.
        card->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(card.get()));
    }
    QTRY_VERIFY(expected->hasFocus());
    // The ring follows how focus was first given: shown after Tab, and still absent after a click.
    QTRY_COMPARE(KeyboardPress::drawsFocusRing(expected), keyboard);
}

QUORVANE_TEST_MAIN(TestRepositorySection)
#include "tst_repositorysection.moc"
