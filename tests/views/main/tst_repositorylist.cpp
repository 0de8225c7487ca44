/*
 * Tests RepositoryList by building it with a card factory from Cards that counts and records every
 * create, update and materialise call, then feeding it GitRepository snapshots made by makeRepo
 * and repos. The tests check which cards are created, reused, updated or deleted as the snapshot
 * list changes. They also check where cards sit in the list (masonry) layout and the column
 * layout, and how scrolling, lazy building and deferred materialising behave. Other tests check
 * the static text and width helpers, the status labels and activity pill, and that card actions
 * reach a RepositoryScanner for the card's own path.
 */
#include "common/TestHome.h"
#include "services/scanning/RepositoryScanner.h"
#include "views/main/MasonryLayout.h"
#include "views/main/RepositoryList.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using ViewMode = MainViewModes::ViewMode;

namespace {

// Builds a snapshot at "/repos/<name>" with one current branch and `changes` modified files named
// file0, file1 and so on. It is up to date with origin/main, has no dependency data and leaves
// every other field empty. Equal arguments give equal snapshots, which is what lets tests expect
// no card update when the same repositories are set again.
GitRepository makeRepo(const QString &name, const QString &branch = QStringLiteral("main"), int changes = 0)
{
    QList<FileChange> fileChanges;
    for (int i = 0; i < changes; ++i)
        fileChanges.append(FileChange(QStringLiteral("M"), QStringLiteral("file%1").arg(i)));
    return GitRepository(QStringLiteral("/repos/") + name, name, branch, false, { GitBranch(branch, true) },
                         {}, {}, {}, {}, fileChanges, 0, {},
                         GitSyncStatus::upToDate(QStringLiteral("origin/main")), std::nullopt,
                         DependencySummary::notApplicable(), {}, {});
}

// One default snapshot per name, in the given order; repeated names are kept, so
// repeatedPathsGetOneCard can hand the list duplicate paths.
QList<GitRepository> repos(const QStringList &names)
{
    QList<GitRepository> result;
    for (const QString &name : names)
        result.append(makeRepo(name));
    return result;
}

// Simple stand-in cards: a frame of a fixed height per repository, with a record of what the
// list asked of the factory.
struct Cards
{
    // Running total of create calls over the list's lifetime, including cards later deleted, so a
    // test can expect 3 and then 5 after two paths return.
    int created = 0;
    // Update calls per path; value() gives 0 for a path whose card was never updated, which
    // several tests rely on.
    QHash<QString, int> updatesByPath;
    // Latest snapshot a card received, whether at creation or by update, so tests can see the data
    // of a card built late without needing an update call.
    QHash<QString, GitRepository> lastByPath;
    QHash<QString, ViewMode> modeByPath;
    QHash<QString, RepositoryCardActions> actionsByPath;
    // Read when a card is created, so changing it only affects cards made afterwards, as
    // scrollResetIsDeferredToTheFirstColumn does before switching view.
    int height = 120;
    // With a grown height, cards are made deferred and take that height when materialised.
    int grownHeight = 0;
    // Paths in the order their cards were materialised; the materialize callback adds each path at
    // most once.
    QStringList materialized;

    // The lambdas capture this, so a Cards object must outlive the list using its factory; every
    // test declares Cards before the list, so it is destroyed after it.
    RepositoryList::CardFactory factory()
    {
        RepositoryList::CardFactory result;
        result.create = [this](const GitRepository &repository, ViewMode mode,
                               const RepositoryCardActions &actions, QWidget *parent) -> QWidget * {
            ++created;
            modeByPath.insert(repository.path(), mode);
            actionsByPath.insert(repository.path(), actions);
            lastByPath.insert(repository.path(), repository);
            auto *frame = new QFrame(parent);
            // The path as object name lets update check that a card gets only its own snapshot,
            // and lets names() recover the short name.
            frame->setObjectName(repository.path());
            frame->setFixedHeight(height);
            frame->setMinimumWidth(100);
            return frame;
        };
        result.update = [this](QWidget *card, const GitRepository &repository) {
            // Fails the test if the list hands a card the snapshot of another path.
            QCOMPARE(card->objectName(), repository.path());
            ++updatesByPath[repository.path()];
            lastByPath.insert(repository.path(), repository);
        };
        // With grownHeight left at 0, materialize is never set and materialized stays empty.
        if (grownHeight > 0) {
            result.materialize = [this](QWidget *card) {
                // False for a card already materialised, true when it was built on this call.
                if (materialized.contains(card->objectName()))
                    return false;
                materialized.append(card->objectName());
                card->setFixedHeight(grownHeight);
                return true;
            };
        }
        return result;
    }
};

// Runs the event loop until the list has nothing left to materialise.
void settleMaterializing(const Cards &cards)
{
    // Starts at -1 so the first turn can never count as unchanged.
    qsizetype before = -1;
    // Stops after three consecutive event-loop turns with no new card materialised; sizes 4, 9,
    // 12, 12, 12, 12 end the loop at the last 12.
    for (int unchanged = 0; unchanged < 3;) {
        QCoreApplication::processEvents();
        unchanged = cards.materialized.size() == before ? unchanged + 1 : 0;
        before = cards.materialized.size();
    }
}

// Two-digit zero-padded names, r00 to r59 for 60, so name order and number order agree; 7 gives
// "r07".
QStringList manyNames(int count)
{
    QStringList result;
    for (int i = 0; i < count; ++i)
        result.append(QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0')));
    return result;
}

// A card's top edge in the list's viewport.
int topInViewport(const RepositoryList &list, const QString &name)
{
    // Negative when the card is above the visible area. The card must exist, since the result of
    // card() is dereferenced unchecked.
    return list.card(QStringLiteral("/repos/") + name)->mapTo(list.scrollArea()->viewport(), QPoint()).y();
}

// Short names from the object names the factory sets: "/repos/a" gives "a".
QStringList names(const QList<QWidget *> &widgets)
{
    QStringList result;
    for (QWidget *widget : widgets)
        result.append(widget->objectName().section(QLatin1Char('/'), -1));
    return result;
}

// Walks the parent chain starting at the widget itself, so a widget counts as inside itself and a
// null widget as inside nothing.
bool isInside(const QWidget *widget, const QWidget *ancestor)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == ancestor)
            return true;
    }
    return false;
}

void processDeferredDeletes()
{
    // Delivers pending deleteLater requests without running the rest of the event loop, so
    // QPointer checks on removed cards see their deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Each private slot runs as a test function; a slot named with _data fills the rows that the
// same-named test reads with QFETCH.
class TestRepositoryList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cardsAreReusedByPath_data();
    void cardsAreReusedByPath();
    void changedSnapshotUpdatesOnlyItsCard();
    void readProblemReachesTheCardOnScreen_data();
    void readProblemReachesTheCardOnScreen();
    void repeatedPathsGetOneCard();
    void listModePacksCardsInTwoColumns();
    void viewSwitchCreatesCardsAnewInTheOtherLayout();
    void columnWidths_data();
    void columnWidths();
    void columnsShareTheWidthOrScroll();
    void columnsAreBuiltNearTheVisibleArea();
    void scrollResetIsDeferredToTheFirstColumn();
    void cardsGetTheScannerActionsOfTheirPath();
    void texts_data();
    void texts();
    void noResultsSaysWhatHidTheRepositories_data();
    void noResultsSaysWhatHidTheRepositories();
    void noResultsNeverClaimsOrderWhileStatesAreUnknown_data();
    void noResultsNeverClaimsOrderWhileStatesAreUnknown();
    void emptyListShowsMessageOrProgress();
    void activityPillInListModeOnly();
    void refreshCardsHandsEveryCardItsSnapshot();
    void listMaterializesCardsNearTheViewport();
    void materializingAboveKeepsTheVisibleCardInPlace();
};

void TestRepositoryList::cardsAreReusedByPath_data()
{
    QTest::addColumn<ViewMode>("mode");
    QTest::newRow("list") << ViewMode::List;
    QTest::newRow("columns") << ViewMode::Columns;
}

// Runs once per view mode from cardsAreReusedByPath_data.
void TestRepositoryList::cardsAreReusedByPath()
{
    QFETCH(ViewMode, mode);
    Cards cards;
    RepositoryList list(nullptr, cards.factory(), mode);
    list.resize(1700, 700);
    list.show();

    // Width 1700 and the shown window let the layouts place the three cards before the checks.
    list.setRepositories(repos({ "a", "b", "c" }));
    QCOMPARE(cards.created, 3);
    const QPointer<QWidget> a = list.card(QStringLiteral("/repos/a"));
    const QPointer<QWidget> b = list.card(QStringLiteral("/repos/b"));
    const QPointer<QWidget> c = list.card(QStringLiteral("/repos/c"));
    QVERIFY(a && b && c);
    QCOMPARE(cards.modeByPath.value(QStringLiteral("/repos/a")), mode);

    // Re-sorted: the same widgets in the new order, nothing created or updated.
    list.setRepositories(repos({ "c", "a", "b" }));
    QCOMPARE(cards.created, 3);
    QVERIFY(cards.updatesByPath.isEmpty());
    QCOMPARE(list.cards(), (QList<QWidget *> { c, a, b }));
    // List mode keeps the masonry's widget order in step with cards(); in column mode, order shows
    // as column x positions instead.
    if (mode == ViewMode::List)
        QCOMPARE(list.masonry()->widgets(), (QList<QWidget *> { c, a, b }));
    else
        QVERIFY(list.column(QStringLiteral("/repos/c"))->x() < list.column(QStringLiteral("/repos/a"))->x());

    // Re-filtered: the survivor keeps its widget, the others are deleted.
    list.setRepositories(repos({ "a" }));
    QCOMPARE(list.cards(), (QList<QWidget *> { a }));
    QVERIFY(!list.card(QStringLiteral("/repos/b")));
    processDeferredDeletes();
    QVERIFY(a);
    QVERIFY(!b);
    QVERIFY(!c);

    // Back again: the returning paths get new cards.
    list.setRepositories(repos({ "a", "b", "c" }));
    QCOMPARE(cards.created, 5);
    QCOMPARE(list.card(QStringLiteral("/repos/a")), a.data());
    QCOMPARE(names(list.cards()), (QStringList { "a", "b", "c" }));
}

// No show or resize here: creation and update counts do not depend on layout.
void TestRepositoryList::changedSnapshotUpdatesOnlyItsCard()
{
    Cards cards;
    RepositoryList list(nullptr, cards.factory(), ViewMode::List);
    list.setRepositories(repos({ "a", "b", "c" }));
    const QList<QWidget *> before = list.cards();

    QList<GitRepository> next = repos({ "a", "b", "c" });
    next[1] = makeRepo(QStringLiteral("b"), QStringLiteral("main"), 2);
    // Only b differs, by two uncommitted changes, so only its card is updated and it receives the
    // new snapshot.
    list.setRepositories(next);
    QCOMPARE(list.cards(), before);
    QCOMPARE(cards.updatesByPath, (QHash<QString, int> { { QStringLiteral("/repos/b"), 1 } }));
    QCOMPARE(cards.lastByPath.value(QStringLiteral("/repos/b")).uncommittedChanges().size(), 2);

    // The same values again: no update.
    list.setRepositories(next);
    QCOMPARE(cards.updatesByPath.value(QStringLiteral("/repos/b")), 1);

    // Issues, dependencies and the branch count as changes too.
    next[0].setIssues({ GitHubIssue() });
    next[2] = makeRepo(QStringLiteral("c"), QStringLiteral("dev"));
    list.setRepositories(next);
    QCOMPARE(cards.updatesByPath.value(QStringLiteral("/repos/a")), 1);
    QCOMPARE(cards.updatesByPath.value(QStringLiteral("/repos/b")), 1);
    QCOMPARE(cards.updatesByPath.value(QStringLiteral("/repos/c")), 1);
    QCOMPARE(cards.created, 3);
}

void TestRepositoryList::readProblemReachesTheCardOnScreen_data()
{
    QTest::addColumn<ViewMode>("mode");
    QTest::newRow("list") << ViewMode::List;
    QTest::newRow("columns") << ViewMode::Columns;
}

// A repository that becomes unreadable keeps its last snapshot with a read problem, and one that
// was never read is a placeholder: both differ from what the card shows only there.
void TestRepositoryList::readProblemReachesTheCardOnScreen()
{
    QFETCH(ViewMode, mode);
    Cards cards;
    RepositoryList list(nullptr, cards.factory(), mode);
    list.resize(1700, 700);
    list.show();
    const QString path = QStringLiteral("/repos/b");
    QList<GitRepository> shown = repos({ "a", "b" });
    list.setRepositories(shown);
    QVERIFY(list.card(path));

    const RepositoryReadProblem problem(path, RepositoryReadProblem::Kind::GitFailed,
                                        QStringLiteral("fatal: bad object HEAD"));
    // Shows `b` for the second repository; how often its card was handed a snapshot then.
    const auto show = [&](const GitRepository &b) {
        shown[1] = b;
        list.setRepositories(shown);
        return cards.lastByPath.value(path) == b ? cards.updatesByPath.value(path) : -1;
    };
    // Same data as the shown snapshot except the read problem, so the update proves the problem
    // alone counts as a change.
    GitRepository broken = shown[1];
    broken.setReadProblem(problem);
    QCOMPARE(show(broken), 1);
    // Back to a clean snapshot is a second change: count 2.
    QCOMPARE(show(makeRepo(QStringLiteral("b"))), 2);

    // Never read, then read: the placeholder flag alone tells the two apart.
    GitRepository readNothing(path, QStringLiteral("b"), std::nullopt, false, {}, {}, {}, {}, {}, {}, 0, {},
                              GitSyncStatus(), std::nullopt, DependencySummary(), {}, {});
    readNothing.setReadProblem(problem);
    // Placeholder then readNothing give counts 3 and 4. Showing readNothing again leaves 4,
    // because equal snapshots trigger no update.
    QCOMPARE(show(GitRepository::placeholder(problem)), 3);
    QCOMPARE(show(readNothing), 4);
    QCOMPARE(show(readNothing), 4);
    // Throughout, b keeps the card created with the first list, and a is never touched.
    QCOMPARE(cards.created, 2);
    QCOMPARE(cards.updatesByPath.value(QStringLiteral("/repos/a")), 0);
}

void TestRepositoryList::repeatedPathsGetOneCard()
{
    Cards cards;
    RepositoryList list(nullptr, cards.factory(), ViewMode::List);
    // The repeated "a" is dropped: two cards, in first-seen order, and repositories() holds two
    // entries.
    list.setRepositories(repos({ "a", "b", "a" }));
    QCOMPARE(cards.created, 2);
    QCOMPARE(names(list.cards()), (QStringList { "a", "b" }));
    QCOMPARE(list.repositories().size(), 2);
}

void TestRepositoryList::listModePacksCardsInTwoColumns()
{
    Cards cards;
    RepositoryList list(nullptr, cards.factory(), ViewMode::List);
    list.resize(1700, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setRepositories(repos({ "a", "b", "c", "d", "e" }));
    // Padding 12, card height 120 and spacing 8 give a row pitch of 128. With a and b in row 0 and
    // c and d in row 1, e lands in row 2 at 12 + 2 × 128 = 268.
    QTRY_COMPARE(list.card(QStringLiteral("/repos/e"))->y(), 12 + 2 * 128);

    QScrollArea *scroll = list.scrollArea();
    QVERIFY(scroll);
    QCOMPARE(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    const QWidget *a = list.card(QStringLiteral("/repos/a"));
    const QWidget *b = list.card(QStringLiteral("/repos/b"));
    QCOMPARE(a->pos(), QPoint(12, 12));
    QCOMPARE(b->y(), 12);
    QCOMPARE(a->width(), b->width());
    // b's column starts one card width plus the 8 spacing to the right of a.
    QCOMPARE(b->x(), 12 + a->width() + 8);
    // The content is as tall as the cards plus the paddings, so it scrolls vertically.
    QTRY_COMPARE(scroll->widget()->height(), 12 + 3 * 120 + 2 * 8 + 12);

    // A card that grows moves the ones below it in its column.
    list.card(QStringLiteral("/repos/a"))->setFixedHeight(400);
    QTRY_COMPARE(list.card(QStringLiteral("/repos/c"))->pos(), QPoint(b->x(), 12 + 128));
}

void TestRepositoryList::viewSwitchCreatesCardsAnewInTheOtherLayout()
{
    Cards cards;
    // Cards are created per view mode: 2 in list mode, 2 more for columns and 2 more back in list
    // mode give the counts of 4 and 6.
    RepositoryList list(nullptr, cards.factory(), ViewMode::List);
    list.resize(1300, 600);
    list.show();
    list.setRepositories(repos({ "a", "b" }));
    const QPointer<QWidget> listCard = list.card(QStringLiteral("/repos/a"));
    QVERIFY(isInside(listCard, list.scrollArea()));
    // List cards share the masonry's parent rather than being its children.
    QCOMPARE(listCard->parentWidget(), list.masonry()->parentWidget());

    list.setViewMode(ViewMode::Columns);
    QCOMPARE(list.viewMode(), ViewMode::Columns);
    // The list-mode card is deleted during the switch, with no event processing, so the QPointer
    // is already null.
    QVERIFY(!listCard);
    QCOMPARE(cards.created, 4);
    QCOMPARE(cards.modeByPath.value(QStringLiteral("/repos/a")), ViewMode::Columns);
    QWidget *columnCard = list.card(QStringLiteral("/repos/a"));
    QVERIFY(columnCard);
    QVERIFY(isInside(columnCard, list.column(QStringLiteral("/repos/a"))));
    QVERIFY(isInside(list.column(QStringLiteral("/repos/a")), list.scrollArea()));
    // The column layout scrolls only sideways and has no masonry.
    QCOMPARE(list.scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!list.masonry());

    // Setting the same mode again keeps the cards.
    list.setViewMode(ViewMode::Columns);
    QCOMPARE(list.card(QStringLiteral("/repos/a")), columnCard);

    list.setViewMode(ViewMode::List);
    QCOMPARE(cards.created, 6);
    // After switching back, the masonry holds exactly the list's cards, in the same order.
    QCOMPARE(list.masonry()->widgets(), list.cards());
}

void TestRepositoryList::columnWidths_data()
{
    QTest::addColumn<double>("available");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("row");

    // Rows show the rule: each column gets available/count but never less than 480, and the row is
    // that width times count. 1200 over 3 gives 400, raised to 480, so the row is 1440; 300 over 1
    // also rises to 480.
    QTest::newRow("two share") << 1200.0 << 2 << 600.0 << 1200.0;
    QTest::newRow("three at minimum") << 1200.0 << 3 << 480.0 << 1440.0;
    QTest::newRow("one fills") << 1200.0 << 1 << 1200.0 << 1200.0;
    QTest::newRow("exactly 480") << 960.0 << 2 << 480.0 << 960.0;
    QTest::newRow("one narrow") << 300.0 << 1 << 480.0 << 480.0;
}

void TestRepositoryList::columnWidths()
{
    QFETCH(double, available);
    QFETCH(int, count);
    QFETCH(double, width);
    QFETCH(double, row);
    // Exact double comparison: the expected values are whole numbers.
    QCOMPARE(RepositoryList::columnWidthFor(available, count), width);
    QCOMPARE(RepositoryList::rowWidthFor(available, count), row);
}

void TestRepositoryList::columnsShareTheWidthOrScroll()
{
    Cards cards;
    RepositoryList list(nullptr, cards.factory(), ViewMode::Columns);
    // 4 + 1200 + 4: the columns get 1200.
    list.resize(1208, 600);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    list.setRepositories(repos({ "a", "b" }));
    QScrollArea *row = list.scrollArea();
    QTRY_COMPARE(row->viewport()->width(), 1200);
    // Two columns share 1200 at 600 each, so nothing scrolls and the scroll bar maximum is 0.
    QCOMPARE(list.column(QStringLiteral("/repos/a"))->geometry(),
             QRect(0, 0, 600, row->viewport()->height()));
    QCOMPARE(list.column(QStringLiteral("/repos/b"))->geometry().left(), 600);
    QCOMPARE(row->horizontalScrollBar()->maximum(), 0);
    // The card stands in its column with 8 to the sides and 12 above.
    QCOMPARE(list.card(QStringLiteral("/repos/a"))->geometry().topLeft(), QPoint(8, 12));

    // Three columns drop to the 480 minimum: the row is 1440 wide, c starts at 2 × 480 = 960, and
    // the scroll range is 1440 - 1200 = 240.
    list.setRepositories(repos({ "a", "b", "c" }));
    QTRY_COMPARE(row->widget()->width(), 1440);
    QCOMPARE(list.column(QStringLiteral("/repos/c"))->geometry().left(), 960);
    QCOMPARE(list.column(QStringLiteral("/repos/c"))->width(), 480);
    QTRY_COMPARE(row->horizontalScrollBar()->maximum(), 240);
    // The columns fill the row's height, above the horizontal scroll bar.
    QCOMPARE(list.column(QStringLiteral("/repos/a"))->height(), row->viewport()->height());
}

void TestRepositoryList::columnsAreBuiltNearTheVisibleArea()
{
    Cards cards;
    // Sixty columns of 480 make a 28800 wide row. Only those near the viewport are built, so fewer
    // than 20 cards exist at first, with r00 built and r59 not.
    RepositoryList list(nullptr, cards.factory(), ViewMode::Columns);
    list.resize(1208, 600);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QStringList many;
    for (int i = 0; i < 60; ++i)
        many.append(QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0')));
    list.setRepositories(repos(many));

    QVERIFY(cards.created < 20);
    QVERIFY(list.card(QStringLiteral("/repos/r00")));
    QVERIFY(!list.card(QStringLiteral("/repos/r59")));
    const QPointer<QWidget> first = list.card(QStringLiteral("/repos/r00"));

    QScrollBar *bar = list.scrollArea()->horizontalScrollBar();
    // The scroll maximum is 28800 - 1200 = 27600 even though most columns are not built yet.
    QTRY_COMPARE(bar->maximum(), 60 * 480 - 1200);
    // Scrolling to the end builds r59 at once, during setValue, with no event processing.
    bar->setValue(bar->maximum());
    QVERIFY(list.card(QStringLiteral("/repos/r59")));
    QCOMPARE(list.column(QStringLiteral("/repos/r59"))->x(), 59 * 480);
    // Built columns stay, with their cards.
    QCOMPARE(list.card(QStringLiteral("/repos/r00")), first.data());
    // Jumping to the end builds the far columns, not those in between, so fewer than 40 cards are
    // created in total.
    QVERIFY(cards.created < 40);

    // A snapshot change reaches a built card; one for a column not built yet waits for it.
    QList<GitRepository> next = repos(many);
    next[0] = makeRepo(QStringLiteral("r00"), QStringLiteral("dev"));
    next[30] = makeRepo(QStringLiteral("r30"), QStringLiteral("dev"));
    // Whether r30 was built depends on how far the list builds around the viewport, so both cases
    // are allowed.
    const bool r30Built = list.card(QStringLiteral("/repos/r30")) != nullptr;
    list.setRepositories(next);
    QCOMPARE(cards.updatesByPath.value(QStringLiteral("/repos/r00")), 1);
    // A column built after the change must receive the newer snapshot with branch dev, not the one
    // from when the list was set.
    if (!r30Built) {
        bar->setValue(30 * 480);
        QVERIFY(list.card(QStringLiteral("/repos/r30")));
        QCOMPARE(cards.lastByPath.value(QStringLiteral("/repos/r30")).currentBranch(), QStringLiteral("dev"));
    }
}

void TestRepositoryList::scrollResetIsDeferredToTheFirstColumn()
{
    Cards cards;
    RepositoryList list(nullptr, cards.factory(), ViewMode::Columns);
    list.resize(1208, 600);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setRepositories(repos({ "a", "b", "c", "d", "e" }));
    QScrollBar *bar = list.scrollArea()->horizontalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    // With five columns of 480 in 1200, the scroll maximum is 1200, so 700 is in range.
    bar->setValue(700);

    // A new list keeps the position until a reset.
    list.setRepositories(repos({ "e", "d", "c", "b", "a" }));
    QCOMPARE(bar->value(), 700);

    list.scrollColumnsToLeadingEdge();
    // The reset is deferred: the value is still 700 right after the call and reaches 0 later.
    QCOMPARE(bar->value(), 700);
    QTRY_COMPARE(bar->value(), 0);

    // The list layout ignores resets: its vertical position stays.
    cards.height = 400;
    list.setViewMode(ViewMode::List);
    QScrollBar *vertical = list.scrollArea()->verticalScrollBar();
    QTRY_VERIFY(vertical->maximum() > 100);
    vertical->setValue(100);
    list.scrollColumnsToLeadingEdge();
    // Lets any deferred reset run; the list layout's vertical position must still be 100.
    QCoreApplication::processEvents();
    QCOMPARE(vertical->value(), 100);
}

void TestRepositoryList::cardsGetTheScannerActionsOfTheirPath()
{
    AppConfiguration configuration;
    configuration.repoPaths = {};
    // The scanner has no configured paths. Its reader returns no snapshot and its GitHub scan is
    // skipped, so the actions can start scans without touching disk or network.
    RepositoryScanner scanner(
        configuration, false, [](const QString &) { return std::optional<GitRepository>(); },
        [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 5.0, 300.0,
        RepositoryScanner::Timing {});
    scanner.setPersistsConfiguration(false);
    scanner.setDependencyScanHandler(
        [](const QString &, bool) { return DependencySummary::notApplicable(); });
    // The scanner must already know a and b for the per-path in-progress state checked below.
    scanner.setRepositories(repos({ "a", "b" }));

    Cards cards;
    RepositoryList list(&scanner, cards.factory(), ViewMode::List);
    list.setRepositories(repos({ "a", "b" }));
    // Actions are taken from b's card, so each check below that names b and not a shows the
    // actions are bound to their card's path.
    const RepositoryCardActions actions = cards.actionsByPath.value(QStringLiteral("/repos/b"));
    QVERIFY(actions.onRequestRefresh && actions.onRefreshIssues && actions.onRefreshDependencies
            && actions.onRefreshGit && actions.onSyncRepo);

    actions.onRefreshGit();
    QVERIFY(scanner.gitScanInProgressForRepo().value(QStringLiteral("/repos/b")));
    QVERIFY(!scanner.gitScanInProgressForRepo().contains(QStringLiteral("/repos/a")));
    actions.onRefreshDependencies();
    QVERIFY(scanner.dependencyScanInProgressForRepo().value(QStringLiteral("/repos/b")));

    actions.onRequestRefresh();
    QVERIFY(scanner.activeRefreshRequest().has_value());
    // A manual refresh from the card asks for all four refresh parts, each flag true.
    QCOMPARE(*scanner.activeRefreshRequest(),
             (RepositoryRefreshRequest { RepositoryRefreshTrigger::Manual, true, true, true, true }));

    // The test ends only once every scan it started has finished.
    QTRY_VERIFY(!scanner.isScanning() && scanner.gitScanInProgressForRepo().isEmpty()
                && scanner.dependencyScanInProgressForRepo().isEmpty());
}

void TestRepositoryList::texts_data()
{
    QTest::addColumn<MainViewModes::DomainMode>("domain");
    QTest::addColumn<QString>("message");
    QTest::newRow("git") << MainViewModes::DomainMode::Git << QStringLiteral("No repos found");
    QTest::newRow("issues") << MainViewModes::DomainMode::Issues
                            << QStringLiteral("No repos with open issues or PRs found");
    QTest::newRow("deps") << MainViewModes::DomainMode::Dependencies
                          << QStringLiteral("No repos with dependency updates found");
    QTest::newRow("combined") << MainViewModes::DomainMode::Combined
                              << QStringLiteral("No repos with action needed found");
}

void TestRepositoryList::texts()
{
    QFETCH(MainViewModes::DomainMode, domain);
    QFETCH(QString, message);
    // Each domain has its own plain message; these are the texts used when nothing narrows the
    // search.
    QCOMPARE(RepositoryList::noResultsMessage(domain), message);
    QCOMPARE(RepositoryList::dependencyProgressText(3, 12),
             QStringLiteral("Checking dependencies\u2026 (3/12)"));
    // A total of 0 is shown as 1, as is -1 in the pill text, so the display never shows an empty
    // or negative total.
    QCOMPARE(RepositoryList::dependencyProgressText(0, 0),
             QStringLiteral("Checking dependencies\u2026 (0/1)"));
    QCOMPARE(RepositoryList::dependencyPillText(3, 12), QStringLiteral("Deps 3/12"));
    QCOMPARE(RepositoryList::dependencyPillText(0, -1), QStringLiteral("Deps 0/1"));
    // List mode uses at most two masonry columns, at least 760 wide with 8 between them.
    const MasonryPlacement::Configuration masonry = RepositoryList::masonryConfiguration();
    QCOMPARE(masonry.maxColumns, qint64(2));
    QCOMPARE(masonry.minimumColumnWidth, 760.0);
    QCOMPARE(masonry.spacing, 8.0);
}

void TestRepositoryList::noResultsSaysWhatHidTheRepositories_data()
{
    using MainViewModes::DomainMode;
    using MainViewModes::FilterMode;
    QTest::addColumn<DomainMode>("domain");
    QTest::addColumn<FilterMode>("filter");
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("hidden");
    QTest::addColumn<QString>("message");
    // Count 1 takes the singular "The repository" form.
    QTest::newRow("needs, all clean") << DomainMode::Git << FilterMode::Dirty << QString() << 5 << 0
                                      << QStringLiteral("All 5 repositories are in order");
    QTest::newRow("needs, one clean") << DomainMode::Git << FilterMode::Dirty << QString() << 1 << 0
                                      << QStringLiteral("The repository is in order");
    QTest::newRow("combined needs") << DomainMode::Combined << FilterMode::Dirty << QString() << 3 << 0
                                    << QStringLiteral("All 3 repositories are in order");
    QTest::newRow("search") << DomainMode::Git << FilterMode::All << QStringLiteral("xyz") << 5 << 0
                            << QStringLiteral("No repository matches 'xyz'");
    QTest::newRow("search under needs") << DomainMode::Issues << FilterMode::Dirty << QStringLiteral("a b")
                                        << 2 << 0 << QStringLiteral("No repository matches 'a b'");
    // The hidden count decides the wording: 1 gives "the repository" and "it", 3 gives "the 3
    // repositories" and "them".
    QTest::newRow("search under needs finds one in order")
        << DomainMode::Git << FilterMode::Dirty << QStringLiteral("r01") << 5 << 1
        << QStringLiteral("The Needs filter hides the repository matching 'r01'\nChoose All to show it");
    QTest::newRow("search under needs finds three in order")
        << DomainMode::Combined << FilterMode::Dirty << QStringLiteral("r0") << 5 << 3
        << QStringLiteral("The Needs filter hides the 3 repositories matching 'r0'\nChoose All to show them");
    // A search text containing %1 appears literally and is not replaced by later argument
    // substitution.
    QTest::newRow("search text with a placeholder")
        << DomainMode::Git << FilterMode::Dirty << QStringLiteral("%1") << 5 << 2
        << QStringLiteral("The Needs filter hides the 2 repositories matching '%1'\nChoose All to show them");
    QTest::newRow("search under all finds none")
        << DomainMode::Git << FilterMode::All << QStringLiteral("xyz") << 5 << 0
        << QStringLiteral("No repository matches 'xyz'");
    QTest::newRow("issues keeps its text") << DomainMode::Issues << FilterMode::All << QString() << 4 << 0
                                           << QStringLiteral("No repos with open issues or PRs found");
    QTest::newRow("deps keeps its text") << DomainMode::Dependencies << FilterMode::Dirty << QString() << 4
                                         << 0 << QStringLiteral("No repos with dependency updates found");
    // With nothing to list, the settings hint wins over any search or filter.
    QTest::newRow("nothing to list")
        << DomainMode::Git << FilterMode::Dirty << QStringLiteral("xyz") << 0 << 0
        << QStringLiteral("No repos found\nAdd repositories in Settings \u203a Repositories or find them in "
                          "Settings \u203a Discovery");
}

void TestRepositoryList::noResultsSaysWhatHidTheRepositories()
{
    QFETCH(MainViewModes::DomainMode, domain);
    QFETCH(MainViewModes::FilterMode, filter);
    QFETCH(QString, search);
    QFETCH(int, count);
    QFETCH(int, hidden);
    QFETCH(QString, message);
    // domain, filter, search, count and hidden all come from the _data rows above.
    QCOMPARE(RepositoryList::noResultsMessage(domain, filter, search, count, hidden), message);
}

void TestRepositoryList::noResultsNeverClaimsOrderWhileStatesAreUnknown_data()
{
    using MainViewModes::DomainMode;
    using MainViewModes::FilterMode;
    QTest::addColumn<DomainMode>("domain");
    QTest::addColumn<int>("couldNotBeChecked");
    QTest::addColumn<int>("notYetChecked");
    QTest::addColumn<int>("notYetRead");
    QTest::addColumn<QString>("message");
    // Unknown parts are appended after the domain message, each after " · ". "could not be
    // checked" comes before "still being checked", and a row whose states are all known falls back
    // to the "in order" text.
    QTest::newRow("deps, index unreachable")
        << DomainMode::Dependencies << 2 << 0 << 0
        << QStringLiteral("No repos with dependency updates found · 2 could not be checked");
    QTest::newRow("combined, deps unknown")
        << DomainMode::Combined << 2 << 0 << 0
        << QStringLiteral("No repos with action needed found · 2 could not be checked");
    QTest::newRow("combined, issues not yet fetched")
        << DomainMode::Combined << 0 << 1 << 0
        << QStringLiteral("No repos with action needed found · 1 still being checked");
    QTest::newRow("combined, both")
        << DomainMode::Combined << 1 << 2 << 0
        << QStringLiteral(
               "No repos with action needed found · 1 could not be checked · 2 still being checked");
    QTest::newRow("combined, all known")
        << DomainMode::Combined << 0 << 0 << 0 << QStringLiteral("All 3 repositories are in order");
    // The first scan's partial picture: three shown, the rest not read yet.
    QTest::newRow("git, partial picture")
        << DomainMode::Git << 0 << 0 << 297 << QStringLiteral("No repos found · 297 not read yet");
    QTest::newRow("combined, partial picture")
        << DomainMode::Combined << 0 << 0 << 297
        << QStringLiteral("No repos with action needed found · 297 not read yet");
    QTest::newRow("git, one added") << DomainMode::Git << 0 << 0 << 1
                                    << QStringLiteral("No repos found · 1 not read yet");
}

void TestRepositoryList::noResultsNeverClaimsOrderWhileStatesAreUnknown()
{
    QFETCH(MainViewModes::DomainMode, domain);
    QFETCH(int, couldNotBeChecked);
    QFETCH(int, notYetChecked);
    QFETCH(int, notYetRead);
    QFETCH(QString, message);
    // Filter Dirty, no search, 3 repositories and none hidden, so only the unknown-state counts
    // vary between rows.
    QCOMPARE(RepositoryList::noResultsMessage(domain, MainViewModes::FilterMode::Dirty, QString(), 3, 0,
                                              couldNotBeChecked, notYetChecked, notYetRead),
             message);
}

void TestRepositoryList::emptyListShowsMessageOrProgress()
{
    // A fresh Cards and list for each mode keep the counts and state of one mode out of the other.
    for (const ViewMode mode : { ViewMode::List, ViewMode::Columns }) {
        Cards cards;
        RepositoryList list(nullptr, cards.factory(), mode);
        list.resize(1200, 600);
        list.show();
        RepositoryList::Status status;
        status.noResultsMessage = RepositoryList::noResultsMessage(MainViewModes::DomainMode::Git);
        list.setStatus(status);
        list.setRepositories({});

        // Collects the texts of all visible, non-empty labels, so the checks see what the user
        // would read.
        const auto shownTexts = [&list] {
            QStringList texts;
            for (const QLabel *label : list.findChildren<QLabel *>()) {
                if (label->isVisible() && !label->text().isEmpty())
                    texts.append(label->text());
            }
            return texts;
        };
        QCOMPARE(shownTexts(), QStringList { QStringLiteral("No repos found") });

        status.showsDependencyProgress = true;
        status.dependencyCompletedCount = 0;
        status.dependencyTotalCount = 0;
        list.setStatus(status);
        QStringList texts = shownTexts();
        // Dependency progress replaces the no-results message; a total of 0 reads as 0/1.
        QVERIFY(texts.contains(QStringLiteral("Checking dependencies\u2026 (0/1)")));
        QVERIFY(!texts.contains(QStringLiteral("No repos found")));

        // Issues still being fetched for the first time: how far, not that there are none.
        status.showsDependencyProgress = false;
        status.showsIssueFetchProgress = true;
        status.issueFetchedCount = 1;
        status.issueFetchTotalCount = 3;
        list.setStatus(status);
        texts = shownTexts();
        QVERIFY(texts.contains(QStringLiteral("Fetching issues and pull requests\u2026 (1/3)")));
        QVERIFY(!texts.contains(QStringLiteral("No repos found")));
        status.showsIssueFetchProgress = false;

        // Repositories not read yet: how far reading has got, before anything else, and no check.
        status.noResultsIsGood = false;
        status.showsReadProgress = true;
        status.readCount = 23;
        status.readTotalCount = 300;
        status.showsDependencyProgress = true;
        list.setStatus(status);
        texts = shownTexts();
        QVERIFY(texts.contains(QStringLiteral("Reading repositories\u2026 (23/300)")));
        QVERIFY(!texts.contains(QStringLiteral("Checking dependencies\u2026 (0/1)")));
        if (const auto *check = list.findChild<QLabel *>(QStringLiteral("noResultsCheckmark")))
            QVERIFY(!check->isVisible());
        else
            QCOMPARE(mode, ViewMode::List);
        status.showsReadProgress = false;
        status.noResultsIsGood = true;

        // With cards the message goes.
        status.showsDependencyProgress = false;
        list.setStatus(status);
        // Once a card exists, the no-results message is hidden and the card is visible.
        list.setRepositories(repos({ "a" }));
        QVERIFY(!shownTexts().contains(QStringLiteral("No repos found")));
        QVERIFY(list.card(QStringLiteral("/repos/a"))->isVisible());
    }
}

void TestRepositoryList::activityPillInListModeOnly()
{
    Cards cards;
    RepositoryList list(nullptr, cards.factory(), ViewMode::List);
    list.resize(1200, 600);
    list.show();
    list.setRepositories(repos({ "a" }));

    // Collects visible labels whose text starts as the pill's dependency or reading texts do.
    const auto pillTexts = [&list] {
        QStringList texts;
        for (const QLabel *label : list.findChildren<QLabel *>()) {
            if (label->isVisible()
                && (label->text().startsWith(QStringLiteral("Deps "))
                    || label->text().startsWith(QStringLiteral("Reading "))))
                texts.append(label->text());
        }
        return texts;
    };
    const auto pillShown = [&list] {
        const auto *pill = list.findChild<QWidget *>(QStringLiteral("repositoryActivityPill"));
        return pill && pill->isVisible();
    };
    QVERIFY(!pillShown());

    RepositoryList::Status status;
    // Scanning alone shows the pill but none of its Deps or Reading texts.
    status.isScanning = true;
    list.setStatus(status);
    QVERIFY(pillShown());
    QVERIFY(pillTexts().isEmpty());

    status.isScanning = false;
    status.showsDependencyProgress = true;
    status.dependencyCompletedCount = 3;
    status.dependencyTotalCount = 12;
    list.setStatus(status);
    QVERIFY(pillShown());
    QCOMPARE(pillTexts(), QStringList { QStringLiteral("Deps 3/12") });

    // Reading goes first: what is listed is a partial picture.
    status.showsReadProgress = true;
    status.readCount = 23;
    status.readTotalCount = 300;
    list.setStatus(status);
    QCOMPARE(pillTexts(), QStringList { QStringLiteral("Reading 23/300") });

    // The pill is never shown in column mode.
    list.setViewMode(ViewMode::Columns);
    QVERIFY(!pillShown());
}

void TestRepositoryList::refreshCardsHandsEveryCardItsSnapshot()
{
    Cards cards;
    RepositoryList list(nullptr, cards.factory(), ViewMode::List);
    list.setRepositories(repos({ "a", "b" }));
    // Hands each card its current snapshot even though nothing changed: one update per path and no
    // new cards.
    list.refreshCards();
    QCOMPARE(cards.updatesByPath.value(QStringLiteral("/repos/a")), 1);
    QCOMPARE(cards.updatesByPath.value(QStringLiteral("/repos/b")), 1);
    QCOMPARE(cards.created, 2);
}

void TestRepositoryList::listMaterializesCardsNearTheViewport()
{
    Cards cards;
    cards.height = 100;
    // A grown height equal to the base height enables deferred materialising without moving any
    // card, so the positions checked below stay fixed.
    cards.grownHeight = 100;
    RepositoryList list(nullptr, cards.factory(), ViewMode::List);
    list.resize(700, 500);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setRepositories(repos(manyNames(60)));
    QCOMPARE(cards.created, 60);
    // Nothing is materialised on the spot, only a bounded batch per event-loop turn.
    QVERIFY(cards.materialized.isEmpty());
    QCoreApplication::processEvents();
    QVERIFY(!cards.materialized.isEmpty());
    QVERIFY(cards.materialized.size() <= RepositoryList::materializeBatch);

    // Everything visible is built; nothing beyond the reach of one viewport height, unless it
    // was within reach before.
    const auto check = [&](bool farUnbuilt) {
        const QWidget *viewport = list.scrollArea()->viewport();
        const int height = viewport->height();
        for (const QString &name : manyNames(60)) {
            const int top = topInViewport(list, name);
            const bool built = cards.materialized.contains(QStringLiteral("/repos/") + name);
            if (top + 100 > 0 && top < height)
                QVERIFY2(built, qPrintable(name));
            if (farUnbuilt && (top + 100 < -height - 1 || top > 2 * height + 1))
                QVERIFY2(!built, qPrintable(name));
        }
    };
    settleMaterializing(cards);
    check(true);
    QVERIFY(cards.materialized.contains(QStringLiteral("/repos/r00")));
    // From the top, only the first viewport and one more height are reached: fewer than 20 cards.
    QVERIFY(cards.materialized.size() < 20);

    // Scrolling to the end builds the cards there, and leaves the middle alone.
    QScrollBar *bar = list.scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settleMaterializing(cards);
    // farUnbuilt is false from here on: cards built near the top stay built after scrolling.
    check(false);
    QVERIFY(cards.materialized.contains(QStringLiteral("/repos/r59")));
    // Reaching the end directly leaves the middle unbuilt.
    QVERIFY(!cards.materialized.contains(QStringLiteral("/repos/r30")));

    // A taller viewport reaches further.
    list.resize(700, 1500);
    settleMaterializing(cards);
    check(false);
}

void TestRepositoryList::materializingAboveKeepsTheVisibleCardInPlace()
{
    Cards cards;
    cards.height = 100;
    // Materialising triples a card's height, so every card built above the viewport pushes the
    // content below it down by 200.
    cards.grownHeight = 300;
    RepositoryList list(nullptr, cards.factory(), ViewMode::List);
    list.resize(700, 500);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setRepositories(repos(manyNames(60)));
    settleMaterializing(cards);
    // r29 sits out of reach from the top, so it is still deferred.
    QVERIFY(!cards.materialized.contains(QStringLiteral("/repos/r29")));

    // Bring r30 to the top; the deferred cards just above it grow as they materialise.
    QScrollBar *bar = list.scrollArea()->verticalScrollBar();
    // Moves r30's top to 20 in the viewport, adding its current offset to the scroll value.
    bar->setValue(bar->value() + topInViewport(list, QStringLiteral("r30")) - 20);
    QCOMPARE(topInViewport(list, QStringLiteral("r30")), 20);
    settleMaterializing(cards);
    QVERIFY(cards.materialized.contains(QStringLiteral("/repos/r29")));
    QVERIFY(cards.materialized.contains(QStringLiteral("/repos/r30")));
    // r29 grew from 100 to 300 above r30, yet r30 stays at 20, so the list offsets the scroll by
    // the growth above the visible card.
    QCOMPARE(list.card(QStringLiteral("/repos/r29"))->height(), 300);
    QCOMPARE(topInViewport(list, QStringLiteral("r30")), 20);
}

QUORVANE_TEST_MAIN(TestRepositoryList)
#include "tst_repositorylist.moc"
