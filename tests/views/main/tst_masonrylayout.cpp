/*
 * Checks MasonryLayout on a real host widget: the layout gets its children through setWidgets,
 * places them in one or two columns, and its heightForWidth must agree with where the widgets end
 * up. Most tests resize and show the host and then call activate() so the geometries are final
 * before they are read. The others rely on the event loop instead, through qWaitForWindowExposed
 * and QTRY_COMPARE. The expected numbers fit a switch to two columns at 1528 = 2 × 760 + 8 pixels
 * and an 8-pixel gap between columns and between stacked widgets.
 */
#include "common/TestHome.h"
#include "views/main/MasonryLayout.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QtTest>

namespace {

// A fixed height keeps the layout from stretching boxes vertically, so the expected y values are
// exact. The minimum width of 1 is what the minimumSize check in marginsSurroundTheColumns sees.
QWidget *fixedBox(int height, QWidget *parent = nullptr)
{
    auto *box = new QWidget(parent);
    box->setFixedHeight(height);
    box->setMinimumWidth(1);
    return box;
}

// Whether any two of the widgets' rectangles overlap.
bool anyOverlap(const QList<QWidget *> &widgets)
{
    // Compares every pair once, so the cost is quadratic; for the 40 boxes used below that is 780
    // checks.
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        for (qsizetype j = i + 1; j < widgets.size(); ++j) {
            if (widgets.at(i)->geometry().intersects(widgets.at(j)->geometry()))
                return true;
        }
    }
    return false;
}

} // namespace

class TestMasonryLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void heightForWidthFollowsColumns_data();
    void heightForWidthFollowsColumns();
    void placesTwoColumnsAt1600();
    void marginsSurroundTheColumns();
    void wrappingTextGetsItsHeightAtTheColumnWidth();
    void manyViewsNeverOverlap();
    void setWidgetsReordersAndDropsWithoutDeleting();
    void hiddenWidgetsTakeNoPlace();
    void childSizeChangeRelaysOut();
    void scrollAreaSizesContentByHeightForWidth();
};

void TestMasonryLayout::heightForWidthFollowsColumns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("expected");
    // At 1600 and at 1528, a and b sit side by side and c goes under a: 100 + 8 + 50 = 158. At
    // 1527 everything stacks: 100 + 8 + 100 + 8 + 50 = 266.
    QTest::newRow("two columns") << 1600 << 158;
    QTest::newRow("exactly two") << 1528 << 158;
    QTest::newRow("one column") << 1527 << 266;
    QTest::newRow("narrow") << 300 << 266;
}

void TestMasonryLayout::heightForWidthFollowsColumns()
{
    QFETCH(int, width);
    QFETCH(int, expected);
    QWidget host;
    auto *layout = new MasonryLayout(&host);
    layout->setWidgets({ fixedBox(100, &host), fixedBox(100, &host), fixedBox(50, &host) });
    QVERIFY(layout->hasHeightForWidth());
    QCOMPARE(layout->heightForWidth(width), expected);
    // Asked again (cached) and after an invalidation: the same.
    QCOMPARE(layout->heightForWidth(width), expected);
    layout->invalidate();
    QCOMPARE(layout->heightForWidth(width), expected);
}

void TestMasonryLayout::placesTwoColumnsAt1600()
{
    QWidget host;
    auto *layout = new MasonryLayout(&host);
    QWidget *a = fixedBox(100, &host);
    QWidget *b = fixedBox(100, &host);
    QWidget *c = fixedBox(50, &host);
    layout->setWidgets({ a, b, c });
    host.resize(1600, 400);
    host.show();
    layout->activate();

    // Each column is (1600 − 8) / 2 = 796 wide, so the second column starts at 796 + 8 = 804. On a
    // tie between equal columns, c goes to the first one, at y 100 + 8.
    QCOMPARE(layout->placedColumnWidth(), 796);
    QCOMPARE(a->geometry(), QRect(0, 0, 796, 100));
    QCOMPARE(b->geometry(), QRect(804, 0, 796, 100));
    QCOMPARE(c->geometry(), QRect(0, 108, 796, 50));

    // Narrower than two minimum columns: one column over the whole width.
    host.resize(1200, 400);
    layout->activate();
    // At 1200, below 1528, there is one column and every widget spans the whole width.
    QCOMPARE(a->geometry(), QRect(0, 0, 1200, 100));
    QCOMPARE(b->geometry(), QRect(0, 108, 1200, 100));
    QCOMPARE(c->geometry(), QRect(0, 216, 1200, 50));
}

void TestMasonryLayout::marginsSurroundTheColumns()
{
    QWidget host;
    auto *layout = new MasonryLayout(&host);
    layout->setContentsMargins(12, 12, 12, 12);
    QWidget *a = fixedBox(100, &host);
    QWidget *b = fixedBox(60, &host);
    layout->setWidgets({ a, b });
    // Two columns side by side, so the height is the taller box, 100, plus the top and bottom
    // margins of 12 each.
    QCOMPARE(layout->heightForWidth(1600), 100 + 24);
    host.resize(1600, 300);
    host.show();
    layout->activate();
    // (1576 - 8) / 2 = 784.
    QCOMPARE(a->geometry(), QRect(12, 12, 784, 100));
    // The second column starts at the left margin 12, plus one column width 784, plus the gap 8.
    QCOMPARE(b->geometry(), QRect(12 + 792, 12, 784, 60));
    // The widest minimum child width, 1, plus the left and right margins.
    QCOMPARE(layout->minimumSize().width(), 1 + 24);
}

void TestMasonryLayout::wrappingTextGetsItsHeightAtTheColumnWidth()
{
    QWidget host;
    auto *layout = new MasonryLayout(&host);
    auto *label = new QLabel(QString(QStringLiteral("word ")).repeated(400), &host);
    label->setWordWrap(true);
    QWidget *box = fixedBox(30, &host);
    layout->setWidgets({ label, box });
    host.resize(1600, 800);
    host.show();
    layout->activate();

    // The label gets the column width and the height its own heightForWidth gives at that width.
    // The box goes to the second column because that column is still empty.
    QCOMPARE(label->width(), 796);
    QCOMPARE(label->height(), label->heightForWidth(796));
    QCOMPARE(box->geometry().topLeft(), QPoint(804, 0));

    // One column: the text wraps less and gets a smaller height.
    const int twoColumnHeight = label->height();
    host.resize(1400, 800);
    layout->activate();
    QCOMPARE(label->width(), 1400);
    QCOMPARE(label->height(), label->heightForWidth(1400));
    QVERIFY(label->height() < twoColumnHeight);
    // In a single column the box sits under the label, separated by the 8-pixel gap.
    QCOMPARE(box->geometry().top(), label->height() + 8);
}

void TestMasonryLayout::manyViewsNeverOverlap()
{
    QWidget host;
    auto *layout = new MasonryLayout(&host);
    QList<QWidget *> boxes;
    for (int i = 0; i < 40; ++i)
        boxes.append(fixedBox(20 + (i * 37) % 160, &host));
    layout->setWidgets(boxes);
    host.resize(1700, 4000);
    host.show();
    layout->activate();

    QVERIFY(!anyOverlap(boxes));
    int bottom = 0;
    for (QWidget *box : std::as_const(boxes)) {
        // At 1700 each column is (1700 − 8) / 2 = 846 wide, so only the x values 0 and 846 + 8 =
        // 854 are possible.
        QVERIFY(box->x() == 0 || box->x() == 854);
        bottom = std::max(bottom, box->geometry().bottom() + 1);
    }
    // geometry().bottom() is inclusive, so +1 turns it into the edge that heightForWidth has to
    // match.
    QCOMPARE(layout->heightForWidth(1700), bottom);
}

void TestMasonryLayout::setWidgetsReordersAndDropsWithoutDeleting()
{
    QWidget host;
    auto *layout = new MasonryLayout(&host);
    QWidget *a = fixedBox(100, &host);
    QPointer<QWidget> b = fixedBox(40, &host);
    QWidget *c = fixedBox(50, &host);
    layout->setWidgets({ a, b, c });
    host.resize(1600, 400);
    host.show();

    layout->setWidgets({ c, a });
    layout->activate();
    QCOMPARE(layout->widgets(), (QList<QWidget *> { c, a }));
    QCOMPARE(layout->count(), 2);
    QCOMPARE(layout->indexOf(b), -1);
    // The QPointer is still set: dropping b from the layout did not delete it.
    QVERIFY(b);
    QCOMPARE(c->geometry().topLeft(), QPoint(0, 0));
    // Placement follows the new list order: c takes the first column and a the second.
    QCOMPARE(a->geometry().topLeft(), QPoint(804, 0));

    // A widget new to the layout is adopted by the layout's widget.
    QWidget *adopted = fixedBox(10);
    layout->setWidgets({ a, adopted });
    QCOMPARE(adopted->parentWidget(), &host);
    QCOMPARE(layout->widgets(), (QList<QWidget *> { a, adopted }));
}

void TestMasonryLayout::hiddenWidgetsTakeNoPlace()
{
    QWidget host;
    auto *layout = new MasonryLayout(&host);
    QWidget *a = fixedBox(100, &host);
    QWidget *b = fixedBox(100, &host);
    QWidget *c = fixedBox(50, &host);
    layout->setWidgets({ a, b, c });
    host.resize(1600, 400);
    host.show();
    b->hide();
    layout->activate();
    // The hidden b takes no column, so c moves up into the empty second column.
    QCOMPARE(c->geometry().topLeft(), QPoint(804, 0));
    // a is 100 high and c 50, each in its own column, so the tallest column gives 100.
    QCOMPARE(layout->heightForWidth(1600), 100);
}

void TestMasonryLayout::childSizeChangeRelaysOut()
{
    QWidget host;
    auto *layout = new MasonryLayout(&host);
    QWidget *a = fixedBox(100, &host);
    QWidget *b = fixedBox(100, &host);
    QWidget *c = fixedBox(50, &host);
    layout->setWidgets({ a, b, c });
    host.resize(1600, 600);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // No activate() call here; the layout has run by the time the window is exposed.
    QCOMPARE(c->geometry().topLeft(), QPoint(0, 108));

    // The first card grows: the third now fits under the second, which is shorter.
    a->setFixedHeight(300);
    // QTRY_COMPARE keeps processing events until this holds, so the child's new fixed height must
    // trigger a relayout by itself. Column 0 now ends at 300 and column 1 at 100, so c goes under
    // b at 100 + 8.
    QTRY_COMPARE(c->geometry().topLeft(), QPoint(804, 108));
    // The taller column decides: max(300, 100 + 8 + 50) = 300.
    QCOMPARE(layout->heightForWidth(1600), 300);
}

void TestMasonryLayout::scrollAreaSizesContentByHeightForWidth()
{
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *content = new QWidget;
    auto *layout = new MasonryLayout(content);
    QList<QWidget *> boxes;
    for (int i = 0; i < 10; ++i)
        boxes.append(fixedBox(200, content));
    layout->setWidgets(boxes);
    scroll.setWidget(content);
    scroll.resize(1700, 500);
    scroll.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scroll));

    const int viewportWidth = scroll.viewport()->width();
    // The vertical scroll bar is always shown and takes width from the viewport. The viewport must
    // still be at least 1528 wide so the two-column arithmetic below applies.
    QVERIFY(viewportWidth >= 1528);
    // With widgetResizable set, the content height is expected to follow the layout's
    // heightForWidth at the viewport width; QTRY_COMPARE waits for that resize.
    QTRY_COMPARE(content->height(), layout->heightForWidth(viewportWidth));
    // Five rows of two 200-high cards with 8 between the rows.
    QCOMPARE(content->height(), 5 * 200 + 4 * 8);
}

QUORVANE_TEST_MAIN(TestMasonryLayout)
#include "tst_masonrylayout.moc"
