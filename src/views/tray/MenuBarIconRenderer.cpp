#include "views/tray/MenuBarIconRenderer.h"

#include "views/tray/MenuBarIconEngine.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace MenuBarIconRenderer {

namespace {

constexpr qreal kGap = 3.0;
constexpr qreal kValueFontSize = 9.0;
constexpr qreal kMarkerFontSize = 6.3;
constexpr qreal kMarkerAlpha = 0.62;
constexpr qreal kLineWidth = 1.7;
constexpr qreal kDotDiameter = 4.4;

// Fonts are sized in points and drawn on 72-dpi images, so one point is one device-independent
// pixel whatever the device pixel ratio.
constexpr int kDotsPerMeterAt72Dpi = 2835;

struct CountLine
{
    QString valueText;
    QString marker;
};

QFont makeFont(qreal pointSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    // Unhinted, so the column is equally wide at every scale.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

const QFont &valueFont()
{
    static const QFont font = makeFont(kValueFontSize);
    return font;
}

const QFont &markerFont()
{
    static const QFont font = makeFont(kMarkerFontSize);
    return font;
}

// The device whose resolution text is measured against (72 dpi, like the images).
const QPaintDevice *measureDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(kDotsPerMeterAt72Dpi);
        image.setDotsPerMeterY(kDotsPerMeterAt72Dpi);
        return image;
    }();
    return &device;
}

QList<CountLine> buildCountLines(int gitBadgeCount, std::optional<int> runnerBusyCount)
{
    const QString gitText = QString::number(std::max(gitBadgeCount, 0));
    if (runnerBusyCount)
        return { { QString::number(std::max(*runnerBusyCount, 0)), QStringLiteral("R") },
                 { gitText, QStringLiteral("G") } };
    if (gitBadgeCount < 1)
        return {};
    return { { gitText, QStringLiteral("G") } };
}

qreal markerOffset(const QString &valueText)
{
    return QFontMetricsF(valueFont(), measureDevice()).horizontalAdvance(valueText)
        + QFontMetricsF(markerFont(), measureDevice()).horizontalAdvance(QLatin1Char(' '));
}

qreal lineWidth(const CountLine &line)
{
    return markerOffset(line.valueText)
        + QFontMetricsF(markerFont(), measureDevice()).horizontalAdvance(line.marker);
}

int countColumnWidth(const QList<CountLine> &lines)
{
    qreal width = 0;
    for (const CountLine &line : lines)
        width = std::max(width, std::ceil(lineWidth(line)));
    return int(width);
}

int imageHeight(qreal statusBarThickness)
{
    return std::max(int(std::ceil(statusBarThickness)), glyphSize);
}

QColor drawingColor(bool awakeActive, const QColor &labelColor)
{
    return awakeActive ? labelColor : QColor(Qt::black);
}

void drawBranch(QPainter &painter, const QRectF &rect, bool awakeActive, const QColor &labelColor)
{
    const QColor color = drawingColor(awakeActive, labelColor);
    drawBranchGlyph(painter, rect, color, awakeActive ? awakeColor() : color, kLineWidth, kDotDiameter);
}

// The square picture. With a badge in the bottom-right corner the glyph gets a little smaller
// and moves left, so that the badge covers little of it; the badge is at most kBadgeWidthRatio
// of the slot wide.
constexpr qreal kSlotMarginRatio = 0.04;
constexpr qreal kSlotLineRatio = 0.11;
constexpr qreal kSlotDotRatio = 0.22;
constexpr qreal kBadgeHeightRatio = 0.42;
// Digits drawn smaller than this many pixels stop being readable; in a larger slot a shorter
// stand-in ("9+") in a larger font reads better than the exact count in the smallest one.
constexpr int kMinBadgeFontPixels = 7;
constexpr qreal kMinBadgeFontRatio = 0.33;
constexpr qreal kMinBadgeHeight = 10.0;
constexpr qreal kGlyphShrinkRatio = 0.3; // of the badge's height
constexpr qreal kGlyphShiftRatio = 0.1;
// Where drawBranchGlyph() puts the trunk, as a share of its width.
constexpr qreal kGlyphTrunkRatio = 0.38;
constexpr qreal kBadgeWidthRatio = 0.75;
constexpr qreal kSmallBadgeWidthRatio = 0.86;

QColor outlineColor(const QColor &foreground)
{
    // Dark ink gets a light rim and light ink a dark one, so one picture reads on any panel.
    QColor rim = foreground.lightnessF() > 0.5 ? QColor(0, 0, 0) : QColor(255, 255, 255);
    rim.setAlphaF(0.8);
    return rim;
}

QFont badgeFont(int pixelSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    font.setBold(true);
    // A condensed face where the system has one: more digits fit a small slot.
    font.setStretch(QFont::SemiCondensed);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

struct SlotBadge
{
    QRectF rect;
    QString text;
    QFont font;
    QColor fill;
};

qreal slotBadgeHeight(int size)
{
    return std::max(kMinBadgeHeight, std::round(size * kBadgeHeightRatio));
}

qreal slotRimWidth(int size)
{
    return std::max(1.0, size / 16.0);
}

// Where the glyph goes: the whole slot but its margin, or, beside a badge starting at
// `badgeLeft`, a smaller square moved left. Where the badge is wide for the slot, the glyph
// moves further left, up to the slot's edge, so that the badge leaves its trunk alone.
QRectF slotGlyphRect(int size, std::optional<qreal> badgeLeft)
{
    const qreal margin = std::round(size * kSlotMarginRatio);
    if (!badgeLeft)
        return QRectF(margin, margin, size - 2 * margin, size - 2 * margin);
    // Below 16 pixels a smaller glyph would no longer read; it only moves aside.
    const qreal shrink = size < 16 ? 0.0 : std::round(slotBadgeHeight(size) * kGlyphShrinkRatio);
    const qreal side = size - 2 * margin - shrink;
    qreal left = margin - std::round(size * kGlyphShiftRatio);
    const qreal trunk = kGlyphTrunkRatio * side;
    const qreal rim = slotRimWidth(size);
    const qreal trunkReach = trunk + size * kSlotLineRatio / 2 + rim;
    if (left + trunkReach > *badgeLeft) {
        const qreal leftmost = std::ceil(rim + size * kSlotDotRatio / 2 - trunk);
        left = std::max(leftmost, std::floor(*badgeLeft - trunkReach));
    }
    return QRectF(left, margin, side, side);
}

// The one badge of the square picture, if any. A tray slot has room for one legible badge
// beside a recognisable glyph, not two: the dirty count has it, else the busy runners; the
// tooltip names both counts.
std::optional<SlotBadge> slotBadge(const MenuBarIconRenderState &state, int size)
{
    int count = state.gitBadgeCount();
    QColor fill(0xd7, 0x3a, 0x49);
    if (count <= 0) {
        count = state.runnerBusyCount().value_or(0);
        fill = QColor(0x1f, 0x6f, 0xeb);
    }
    if (count <= 0)
        return std::nullopt;

    const qreal height = slotBadgeHeight(size);
    // A slot below 16 pixels has room for two digits only with the padding at its least.
    const qreal padding = size < 16 ? 1.5 : std::max(1.5, height * 0.2);
    const qreal maxWidth
        = std::max(height, std::floor(size * (size < 16 ? kSmallBadgeWidthRatio : kBadgeWidthRatio)));
    // The exact count, or a shorter stand-in where it does not fit.
    QStringList texts { count > 99 ? QStringLiteral("99+") : QString::number(count) };
    if (count > 9)
        texts.append(QStringLiteral("9+"));
    SlotBadge badge;
    for (const QString &text : texts) {
        const int smallest = std::max(kMinBadgeFontPixels, int(std::round(size * kMinBadgeFontRatio)));
        for (int pixels = int(std::round(height * 0.9)); pixels >= smallest; --pixels) {
            const QFont font = badgeFont(pixels);
            const qreal width
                = std::max(height, std::ceil(QFontMetricsF(font).horizontalAdvance(text) + 2 * padding));
            badge = { QRectF(size - width, size - height, width, height), text, font, fill };
            if (width <= maxWidth)
                return badge;
        }
    }
    // Not reached for the sizes of slotSizes(): the smallest stand-in, however wide.
    return badge;
}

void drawBadge(QPainter &painter, const SlotBadge &badge, int size, const QColor &rim)
{
    const qreal radius = badge.rect.height() / 2;
    painter.save();
    painter.setPen(QPen(rim, std::max(1.0, size / 22.0)));
    painter.setBrush(badge.fill);
    painter.drawRoundedRect(badge.rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.setFont(badge.font);
    painter.setPen(Qt::white);
    painter.drawText(badge.rect, Qt::AlignCenter, badge.text);
    painter.restore();
}

// The mark of repositories that cannot be read: an amber disc with "!" in the top-right
// corner, clear of the count badge below it.
void drawUnreadableMark(QPainter &painter, int size, const QColor &rim)
{
    const qreal diameter = std::max(8.0, std::round(size * 0.46));
    const QRectF disc(size - diameter, 0, diameter, diameter);
    painter.save();
    painter.setPen(QPen(rim, std::max(1.0, size / 22.0)));
    painter.setBrush(unreadableColor());
    painter.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setFont(badgeFont(std::max(kMinBadgeFontPixels - 1, int(std::round(diameter * 0.8)))));
    painter.setPen(Qt::white);
    painter.drawText(disc, Qt::AlignCenter, QStringLiteral("!"));
    painter.restore();
}

void drawCountLine(QPainter &painter, const CountLine &line, const QRectF &rect, bool awakeActive,
                   const QColor &labelColor)
{
    const QColor color = drawingColor(awakeActive, labelColor);
    QColor markerColor = color;
    markerColor.setAlphaF(markerColor.alphaF() * kMarkerAlpha);

    const QFontMetricsF valueMetrics(valueFont(), measureDevice());
    const QFontMetricsF markerMetrics(markerFont(), measureDevice());
    const qreal ascent = std::max(valueMetrics.ascent(), markerMetrics.ascent());
    const qreal height = std::max(valueMetrics.height() + valueMetrics.leading(),
                                  markerMetrics.height() + markerMetrics.leading());
    const qreal top = rect.top() + std::round((rect.height() - height) * 0.5);
    const qreal baseline = top + ascent;

    painter.save();
    painter.setClipRect(QRectF(rect.left(), top, rect.width(), std::ceil(height)));
    painter.setFont(valueFont());
    painter.setPen(color);
    painter.drawText(QPointF(rect.left(), baseline), line.valueText);
    painter.setFont(markerFont());
    painter.setPen(markerColor);
    painter.drawText(QPointF(rect.left() + markerOffset(line.valueText), baseline), line.marker);
    painter.restore();
}

} // namespace

QColor awakeColor()
{
    return QColor(0x34, 0xc7, 0x59);
}

QColor unreadableColor()
{
    return QColor(0xe0, 0x7a, 0x00);
}

QSize logicalSize(int gitBadgeCount, std::optional<int> runnerBusyCount, qreal statusBarThickness)
{
    const QList<CountLine> lines = buildCountLines(gitBadgeCount, runnerBusyCount);
    const int width = lines.isEmpty() ? glyphSize : countColumnWidth(lines) + int(kGap) + glyphSize;
    return QSize(width, imageHeight(statusBarThickness));
}

Image render(int gitBadgeCount, std::optional<int> runnerBusyCount, bool awakeActive,
             const QColor &labelColor, qreal devicePixelRatio, qreal statusBarThickness)
{
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const int height = imageHeight(statusBarThickness);
    const qreal glyphTop = std::round((height - glyphSize) * 0.5) + 0.5;
    const QList<CountLine> lines = buildCountLines(gitBadgeCount, runnerBusyCount);
    const int column = countColumnWidth(lines);
    const int width = lines.isEmpty() ? glyphSize : column + int(kGap) + glyphSize;

    QImage image(int(std::ceil(width * dpr)), int(std::ceil(height * dpr)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.setDotsPerMeterX(kDotsPerMeterAt72Dpi);
    image.setDotsPerMeterY(kDotsPerMeterAt72Dpi);
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawBranch(painter, QRectF(0, glyphTop, glyphSize, glyphSize), awakeActive, labelColor);
    // The count rectangles are 2 wider than the column; left-aligned text never reaches the edge.
    if (lines.size() == 1) {
        drawCountLine(painter, lines.at(0), QRectF(countColumnOrigin, 0, column + 2, height), awakeActive,
                      labelColor);
    } else if (lines.size() == 2) {
        const qreal half = height / 2.0;
        drawCountLine(painter, lines.at(0), QRectF(countColumnOrigin, 0, column + 2, half), awakeActive,
                      labelColor);
        drawCountLine(painter, lines.at(1), QRectF(countColumnOrigin, half, column + 2, half), awakeActive,
                      labelColor);
    }
    painter.end();
    return { image, !awakeActive };
}

Image render(const MenuBarIconRenderState &state, const QColor &labelColor, qreal devicePixelRatio,
             qreal statusBarThickness)
{
    return render(state.gitBadgeCount(), state.runnerBusyCount(), state.awakeActive(), labelColor,
                  devicePixelRatio, statusBarThickness);
}

QImage tinted(const QImage &templateImage, const QColor &color)
{
    QImage result = templateImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), result.deviceIndependentSize()), color);
    painter.end();
    return result;
}

void drawBranchGlyph(QPainter &painter, const QRectF &rect, const QColor &color, const QColor &bottomDotColor,
                     qreal lineWidth, qreal dotDiameter)
{
    painter.save();
    painter.translate(rect.topLeft());
    const qreal w = rect.width();
    const qreal h = rect.height();
    const qreal dotHalf = dotDiameter / 2.0;
    const qreal trunkX = kGlyphTrunkRatio * w;
    const qreal forkY = 0.48 * h;

    QPen pen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(trunkX, 0.1 * h + dotHalf), QPointF(trunkX, 0.9 * h - dotHalf));

    QPainterPath branch(QPointF(trunkX, forkY));
    branch.cubicTo(QPointF(trunkX + 0.12 * w, forkY), QPointF(0.78 * w, forkY - 0.05 * w),
                   QPointF(0.78 * w, 0.22 * h + dotHalf));
    painter.drawPath(branch);

    painter.setPen(Qt::NoPen);
    const auto dot = [&](QPointF centre, const QColor &fill) {
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(centre.x() - dotHalf, centre.y() - dotHalf, dotDiameter, dotDiameter));
    };
    dot(QPointF(trunkX, 0.1 * h), color);
    dot(QPointF(trunkX, 0.9 * h), bottomDotColor);
    dot(QPointF(trunkX, forkY), color);
    dot(QPointF(0.78 * w, 0.22 * h), color);
    painter.restore();
}

QList<int> slotSizes()
{
    return { 14, 16, 20, 22, 24, 32, 48, 64 };
}

QImage renderSlot(const MenuBarIconRenderState &state, int size, const QColor &foreground)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const std::optional<SlotBadge> badge = slotBadge(state, size);
    const QRectF glyph = slotGlyphRect(size, badge ? std::optional<qreal>(badge->rect.left()) : std::nullopt);
    const qreal line = size * kSlotLineRatio;
    const qreal dot = size * kSlotDotRatio;
    const qreal rimWidth = slotRimWidth(size);
    const QColor rim = outlineColor(foreground);
    const QColor bottomDot = state.awakeActive() ? awakeColor() : foreground;
    // The rim first: the same glyph, wider, beneath.
    drawBranchGlyph(painter, glyph, rim, rim, line + 2 * rimWidth, dot + 2 * rimWidth);
    drawBranchGlyph(painter, glyph, foreground, bottomDot, line, dot);
    if (badge)
        drawBadge(painter, *badge, size, rim);
    if (state.unreadableCount() > 0)
        drawUnreadableMark(painter, size, rim);
    painter.end();
    return image;
}

QIcon icon(const MenuBarIconRenderState &state, const QColor &foreground)
{
    return QIcon(new MenuBarIconEngine(state, foreground));
}

QString toolTip(const MenuBarIconRenderState &state)
{
    QStringList lines { QStringLiteral("Quorvane") };
    // The count includes the unreadable ones, which have a line of their own.
    const int dirty = state.gitBadgeCount() - state.unreadableCount();
    if (dirty > 0)
        lines.append(dirty == 1 ? QStringLiteral("1 repository not clean")
                                : QStringLiteral("%1 repositories not clean").arg(dirty));
    if (const int unreadable = state.unreadableCount(); unreadable > 0)
        lines.append(unreadable == 1 ? QStringLiteral("1 repository cannot be read")
                                     : QStringLiteral("%1 repositories cannot be read").arg(unreadable));
    if (const std::optional<int> busy = state.runnerBusyCount(); busy && *busy > 0)
        lines.append(*busy == 1 ? QStringLiteral("1 runner busy")
                                : QStringLiteral("%1 runners busy").arg(*busy));
    if (state.awakeActive())
        lines.append(QStringLiteral("Keeping the computer awake"));
    return lines.join(QLatin1Char('\n'));
}

} // namespace MenuBarIconRenderer
