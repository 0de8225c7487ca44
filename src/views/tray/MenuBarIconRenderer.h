#pragma once

#include "models/MenuBarIconRenderState.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

class QPainter;

// Draws the tray icon. render() is the menu-bar strip: a git-branch glyph, optionally followed
// by one or two counts (busy runners above dirty repositories), each with a small faded
// one-letter marker. A tray slot is square, so icon() draws the glyph filling the slot with the
// counts as corner badges instead. Stateless. Sizes are in device-independent pixels.
namespace MenuBarIconRenderer {

// The tray height assumed when the platform does not tell one: a menu bar's thickness.
inline constexpr qreal defaultStatusBarThickness = 22.0;
inline constexpr int glyphSize = 18;
inline constexpr int countColumnOrigin = 21;

// The green of the bottom dot while keep-awake is active.
QColor awakeColor();
// The amber of the mark shown while some repository cannot be read.
QColor unreadableColor();

// One drawing. A template image is black with alpha only; whoever shows it tints it like any
// other monochrome tray icon. A non-template image (keep-awake active) is shown as drawn, in
// the given label colour with its one green dot.
struct Image
{
    QImage image;
    bool isTemplate = false;
};

// Width and height of the picture: height max(ceil(thickness), 18); width 18 for the glyph
// alone, else the count column's width + 3 + 18.
QSize logicalSize(int gitBadgeCount, std::optional<int> runnerBusyCount,
                  qreal statusBarThickness = defaultStatusBarThickness);

Image render(int gitBadgeCount, std::optional<int> runnerBusyCount, bool awakeActive,
             const QColor &labelColor = Qt::black, qreal devicePixelRatio = 1.0,
             qreal statusBarThickness = defaultStatusBarThickness);
Image render(const MenuBarIconRenderState &state, const QColor &labelColor = Qt::black,
             qreal devicePixelRatio = 1.0, qreal statusBarThickness = defaultStatusBarThickness);

// A copy of a template image with every pixel in `color`, keeping its alpha.
QImage tinted(const QImage &templateImage, const QColor &color);

// The git-branch glyph inside `rect`: its lines `lineWidth` wide, its dots `dotDiameter` across,
// the bottom dot in `bottomDotColor`.
void drawBranchGlyph(QPainter &painter, const QRectF &rect, const QColor &color, const QColor &bottomDotColor,
                     qreal lineWidth, qreal dotDiameter);

// The sizes a tray slot commonly has, for a tray that picks its picture from a list; icon()
// draws any other size as well.
QList<int> slotSizes();

// The square picture a tray slot shows, `size` pixels on each side: the glyph fills the slot in
// `foreground` with a contrasting outline, so that it reads on light and dark panels alike. One
// count sits as a badge in the bottom-right corner, with the glyph a little smaller beside it:
// the dirty count, or the busy runners when nothing is dirty (only above zero; "99+" above 99,
// "9+" where two digits do not fit). Two badges would hide the glyph in a small slot; toolTip()
// names both counts. Keep-awake turns the glyph's bottom dot green. While some repository cannot
// be read, an amber "!" disc sits in the top-right corner, whether counts are shown or not.
QImage renderSlot(const MenuBarIconRenderState &state, int size, const QColor &foreground);

// What the tray shows: the square picture, drawn by renderSlot() at the very size it is asked
// for, never scaled from another size.
QIcon icon(const MenuBarIconRenderState &state, const QColor &foreground);

// The tray's tooltip: the app's name and, one per line, the counts the picture shows ("2
// repositories not clean", "1 repository cannot be read", ...).
QString toolTip(const MenuBarIconRenderState &state);

} // namespace MenuBarIconRenderer
