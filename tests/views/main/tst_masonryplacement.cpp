/*
 * Tests the layout-free arithmetic in MasonryPlacement that MasonryLayout's numbers rest on. A
 * Configuration of column limit, minimum column width and spacing decides how many columns fit a
 * width and how wide each one is. resolvedWidth picks a width when none is given, and measure
 * assigns each view height to the shortest column. Many rows feed zero, negative, infinite, NaN
 * and int64-sized inputs, and each expects a bounded result of at least one column.
 */
#include "common/TestHome.h"
#include "views/main/MasonryPlacement.h"

#include <QtTest>

#include <cmath>
#include <limits>

using MasonryPlacement::Configuration;
using MasonryPlacement::Placement;

namespace {

// Kept as named constants because several data rows use infinite and NaN widths.
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

Configuration standard()
{
    // Field order follows the columnCount call below: column limit 2, minimum column width 760,
    // spacing 8.
    return { 2, 760, 8 };
}

} // namespace

class TestMasonryPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void columnCount_data();
    void columnCount();
    void columnWidth_data();
    void columnWidth();
    void resolvedWidth_data();
    void resolvedWidth();
    void placements_data();
    void placements();
    void measuresEveryViewOnceAtTheColumnWidth();
    void hugeColumnLimitStaysBounded();
};

void TestMasonryPlacement::columnCount_data()
{
    QTest::addColumn<qint64>("maxColumns");
    QTest::addColumn<double>("minimumColumnWidth");
    QTest::addColumn<double>("spacing");
    QTest::addColumn<double>("width");
    QTest::addColumn<qint64>("expected");

    // The rows fit (width + spacing) / (minimumColumnWidth + spacing), truncated and clamped to
    // between 1 and the limit. For example 1536 / 768 = 2, while 1535 / 768 falls just short of 2
    // and gives 1.
    QTest::newRow("two fit exactly") << qint64(2) << 760.0 << 8.0 << 1528.0 << qint64(2);
    QTest::newRow("one pixel short") << qint64(2) << 760.0 << 8.0 << 1527.0 << qint64(1);
    QTest::newRow("capped at max") << qint64(2) << 760.0 << 8.0 << 3000.0 << qint64(2);
    // 3008 / 768 ≈ 3.92 truncates to 3, which is below the limit of 5.
    QTest::newRow("ratio 3.92 truncates") << qint64(5) << 760.0 << 8.0 << 3000.0 << qint64(3);
    QTest::newRow("exactly one") << qint64(2) << 760.0 << 8.0 << 760.0 << qint64(1);
    // Zero, negative and NaN widths never give zero columns; the result is at least 1.
    QTest::newRow("zero width") << qint64(2) << 760.0 << 8.0 << 0.0 << qint64(1);
    QTest::newRow("negative width") << qint64(2) << 760.0 << 8.0 << -500.0 << qint64(1);
    QTest::newRow("max 1") << qint64(1) << 760.0 << 8.0 << 5000.0 << qint64(1);
    // A limit of 0 or below still yields one column.
    QTest::newRow("max 0") << qint64(0) << 760.0 << 8.0 << 5000.0 << qint64(1);
    QTest::newRow("max negative") << qint64(-3) << 760.0 << 8.0 << 5000.0 << qint64(1);
    // An infinite width is capped at the limit, while minus infinity falls back to 1.
    QTest::newRow("infinite width") << qint64(2) << 760.0 << 8.0 << kInf << qint64(2);
    QTest::newRow("minus infinite width") << qint64(2) << 760.0 << 8.0 << -kInf << qint64(1);
    QTest::newRow("NaN width") << qint64(2) << 760.0 << 8.0 << kNaN << qint64(1);
    QTest::newRow("NaN minimum") << qint64(2) << kNaN << 8.0 << 1000.0 << qint64(1);
    // 100 / 0 gives an infinite ratio and so reaches the limit of 3. The next row, 0 / 0, is NaN
    // and gives 1, as does the negative denominator −20 + 8.
    QTest::newRow("zero denominator") << qint64(3) << 0.0 << 0.0 << 100.0 << qint64(3);
    QTest::newRow("zero over zero") << qint64(3) << 0.0 << 0.0 << 0.0 << qint64(1);
    QTest::newRow("negative denominator") << qint64(3) << -20.0 << 8.0 << 100.0 << qint64(1);
    // A ratio of 1e300 is far beyond qint64, and the result must saturate at the limit.
    QTest::newRow("beyond int64") << std::numeric_limits<qint64>::max() << 1.0 << 0.0 << 1e300
                                  << std::numeric_limits<qint64>::max();
}

void TestMasonryPlacement::columnCount()
{
    QFETCH(qint64, maxColumns);
    QFETCH(double, minimumColumnWidth);
    QFETCH(double, spacing);
    QFETCH(double, width);
    QFETCH(qint64, expected);
    QCOMPARE(MasonryPlacement::columnCount({ maxColumns, minimumColumnWidth, spacing }, width), expected);
}

void TestMasonryPlacement::columnWidth_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("expected");

    // The width minus the gaps is shared evenly: (1528 − 8) / 2 = 760. At 3000 the limit of 2
    // applies, so (3000 − 8) / 2 = 1496. At 1527 the single column takes the whole width.
    QTest::newRow("two columns") << 1528.0 << 760.0;
    QTest::newRow("one column") << 1527.0 << 1527.0;
    QTest::newRow("wide") << 3000.0 << 1496.0;
    QTest::newRow("1600") << 1600.0 << 796.0;
    // The column width never drops below 1, even for zero, fractional or NaN widths.
    QTest::newRow("zero") << 0.0 << 1.0;
    QTest::newRow("below one") << 0.5 << 1.0;
    QTest::newRow("NaN") << kNaN << 1.0;
}

void TestMasonryPlacement::columnWidth()
{
    QFETCH(double, width);
    QFETCH(double, expected);
    QCOMPARE(MasonryPlacement::columnWidth(standard(), width), expected);
}

void TestMasonryPlacement::resolvedWidth_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<double>("proposed");
    QTest::addColumn<double>("expected");

    // An absent, infinite or NaN proposal resolves to the minimum column width of 760. A finite
    // proposal, including 0, is returned as it is.
    QTest::newRow("open") << true << 0.0 << 760.0;
    QTest::newRow("given") << false << 1200.0 << 1200.0;
    QTest::newRow("zero") << false << 0.0 << 0.0;
    QTest::newRow("infinite counts as open") << false << kInf << 760.0;
    QTest::newRow("NaN counts as open") << false << kNaN << 760.0;
}

void TestMasonryPlacement::resolvedWidth()
{
    QFETCH(bool, open);
    QFETCH(double, proposed);
    QFETCH(double, expected);
    const double width
        = MasonryPlacement::resolvedWidth(standard(), open ? std::nullopt : std::optional(proposed));
    QCOMPARE(width, expected);
    // An open proposal for the standard configuration is exactly one column of 760.
    if (open) {
        QCOMPARE(MasonryPlacement::columnCount(standard(), width), qint64(1));
        QCOMPARE(MasonryPlacement::columnWidth(standard(), width), 760.0);
    }
}

void TestMasonryPlacement::placements_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<QList<double>>("heights");
    QTest::addColumn<QList<Placement>>("expected");
    QTest::addColumn<double>("totalHeight");

    QTest::newRow("none") << 1600.0 << QList<double>() << QList<Placement>() << 0.0;
    // Placement braces are column, x, y and height, in the order the failure message prints them.
    QTest::newRow("one") << 1600.0 << QList<double> { 40 } << QList<Placement> { { 0, 0, 0, 40 } } << 40.0;
    // a and b fill both columns to 100. On that tie c goes to column 0, at y 100 + 8 = 108, and
    // the total is 108 + 50 = 158.
    QTest::newRow("lower index wins a tie")
        << 1528.0 << QList<double> { 100, 100, 50 }
        << QList<Placement> { { 0, 0, 0, 100 }, { 1, 768, 0, 100 }, { 0, 0, 108, 50 } } << 158.0;
    // Column 0 ends at 50 and column 1 at 100. The third view goes to column 0 at 58, which then
    // ends at 68. That is still below 100, so the fourth view goes there too, at 68 + 8 = 76. The
    // total is max(86, 100) = 100.
    QTest::newRow("shortest column") << 1528.0 << QList<double> { 50, 100, 10, 10 }
                                     << QList<Placement> { { 0, 0, 0, 50 },
                                                           { 1, 768, 0, 100 },
                                                           { 0, 0, 58, 10 },
                                                           { 0, 0, 76, 10 } }
                                     << 100.0;
    QTest::newRow("one column stacks")
        << 1527.0 << QList<double> { 100, 100, 50 }
        << QList<Placement> { { 0, 0, 0, 100 }, { 0, 0, 108, 100 }, { 0, 0, 216, 50 } } << 266.0;
    // The zero-high first view still sends the next view to column 1. The total stays 0, with no
    // trailing gap counted.
    QTest::newRow("zero heights") << 1528.0 << QList<double> { 0, 0 }
                                  << QList<Placement> { { 0, 0, 0, 0 }, { 1, 768, 0, 0 } } << 0.0;
}

void TestMasonryPlacement::placements()
{
    QFETCH(double, width);
    QFETCH(QList<double>, heights);
    QFETCH(QList<Placement>, expected);
    QFETCH(double, totalHeight);

    const MasonryPlacement::Measurement measurement = MasonryPlacement::measure(standard(), width, heights);
    QCOMPARE(measurement.placements.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const Placement &got = measurement.placements.at(i);
        const Placement &want = expected.at(i);
        QVERIFY2(got == want,
                 qPrintable(QStringLiteral("view %1: column %2 x %3 y %4 h %5")
                                .arg(i)
                                .arg(got.column)
                                .arg(got.x)
                                .arg(got.y)
                                .arg(got.height)));
    }
    // The total is the bottom of the tallest column with no gap after its last view; in the "one"
    // row that is 40, not 48.
    QCOMPARE(measurement.totalHeight, totalHeight);
}

void TestMasonryPlacement::measuresEveryViewOnceAtTheColumnWidth()
{
    QList<double> widths;
    // The callback ignores the index and reports a fixed height of 10, so only the widths it is
    // asked at matter.
    const auto record = [&widths](qsizetype, double columnWidth) {
        widths.append(columnWidth);
        return 10.0;
    };
    // A width of 0 gives a column width of 1, and each of the 3 views is measured once.
    MasonryPlacement::measure(standard(), 0, 3, record);
    QCOMPARE(widths, (QList<double> { 1, 1, 1 }));

    widths.clear();
    MasonryPlacement::measure(standard(), 1600, 2, record);
    QCOMPARE(widths, (QList<double> { 796, 796 }));

    // No views: nothing measured, and no negative height even with a negative gap.
    widths.clear();
    // With no views the callback is never called, and a spacing of −5 must not turn the total
    // negative.
    const auto empty = MasonryPlacement::measure({ 2, 760, -5 }, 1600, 0, record);
    QVERIFY(widths.isEmpty());
    QCOMPARE(empty.totalHeight, 0.0);
}

void TestMasonryPlacement::hugeColumnLimitStaysBounded()
{
    // Columns are bounded by the views, not by the limit: no giant allocation, and every view
    // still goes to the first free column.
    const Configuration wide { std::numeric_limits<qint64>::max(), 1, 0 };
    // The column count reported is the full limit, but only 3 placements exist. Each view takes
    // the next empty column at y 0.
    const auto measurement = MasonryPlacement::measure(wide, 1e300, QList<double> { 5, 6, 7 });
    QCOMPARE(measurement.columnCount, std::numeric_limits<qint64>::max());
    QCOMPARE(measurement.placements.size(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        QCOMPARE(measurement.placements.at(i).column, qint64(i));
        QCOMPARE(measurement.placements.at(i).y, 0.0);
        QVERIFY(std::isfinite(measurement.placements.at(i).x));
    }
    QCOMPARE(measurement.totalHeight, 7.0);

    // An infinite column width keeps the first column at the origin.
    const auto infinite = MasonryPlacement::measure({ 2, kInf, 8 }, kInf, QList<double> { 5 });
    QCOMPARE(infinite.placements.at(0).x, 0.0);
    QCOMPARE(infinite.totalHeight, 5.0);
}

QUORVANE_TEST_GUILESS_MAIN(TestMasonryPlacement)
#include "tst_masonryplacement.moc"
