#pragma once

#include "models/MenuBarIconRenderState.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSize>

#include <optional>

// Draws the tray icon: a git-branch glyph, optionally followed by one or two counts (busy
// runners above dirty repositories), each with a small faded one-letter marker. Stateless.
// Sizes are in device-independent pixels.
namespace MenuBarIconRenderer {

// The tray height assumed when the platform does not tell one: a menu bar's thickness.
inline constexpr qreal defaultStatusBarThickness = 22.0;
inline constexpr int glyphSize = 18;
inline constexpr int countColumnOrigin = 21;

// The green of the bottom dot while keep-awake is active.
QColor awakeColor();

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

// What the tray shows: the picture at 1x and 2x, templates tinted with `foreground`, which is
// also the label colour of a non-template picture.
QIcon icon(const MenuBarIconRenderState &state, const QColor &foreground,
           qreal statusBarThickness = defaultStatusBarThickness);

} // namespace MenuBarIconRenderer
