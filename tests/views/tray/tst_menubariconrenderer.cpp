/*
 * Qt Test cases that draw menu-bar and tray pictures through MenuBarIconRenderer and check them
 * pixel by pixel. They cover logical size, glyph placement, the one- and two-line count column,
 * template and keep-awake colouring, tinting, per-size tray slot images, badges and tooltip text.
 * Helpers in the anonymous namespace scan a QImage for pixels whose alpha passes a threshold,
 * giving ink bounds, peak alpha or runs of inked columns. Tests then compare those with expected
 * pixel numbers, usually after scaling logical positions by the device pixel ratio. Each `_data`
 * slot fills the table that its matching test reads with QFETCH, one run per row.
 */
#include "common/TestHome.h"
#include "views/tray/MenuBarIconRenderer.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

#include <optional>

namespace {

// Alpha threshold above which a pixel counts as ink; faint anti-aliased fringes at 40 or less are
// ignored, so a bounding box is not widened by a stray edge pixel.
constexpr int kInk = 40;

using Runs = QList<QPair<int, int>>;

// Bounding box, in pixels, of what is drawn inside `area` (pixels too).
QRect inkBounds(const QImage &image, const QRect &area)
{
    // Starts as a null QRect; OR-ing one-pixel rects grows it to the smallest box holding every
    // inked pixel, and it stays empty when nothing passes the threshold, which callers test with
    // isEmpty.
    QRect bounds;
    // Clipping keeps pixel() inside the image: a column that starts at the image's right edge, as
    // for a glyph-only picture, gives no rows or columns to visit and so an empty box.
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            // Strictly greater, so a pixel at exactly alpha 40 is not ink.
            if (qAlpha(image.pixel(x, y)) > kInk)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// Highest alpha found in the clipped area, or 0 when the area is empty; used to tell text drawn
// solid (near 255) from text drawn faded.
int maxAlpha(const QImage &image, const QRect &area)
{
    int result = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            result = std::max(result, qAlpha(image.pixel(x, y)));
    }
    return result;
}

// Runs of inked columns inside `area`, as [first, last] pairs, left to right.
Runs inkColumnRuns(const QImage &image, const QRect &area)
{
    // Pairs are inclusive pixel columns, in increasing x.
    Runs runs;
    // Each column is tested as a one-pixel-wide strip through inkBounds, which also clips it to
    // the image; for inked columns 84, 85, 86 and 90 the result is {84, 86}, {90, 90}.
    for (int x = area.left(); x <= area.right(); ++x) {
        if (inkBounds(image, QRect(x, area.top(), 1, area.height())).isEmpty())
            continue;
        // A column directly after the last run extends that run; any gap of one or more blank
        // columns starts a new run.
        if (!runs.isEmpty() && runs.last().second == x - 1)
            runs.last().second = x;
        else
            runs.append({ x, x });
    }
    return runs;
}

// Turns the data tables' sentinel into "no runner count": any negative value gives nullopt, while
// 0 passes through as a real count of zero, which the renderer treats differently from an absent
// count.
std::optional<int> runners(int value)
{
    return value < 0 ? std::nullopt : std::optional<int>(value);
}

} // namespace

// Every private slot is run by Qt Test as one case; a slot named `X_data` fills the rows that slot
// `X` runs once each.
class TestMenuBarIconRenderer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Columns: dirty count, runner count (negative means none), bar thickness, device pixel ratio,
    // expected logical height, and whether only the glyph is drawn.
    void sizes_data()
    {
        QTest::addColumn<int>("git");
        QTest::addColumn<int>("runner"); // -1: no runner count
        QTest::addColumn<double>("thickness");
        QTest::addColumn<double>("dpr");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("glyphOnly");

        // Height is the thickness rounded up but never below 18: 16 gives 18, 21.3 gives 22, 24
        // gives 24.
        QTest::newRow("glyph only") << 0 << -1 << 22.0 << 1.0 << 22 << true;
        QTest::newRow("thin bar keeps 18") << 0 << -1 << 16.0 << 1.0 << 18 << true;
        QTest::newRow("fractional bar rounds up") << 0 << -1 << 21.3 << 1.0 << 22 << true;
        QTest::newRow("thick bar") << 3 << -1 << 24.0 << 1.0 << 24 << false;
        // glyphOnly holds only when the runner count is absent and the dirty count is zero or
        // negative; a present runner count of 0 still draws a column.
        QTest::newRow("negative git, no runners") << -4 << -1 << 22.0 << 1.0 << 22 << true;
        QTest::newRow("zero and zero: two lines") << 0 << 0 << 22.0 << 1.0 << 22 << false;
        QTest::newRow("one line") << 3 << -1 << 22.0 << 1.0 << 22 << false;
        QTest::newRow("2x glyph only") << 0 << -1 << 22.0 << 2.0 << 22 << true;
        QTest::newRow("2x two lines") << 12 << 2 << 22.0 << 2.0 << 22 << false;
    }

    void sizes()
    {
        QFETCH(int, git);
        QFETCH(int, runner);
        QFETCH(double, thickness);
        QFETCH(double, dpr);
        QFETCH(int, height);
        QFETCH(bool, glyphOnly);

        // Glyph-only pictures are exactly 18 logical pixels wide; with counts the width must pass
        // 21, which the other tests use as the start of the count column.
        const QSize logical = MenuBarIconRenderer::logicalSize(git, runners(runner), thickness);
        QCOMPARE(logical.height(), height);
        if (glyphOnly)
            QCOMPARE(logical.width(), 18);
        else
            QVERIFY2(logical.width() > 21, qPrintable(QString::number(logical.width())));

        const auto drawn
            = MenuBarIconRenderer::render(git, runners(runner), false, Qt::black, dpr, thickness);
        // The image is in device pixels and carries its ratio, so at 2x an 18x22 logical picture
        // is 36x44 pixels yet reports 18x22 as its device-independent size.
        QCOMPARE(drawn.image.devicePixelRatio(), dpr);
        QCOMPARE(drawn.image.size(), logical * dpr);
        QCOMPARE(drawn.image.deviceIndependentSize(), QSizeF(logical));

        // Nothing right of the glyph without counts; ink in the count column with them.
        const QRect column(int(18 * dpr), 0, drawn.image.width() - int(18 * dpr), drawn.image.height());
        // With no counts the region right of the glyph is zero pixels wide and so has no ink; with
        // counts it must hold some.
        QCOMPARE(inkBounds(drawn.image, column).isEmpty(), glyphOnly);
        // The glyph area, the first 18 logical pixels, is inked in every row of the table.
        QVERIFY(!inkBounds(drawn.image, QRect(0, 0, int(18 * dpr), drawn.image.height())).isEmpty());
    }

    // The count column takes the width of its wider line: a runner line for 2 adds nothing beside
    // 12 dirty, while 120 runners widens it past the width needed for 3 dirty.
    void countColumnIsAsWideAsTheWiderLine()
    {
        using MenuBarIconRenderer::logicalSize;
        QCOMPARE(logicalSize(12, 2).width(), logicalSize(12, std::nullopt).width());
        QVERIFY(logicalSize(12, std::nullopt).width() > logicalSize(3, std::nullopt).width());
        QVERIFY(logicalSize(3, 120).width() > logicalSize(3, std::nullopt).width());
        // Negative counts are drawn as 0.
        QCOMPARE(logicalSize(-5, -3), logicalSize(0, 0));
        QCOMPARE(logicalSize(-5, std::nullopt), logicalSize(0, std::nullopt));
        // 3 + 18 beyond the column, and the column is a whole number of pixels.
        QCOMPARE(logicalSize(1, std::nullopt).width(), logicalSize(7, std::nullopt).width());
    }

    // Expected first and last inked rows at 1x for a glyph-only picture of each bar thickness.
    void glyphTopFollowsTheBarHeight_data()
    {
        QTest::addColumn<double>("thickness");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        // Glyph top Y = round((H - 18) / 2) + 0.5; ink spans Y + 1.8 - 2.2 to Y + 16.2 + 2.2.
        QTest::newRow("18, bottom dot clipped") << 18.0 << 0 << 17;
        // For H 22, Y is round(2) + 0.5 = 2.5; ink runs from 2.1 to 20.9, so rows 2 to 20.
        QTest::newRow("22") << 22.0 << 2 << 20;
        // For H 24, Y is 3.5; ink runs from 3.1 to 21.9, so rows 3 to 21.
        QTest::newRow("24") << 24.0 << 3 << 21;
    }

    // At 1x with no counts, the ink box of the whole image is the glyph's own box.
    void glyphTopFollowsTheBarHeight()
    {
        QFETCH(double, thickness);
        QFETCH(int, top);
        QFETCH(int, bottom);
        const QImage image
            = MenuBarIconRenderer::render(0, std::nullopt, false, Qt::black, 1.0, thickness).image;
        const QRect bounds = inkBounds(image, image.rect());
        QCOMPARE(bounds.top(), top);
        QCOMPARE(bounds.bottom(), bottom);
        // Trunk at x 6.84, branch end dot reaching 14.04 + 2.2.
        QVERIFY(bounds.left() >= 4 && bounds.left() <= 5);
        // The branch end at 14.04 plus 2.2 reaches 16.24, so column 16 is the last one inked.
        QCOMPARE(bounds.right(), 16);
    }

    // One dirty count with no runner count: a solid value followed on the same baseline by a
    // smaller marker drawn faded.
    void oneLineIsCentredWithAFadedSmallerMarker()
    {
        // A ratio of 4 spreads the text over enough pixels that the value and the marker separate
        // into distinct column runs.
        const qreal dpr = 4.0;
        const QImage image = MenuBarIconRenderer::render(3, std::nullopt, false, Qt::black, dpr).image;
        // The count column starts at 21 logical pixels, which is 84 here.
        const QRect column(int(21 * dpr), 0, image.width() - int(21 * dpr), image.height());
        const Runs runs = inkColumnRuns(image, column);
        QVERIFY2(runs.size() >= 2, "value and marker");
        // Left-aligned at the column origin (plus the digit's side bearing).
        QVERIFY(runs.first().first >= int(21 * dpr) && runs.first().first <= int(22 * dpr));

        const QRect value = inkBounds(
            image,
            QRect(runs.first().first, 0, runs.first().second - runs.first().first + 1, image.height()));
        // The marker is the last run; any runs in between are not examined.
        const QRect marker = inkBounds(
            image, QRect(runs.last().first, 0, runs.last().second - runs.last().first + 1, image.height()));
        QVERIFY2(maxAlpha(image, value) >= 250, "value text drawn solid");
        // 0.62 of 255 is 158.1, truncated to 158, plus 3 for anti-aliasing rounding: no marker
        // pixel may exceed alpha 161.
        QVERIFY2(maxAlpha(image, marker) <= int(0.62 * 255) + 3, "marker drawn at 0.62 alpha");
        QVERIFY(marker.height() < value.height());
        // Same baseline.
        QVERIFY(qAbs(marker.bottom() - value.bottom()) <= int(dpr));
        // The text box is centred over the full height; digits sit a little above its middle.
        const qreal centre = (value.top() + value.bottom() + 1) / 2.0 / dpr;
        QVERIFY2(centre > 22 / 2.0 - 3 && centre < 22 / 2.0 + 1, qPrintable(QString::number(centre)));
    }

    // A present runner count puts two lines in the count column, split at half the image height:
    // runners in the top half, dirty count in the bottom half.
    void twoLinesRunnersAboveGit()
    {
        const qreal dpr = 2.0;
        const QImage image = MenuBarIconRenderer::render(12, 2, false, Qt::black, dpr).image;
        // At 2x with a 22-pixel bar this is 22 device pixels; left starts the column at 42.
        const int half = image.height() / 2;
        const int left = int(21 * dpr);
        const QRect top = inkBounds(image, QRect(left, 0, image.width() - left, half));
        const QRect bottom = inkBounds(image, QRect(left, half, image.width() - left, image.height() - half));
        QVERIFY(!top.isEmpty());
        QVERIFY(!bottom.isEmpty());
        QVERIFY(top.bottom() < half);
        QVERIFY(bottom.top() >= half);
        // Both lines start at the same x, within one logical pixel.
        QVERIFY(qAbs(top.left() - bottom.left()) <= int(dpr)); // both left-aligned
        // The runner line must end further left than the dirty line.
        QVERIFY2(top.right() < bottom.right(), "\"2 R\" is narrower than \"12 G\"");
        // Nothing reaches the right edge.
        QVERIFY(bottom.right() < image.width() - 1);

        // Zero and zero still draws both lines.
        const QImage zeros = MenuBarIconRenderer::render(0, 0, false, Qt::black, dpr).image;
        // A runner count of 0, unlike an absent one, keeps both lines, so each half of the column
        // holds ink even when both counts are zero.
        QVERIFY(!inkBounds(zeros, QRect(left, 0, zeros.width() - left, half)).isEmpty());
        QVERIFY(!inkBounds(zeros, QRect(left, half, zeros.width() - left, half)).isEmpty());
    }

    // Without keep-awake the result is flagged as a template and drawn in black only, whatever
    // label colour is passed: white here still yields zero red, green and blue everywhere, so the
    // shape lives in alpha alone.
    void templateImageIsBlackOnly()
    {
        const auto drawn = MenuBarIconRenderer::render(5, 1, false, Qt::white, 2.0);
        QVERIFY(drawn.isTemplate);
        for (int y = 0; y < drawn.image.height(); ++y) {
            for (int x = 0; x < drawn.image.width(); ++x) {
                const QRgb pixel = drawn.image.pixel(x, y);
                QVERIFY(qRed(pixel) == 0 && qGreen(pixel) == 0 && qBlue(pixel) == 0);
            }
        }
    }

    // With keep-awake the picture is not a template: the glyph takes the label colour and only the
    // bottom dot takes awakeColor.
    void keepAwakeDrawsInTheLabelColourWithAGreenDot()
    {
        const qreal dpr = 2.0;
        const auto drawn = MenuBarIconRenderer::render(0, std::nullopt, true, Qt::white, dpr);
        QVERIFY(!drawn.isTemplate);
        // Matches the glyph-top formula above for a 22-pixel bar: round(2) + 0.5.
        const qreal glyphTop = 2.5;
        // Samples the pixel under a logical point; the bottom dot at (6.84, 18.7) lands on pixel
        // (13, 37) at 2x.
        const auto at = [&](qreal x, qreal y) {
            return drawn.image.pixelColor(int(x * dpr), int(y * dpr));
        };
        const QColor green = MenuBarIconRenderer::awakeColor();
        const QColor bottomDot = at(6.84, glyphTop + 16.2);
        QCOMPARE(bottomDot.rgb(), green.rgb());
        QCOMPARE(at(6.84, glyphTop + 1.8).rgb(), QColor(Qt::white).rgb()); // top dot
        QCOMPARE(at(6.84, glyphTop + 8.64).rgb(), QColor(Qt::white).rgb()); // fork
        QCOMPARE(at(14.04, glyphTop + 3.96).rgb(), QColor(Qt::white).rgb()); // branch end

        // Green nowhere but the bottom dot.
        for (int y = 0; y < drawn.image.height(); ++y) {
            for (int x = 0; x < drawn.image.width(); ++x) {
                const QColor pixel = drawn.image.pixelColor(x, y);
                // Only opaque, clearly green pixels are checked; white has green equal to red and
                // is skipped, as are anti-aliased edges below alpha 200.
                if (pixel.alpha() < 200 || pixel.green() <= pixel.red() + 40)
                    continue;
                // Any green pixel must lie within 2.3 logical pixels of the bottom dot's centre:
                // the 2.2 radius plus a margin.
                QVERIFY2(qAbs(x / dpr - 6.84) <= 2.3 && qAbs(y / dpr - (glyphTop + 16.2)) <= 2.3,
                         qPrintable(QStringLiteral("green at %1,%2").arg(x).arg(y)));
            }
        }
        // Without keep-awake the same point is plain black, as in a template picture.
        const auto off = MenuBarIconRenderer::render(0, std::nullopt, false, Qt::white, dpr);
        QCOMPARE(off.image.pixelColor(int(6.84 * dpr), int((glyphTop + 16.2) * dpr)).rgb(),
                 QColor(Qt::black).rgb());
    }

    void renderStateOverloadMatches()
    {
        // The state overload must produce exactly the image the explicit-argument overload gives
        // for the same three values.
        const MenuBarIconRenderState state(4, 2, true);
        QCOMPARE(MenuBarIconRenderer::render(state, Qt::white, 2.0).image,
                 MenuBarIconRenderer::render(4, 2, true, Qt::white, 2.0).image);
    }

    // Equality covers every field; a runner count of 0 is not the same as an absent one.
    void renderStateEquality()
    {
        QCOMPARE(MenuBarIconRenderState(3, std::nullopt, false),
                 MenuBarIconRenderState(3, std::nullopt, false));
        QVERIFY(MenuBarIconRenderState(3, 0, false) != MenuBarIconRenderState(3, std::nullopt, false));
        QVERIFY(MenuBarIconRenderState(3, 1, false) != MenuBarIconRenderState(3, 2, false));
        QVERIFY(MenuBarIconRenderState(3, 1, false) != MenuBarIconRenderState(3, 1, true));
        QVERIFY(MenuBarIconRenderState(3, 1, false) != MenuBarIconRenderState(4, 1, false));
    }

    void tintingKeepsTheShape()
    {
        // Rendered with default arguments, then recoloured.
        const QImage image = MenuBarIconRenderer::render(3, std::nullopt, false).image;
        const QImage red = MenuBarIconRenderer::tinted(image, Qt::red);
        QCOMPARE(red.size(), image.size());
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = red.pixelColor(x, y);
                // Tinting changes colour, never coverage: each pixel keeps its alpha, and fully
                // opaque pixels become exactly red; partly transparent ones are checked for alpha
                // only.
                QCOMPARE(pixel.alpha(), qAlpha(image.pixel(x, y)));
                if (pixel.alpha() == 255)
                    QCOMPARE(pixel.rgb(), QColor(Qt::red).rgb());
            }
        }
    }

    // The icon must hold an image for every slot size, returned at exactly that size at a ratio of
    // 1, drawn in the foreground colour: at least one pure white pixel inside the inked box.
    void iconCarriesEverySlotSize()
    {
        const QIcon icon
            = MenuBarIconRenderer::icon(MenuBarIconRenderState(3, std::nullopt, false), Qt::white);
        for (const int size : MenuBarIconRenderer::slotSizes()) {
            const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
            QCOMPARE(image.size(), QSize(size, size));
            // Drawn in the foreground.
            const QRect bounds = inkBounds(image, image.rect());
            QVERIFY(!bounds.isEmpty());
            bool sawWhite = false;
            for (int y = bounds.top(); y <= bounds.bottom() && !sawWhite; ++y) {
                for (int x = bounds.left(); x <= bounds.right(); ++x) {
                    if (image.pixelColor(x, y) == QColor(Qt::white)) {
                        sawWhite = true;
                        break;
                    }
                }
            }
            QVERIFY(sawWhite);
        }
    }

    // A tray slot of any height gets a picture drawn at that height, not one drawn for another
    // height and scaled: scaling smears the badge's digits and thins the glyph.
    void iconIsDrawnAtTheSizeTheTrayAsks_data()
    {
        // Six sizes times three count pairs gives 18 rows; a busy value of -1 becomes no runner
        // count through runners().
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("git");
        QTest::addColumn<int>("busy");
        for (const int size : { 14, 16, 20, 22, 24, 32 }) {
            for (const auto &[git, busy] : QList<QPair<int, int>> { { 25, 3 }, { 0, 7 }, { 9, -1 } })
                QTest::addRow("%d px, %d dirty, %d busy", size, git, busy) << size << git << busy;
        }
    }

    void iconIsDrawnAtTheSizeTheTrayAsks()
    {
        QFETCH(int, size);
        QFETCH(int, git);
        QFETCH(int, busy);
        const MenuBarIconRenderState state(git, runners(busy), false);
        // The picture drawn directly for this slot size is the reference both ways of getting it
        // from the icon must match pixel for pixel.
        const QImage drawn = MenuBarIconRenderer::renderSlot(state, size, Qt::black);
        const QIcon icon = MenuBarIconRenderer::icon(state, Qt::black);

        // Converted to premultiplied ARGB32, the format the hand-painted slot below also uses,
        // before comparing.
        const QImage asked = icon.pixmap(QSize(size, size), 1.0)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(asked.size(), QSize(size, size));
        QCOMPARE(asked, drawn);

        // Painted into the slot, the way an X tray icon paints itself.
        QImage slot(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory; filling it transparent leaves only what the
        // icon paints.
        slot.fill(Qt::transparent);
        QPainter painter(&slot);
        // Painting into the full slot rect must pick the image made for this size unscaled, or the
        // comparison below fails.
        icon.paint(&painter, slot.rect());
        painter.end();
        QCOMPARE(slot, drawn);
    }

    void slotPictureReadsOnAnyPanel_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QColor>("foreground");
        // Four sizes, each with a white and a black foreground.
        for (const int size : { 16, 22, 24, 32 }) {
            QTest::addRow("%d white", size) << size << QColor(Qt::white);
            QTest::addRow("%d black", size) << size << QColor(Qt::black);
        }
    }

    void slotPictureReadsOnAnyPanel()
    {
        QFETCH(int, size);
        QFETCH(QColor, foreground);
        const QImage image = MenuBarIconRenderer::renderSlot(MenuBarIconRenderState(7, std::nullopt, false),
                                                             size, foreground);
        QCOMPARE(image.size(), QSize(size, size));

        // The glyph fills the slot rather than a corner of it.
        const QRect glyph = inkBounds(image, image.rect());
        // The glyph must cover at least 85% of the slot's height: for 22 pixels, 18.7, so 19 rows
        // or more.
        QVERIFY2(glyph.height() >= size * 0.85, qPrintable(QString::number(glyph.height())));

        // On a light and on a dark panel alike, plenty of pixels stand out from the panel.
        for (const QColor panel : { QColor(0xf2, 0xf2, 0xf2), QColor(0x20, 0x20, 0x20) }) {
            QImage shown(image.size(), QImage::Format_ARGB32_Premultiplied);
            shown.fill(panel);
            QPainter painter(&shown);
            painter.drawImage(0, 0, image);
            painter.end();
            int contrasting = 0;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x)
                    contrasting += std::abs(qGray(shown.pixel(x, y)) - qGray(panel.rgb())) > 110;
            }
            QVERIFY2(contrasting >= size * 2,
                     qPrintable(QStringLiteral("%1 on %2").arg(contrasting).arg(panel.name())));
        }

        // The count is a badge in the bottom-right corner, tall enough for its digit to be read,
        // with light digits on it.
        QRect badge;
        int digitPixels = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Badge pixels are opaque with a strong red and low green and blue; their box must
                // be at least 7 rows tall, reach within two pixels of the right edge, and start no
                // higher than a third of the way down.
                if (pixel.alpha() == 255 && pixel.red() > 150 && pixel.green() < 110 && pixel.blue() < 120)
                    badge |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY(!badge.isEmpty());
        QVERIFY2(badge.height() >= 7, qPrintable(QString::number(badge.height())));
        QVERIFY2(badge.right() >= size - 3, qPrintable(QString::number(badge.right())));
        QVERIFY(badge.top() >= size / 3);
        // Within that box, opaque pixels with grey above 200 are taken as digits; at least 4 are
        // required.
        for (int y = badge.top(); y <= badge.bottom(); ++y) {
            for (int x = badge.left(); x <= badge.right(); ++x)
                digitPixels += qGray(image.pixel(x, y)) > 200 && qAlpha(image.pixel(x, y)) == 255;
        }
        QVERIFY2(digitPixels >= 4, qPrintable(QString::number(digitPixels)));
    }

    void slotPictureShowsOnlyCountsAboveZero()
    {
        // Counts opaque, saturated pixels; a white glyph has zero saturation, so only coloured
        // marks are counted.
        const auto badgeColoured = [](const QImage &image) {
            int count = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    count += pixel.alpha() > 200 && pixel.hsvSaturation() > 100;
                }
            }
            return count;
        };
        // A runner count of 0 adds no badge; 2 busy runners add one, and keep-awake adds colour
        // through the dot alone.
        QCOMPARE(badgeColoured(
                     MenuBarIconRenderer::renderSlot(MenuBarIconRenderState(0, 0, false), 22, Qt::white)),
                 0);
        QVERIFY(
            badgeColoured(MenuBarIconRenderer::renderSlot(MenuBarIconRenderState(0, 2, false), 22, Qt::white))
            > 0);
        QVERIFY(
            badgeColoured(MenuBarIconRenderer::renderSlot(MenuBarIconRenderState(0, 0, true), 22, Qt::white))
            > 0); // the green dot
    }

    // Dirty repositories and busy runners together: whatever the counts, the glyph stays mostly
    // in view, badges never overlap, and each badge's digits fit inside it, large enough to read.
    void slotBadgesLeaveTheGlyphAndStayLegible_data()
    {
        // Every slot size times five count pairs times two foregrounds, less the pairs skipped for
        // small slots.
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("git");
        QTest::addColumn<int>("busy");
        QTest::addColumn<QColor>("foreground");
        for (const int size : MenuBarIconRenderer::slotSizes()) {
            for (const auto &[git, busy] :
                 QList<QPair<int, int>> { { 3, 2 }, { 12, 3 }, { 25, 4 }, { 150, 120 }, { 0, 5 } }) {
                // A 14-pixel slot has room beside the glyph for two digits, not for "9+".
                if (size < 16 && git > 99)
                    continue;
                QTest::addRow("%d px, %d dirty, %d busy, white", size, git, busy)
                    << size << git << busy << QColor(Qt::white);
                QTest::addRow("%d px, %d dirty, %d busy, black", size, git, busy)
                    << size << git << busy << QColor(Qt::black);
            }
        }
    }

    void slotBadgesLeaveTheGlyphAndStayLegible()
    {
        QFETCH(int, size);
        QFETCH(int, git);
        QFETCH(int, busy);
        QFETCH(QColor, foreground);
        // As the tray gets it.
        const auto shownAt = [size, foreground](const MenuBarIconRenderState &state) {
            return MenuBarIconRenderer::icon(state, foreground)
                .pixmap(QSize(size, size), 1.0)
                .toImage()
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        const QImage image = shownAt(MenuBarIconRenderState(git, busy, false));
        const QImage bare = shownAt(MenuBarIconRenderState(0, std::nullopt, false));
        QCOMPARE(image.size(), QSize(size, size));

        // A badge is the box of its fill colour: red for dirty, blue for busy runners.
        QRect red;
        QRect blue;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Only opaque pixels with saturation of 150 or more are classed; hue below 20 or
                // above 340 is red, 200 to 230 is blue, and other colours fall in neither box.
                if (pixel.alpha() < 255 || pixel.hsvSaturation() < 150)
                    continue;
                if (pixel.hsvHue() < 20 || pixel.hsvHue() > 340)
                    red |= QRect(x, y, 1, 1);
                else if (pixel.hsvHue() > 200 && pixel.hsvHue() < 230)
                    blue |= QRect(x, y, 1, 1);
            }
        }
        QList<QRect> badges;
        for (const QRect &badge : { red, blue }) {
            if (!badge.isEmpty())
                badges.append(badge);
        }
        QVERIFY(!badges.isEmpty());
        // With both badges present, the red box grown by one pixel on each side must not touch the
        // blue box, leaving a gap of at least one pixel.
        if (badges.size() == 2)
            QVERIFY2(!red.adjusted(-1, -1, 1, 1).intersects(blue),
                     qPrintable(QStringLiteral("red %1,%2 %3x%4 over blue %5,%6 %7x%8")
                                    .arg(red.x())
                                    .arg(red.y())
                                    .arg(red.width())
                                    .arg(red.height())
                                    .arg(blue.x())
                                    .arg(blue.y())
                                    .arg(blue.width())
                                    .arg(blue.height())));

        // Most of the glyph's ink is still there, outside the badges and their rims.
        const auto glyphInk = [&](const QImage &picture, const QList<QRect> &covered) {
            int count = 0;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    const QColor pixel = picture.pixelColor(x, y);
                    const bool ink = pixel.alpha() > 200 && qAbs(pixel.red() - foreground.red()) < 40
                        && qAbs(pixel.green() - foreground.green()) < 40
                        && qAbs(pixel.blue() - foreground.blue()) < 40;
                    const bool underBadge
                        = std::any_of(covered.cbegin(), covered.cend(), [&](const QRect &badge) {
                              return badge.adjusted(-1, -1, 1, 1).contains(x, y);
                          });
                    count += ink && !underBadge;
                }
            }
            return count;
        };
        const int shown = glyphInk(image, badges);
        const int whole = glyphInk(bare, {});
        // At least 70% of the bare glyph's ink must remain: with 200 bare ink pixels, 140.
        QVERIFY2(shown >= whole * 0.7, qPrintable(QStringLiteral("%1 of %2").arg(shown).arg(whole)));

        // White digits inside each badge, clear of its edges and tall enough to read. (Against
        // black ink only: white ink could not be told from the digits.)
        if (foreground != QColor(Qt::black))
            return;
        for (const QRect &badge : badges) {
            QRect digits;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    // Pure white: the badge's rim, light over the fill, is a little pink.
                    if (pixel.alpha() == 255 && qGray(pixel.rgb()) > 235 && pixel.hsvSaturation() < 25
                        && badge.adjusted(-2, -2, 2, 2).contains(x, y))
                        digits |= QRect(x, y, 1, 1);
                }
            }
            QVERIFY(!digits.isEmpty());
            // The digits must be at least 5 rows tall, strictly inside the badge horizontally and
            // within it vertically.
            QVERIFY2(digits.height() >= 5, qPrintable(QString::number(digits.height())));
            QVERIFY2(digits.left() > badge.left() && digits.right() < badge.right()
                         && digits.top() >= badge.top() && digits.bottom() <= badge.bottom(),
                     qPrintable(QStringLiteral("digits %1..%2 in badge %3..%4")
                                    .arg(digits.left())
                                    .arg(digits.right())
                                    .arg(badge.left())
                                    .arg(badge.right())));
        }
    }

    // Without counts the tooltip is the application name alone; each present count adds one line,
    // with singular or plural wording.
    void toolTipNamesTheCounts()
    {
        QCOMPARE(MenuBarIconRenderer::toolTip(MenuBarIconRenderState(0, std::nullopt, false)),
                 QStringLiteral("Quorvane"));
        QCOMPARE(MenuBarIconRenderer::toolTip(MenuBarIconRenderState(3, 1, true)),
                 QStringLiteral("Quorvane\n3 repositories not clean\n1 runner busy\n"
                                "Keeping the computer awake"));
        // The dirty count holds the unreadable ones, which the tooltip names apart.
        QCOMPARE(MenuBarIconRenderer::toolTip(MenuBarIconRenderState(3, std::nullopt, false, 2)),
                 QStringLiteral("Quorvane\n1 repository not clean\n2 repositories cannot be read"));
        QCOMPARE(MenuBarIconRenderer::toolTip(MenuBarIconRenderState(0, std::nullopt, false, 1)),
                 QStringLiteral("Quorvane\n1 repository cannot be read"));
    }

    // Repositories that cannot be read mark the picture, counts shown or not: never the plain
    // glyph of an all-clean state.
    void unreadableRepositoriesMarkThePicture_data()
    {
        // Each slot size is tried with the dirty count hidden at 0 and shown at 3.
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("gitBadgeCount");
        for (const int size : MenuBarIconRenderer::slotSizes()) {
            QTest::addRow("%d px, counts hidden", size) << size << 0;
            QTest::addRow("%d px, beside the count", size) << size << 3;
        }
    }

    void unreadableRepositoriesMarkThePicture()
    {
        QFETCH(int, size);
        QFETCH(int, gitBadgeCount);
        // Counts opaque, strongly saturated pixels within 8 hue degrees of unreadableColor.
        const auto amber = [](const QImage &image) {
            const QColor mark = MenuBarIconRenderer::unreadableColor();
            int count = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    count += pixel.alpha() > 200 && std::abs(pixel.hsvHue() - mark.hsvHue()) < 8
                        && pixel.hsvSaturation() > 150;
                }
            }
            return count;
        };
        const QImage plain = MenuBarIconRenderer::renderSlot(
            MenuBarIconRenderState(gitBadgeCount, std::nullopt, false), size, Qt::white);
        const QImage marked = MenuBarIconRenderer::renderSlot(
            MenuBarIconRenderState(gitBadgeCount, std::nullopt, false, 1), size, Qt::white);
        // Without unreadable repositories no such pixel appears; with one, at least a twentieth of
        // the slot must show it, 24 pixels for a 22-pixel slot.
        QCOMPARE(amber(plain), 0);
        QVERIFY2(amber(marked) >= size * size / 20, qPrintable(QString::number(amber(marked))));
        // The unreadable count is part of equality, so a change in it alone marks the state as
        // different.
        QVERIFY(MenuBarIconRenderState(0, std::nullopt, false, 1)
                != MenuBarIconRenderState(0, std::nullopt, false));
    }
};

QUORVANE_TEST_MAIN(TestMenuBarIconRenderer)
#include "tst_menubariconrenderer.moc"
