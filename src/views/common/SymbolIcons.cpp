/*
 * Turns symbol names into icons by looking each name up in a table of small vector drawing
 * routines, each of which paints one symbol into a unit square. icon() finds the row by exact
 * name, settles the tint (falling back to the palette's window text colour) and wraps the row's
 * drawer in an icon engine. At every paint the engine scales the unit square to the requested
 * rectangle, so one routine serves every size and device pixel ratio. A row with a theme name is
 * handed to the system theme with the drawn icon as fallback. knownNames() and isKnown() read the
 * same table, which is built once on first use.
 */
#include "views/common/SymbolIcons.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include <cmath>
#include <functional>

namespace SymbolIcons {

namespace {

// Draws one symbol into the unit square [0, 1] x [0, 1]; `tint` is the body colour.
using Drawer = std::function<void(QPainter &painter, const QColor &tint)>;

// One table row. find() matches the name exactly, and the drawer is only ever called with a
// painter already mapped so that 0..1 covers the icon's square.
struct Symbol
{
    // Lookup key, compared case-sensitively. If two rows shared a name, find() would return the
    // earlier one and knownNames() would list it twice.
    const char *name;
    // Freedesktop icon name used when the theme has it; empty for symbols drawn here always
    // (those that carry a status colour).
    const char *themeName;
    // Capture-less lambda in every row. Coordinates and pen widths are in unit-square units, so a
    // 0.1 pen is 3.2 px on a 32 px icon.
    Drawer draw;
};

constexpr qreal kStroke = 0.1;

// Round caps and joins give line ends and polyline corners the same rounded look at every scale.
QPen glyphPen(const QColor &color, qreal width = kStroke)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The 0.04 inset on each side (0.04 + 0.92 = 0.96) keeps the antialiased edge inside the square.
// It leaves the pen off and the brush set to the tint, so every caller sets its own pen before
// drawing the white glyph on top.
void filledCircle(QPainter &painter, const QColor &tint)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(QRectF(0.04, 0.04, 0.92, 0.92));
}

// White bar plus dot for drawing over a tinted shape. The caller picks top, bottom and dotY so the
// mark fits that shape's interior; the dot radius is fixed at 0.055.
void exclamation(QPainter &painter, qreal top, qreal bottom, qreal dotY)
{
    painter.setPen(glyphPen(Qt::white));
    painter.drawLine(QPointF(0.5, top), QPointF(0.5, bottom));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(0.5, dotY), 0.055, 0.055);
}

// The down arrow mirrors the up arrow about y = 0.5 (tip 0.27 ↔ 0.73, wing 0.45 ↔ 0.55). The wings
// sit 0.18 behind the tip and 0.19 either side of the shaft.
void verticalArrow(QPainter &painter, bool up)
{
    const qreal tip = up ? 0.27 : 0.73;
    const qreal tail = up ? 0.74 : 0.26;
    const qreal wing = up ? 0.45 : 0.55;
    painter.setPen(glyphPen(Qt::white));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(0.5, tail), QPointF(0.5, tip));
    painter.drawPolyline(QPolygonF({ QPointF(0.31, wing), QPointF(0.5, tip), QPointF(0.69, wing) }));
}

// Sets no pen or brush, unlike verticalArrow, so the caller must set them first. For right = true
// the shaft runs from x 0.3 to the tip at 0.74, and the wings sit at x 0.62, 0.11 above and below
// y.
void horizontalArrow(QPainter &painter, qreal y, bool right)
{
    const qreal tip = right ? 0.74 : 0.26;
    const qreal tail = right ? 0.3 : 0.7;
    const qreal wing = right ? 0.62 : 0.38;
    painter.drawLine(QPointF(tail, y), QPointF(tip, y));
    painter.drawPolyline(QPolygonF({ QPointF(wing, y - 0.11), QPointF(tip, y), QPointF(wing, y + 0.11) }));
}

// Function-local static, so the table is built once, on the first call from any entry point. Row
// order fixes the order of knownNames().
const QList<Symbol> &symbols()
{
    static const QList<Symbol> table = {
        { "checkmark.circle.fill", "",
          [](QPainter &p, const QColor &tint) {
              // The circle is drawn first so the white tick (width 0.11) lands on top of the
              // tinted body.
              filledCircle(p, tint);
              p.setPen(glyphPen(Qt::white, 0.11));
              p.setBrush(Qt::NoBrush);
              p.drawPolyline(QPolygonF({ QPointF(0.29, 0.52), QPointF(0.44, 0.67), QPointF(0.72, 0.36) }));
          } },
        { "exclamationmark.triangle.fill", "",
          [](QPainter &p, const QColor &tint) {
              // The tinted pen (0.08, round join) strokes the same path that is filled. That
              // rounds the corners and pushes the outline 0.04 outward, so the apex at 0.07 still
              // stays inside the square.
              QPainterPath triangle;
              triangle.moveTo(0.5, 0.07);
              triangle.lineTo(0.96, 0.89);
              triangle.lineTo(0.04, 0.89);
              triangle.closeSubpath();
              p.setPen(QPen(tint, 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
              p.setBrush(tint);
              p.drawPath(triangle);
              // The bar (0.36–0.6) and the dot at 0.75 sit low, in the wide part of the triangle,
              // where there is room for them.
              exclamation(p, 0.36, 0.6, 0.75);
          } },
        { "exclamationmark.octagon.fill", "",
          [](QPainter &p, const QColor &tint) {
              QPolygonF octagon;
              for (int i = 0; i < 8; ++i) {
                  // The 22.5° offset puts flat edges at the top, bottom and sides. For i = 0, cos
                  // 22.5° ≈ 0.924 and sin ≈ 0.383, giving the vertex (0.934, 0.680).
                  const qreal angle = (22.5 + 45.0 * i) * M_PI / 180.0;
                  octagon.append(QPointF(0.5 + 0.47 * std::cos(angle), 0.5 + 0.47 * std::sin(angle)));
              }
              p.setPen(Qt::NoPen);
              p.setBrush(tint);
              p.drawPolygon(octagon);
              // Bar 0.25–0.55 and dot at 0.72: the octagon's interior is taller than the
              // triangle's, so the mark sits higher.
              exclamation(p, 0.25, 0.55, 0.72);
          } },
        { "pencil.circle.fill", "",
          [](QPainter &p, const QColor &tint) {
              filledCircle(p, tint);
              // A flat cap lets the shaft end meet the filled triangular tip drawn below, instead
              // of a rounded cap poking past it.
              p.setPen(QPen(Qt::white, 0.12, Qt::SolidLine, Qt::FlatCap));
              p.drawLine(QPointF(0.4, 0.6), QPointF(0.68, 0.32));
              p.setPen(Qt::NoPen);
              p.setBrush(Qt::white);
              // The pencil point sits at the lower-left end of the shaft, at (0.3, 0.7).
              p.drawPolygon(QPolygonF({ QPointF(0.3, 0.7), QPointF(0.34, 0.56), QPointF(0.44, 0.66) }));
          } },
        { "arrow.up.circle.fill", "",
          [](QPainter &p, const QColor &tint) {
              filledCircle(p, tint);
              verticalArrow(p, true);
          } },
        { "arrow.down.circle.fill", "",
          [](QPainter &p, const QColor &tint) {
              filledCircle(p, tint);
              verticalArrow(p, false);
          } },
        { "arrow.left.arrow.right.circle.fill", "",
          [](QPainter &p, const QColor &tint) {
              filledCircle(p, tint);
              // The pen and brush are set here because horizontalArrow uses whatever the painter
              // already holds.
              p.setPen(glyphPen(Qt::white, 0.08));
              p.setBrush(Qt::NoBrush);
              // A right-pointing arrow on the upper line and a left-pointing one on the lower
              // line.
              horizontalArrow(p, 0.38, true);
              horizontalArrow(p, 0.62, false);
          } },
        { "arrow.clockwise", "view-refresh",
          [](QPainter &p, const QColor &tint) {
              // The only row with a theme name. When the theme has view-refresh, icon() returns
              // that icon, and this drawing is used only as its fallback.
              p.setPen(glyphPen(tint));
              p.setBrush(Qt::NoBrush);
              const QRectF ring(0.16, 0.16, 0.68, 0.68);
              // Arc angles are in 1/16 degree, starting at 3 o'clock, with negative sweeps running
              // clockwise. The arc starts at 80° and sweeps 300° to 140°, leaving a 60° gap across
              // the top for the arrowhead.
              p.drawArc(ring, 80 * 16, -300 * 16);
              p.setPen(Qt::NoPen);
              p.setBrush(tint);
              // A filled head sitting in the gap at the top of the ring, pointing right (tip at x
              // 0.66).
              p.drawPolygon(QPolygonF({ QPointF(0.44, 0.02), QPointF(0.66, 0.16), QPointF(0.44, 0.3) }));
          } },
        { "arrow.uturn.backward.circle", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.07));
              p.setBrush(Qt::NoBrush);
              // The outer ring is inset 0.06 so the 0.07 stroke stays inside the square.
              p.drawEllipse(QRectF(0.06, 0.06, 0.88, 0.88));
              QPainterPath turn;
              turn.moveTo(0.32, 0.4);
              turn.lineTo(0.56, 0.4);
              // The curve bulges right to about x 0.7, turning the path from y 0.4 back to y 0.68.
              turn.cubicTo(0.74, 0.4, 0.74, 0.68, 0.56, 0.68);
              turn.lineTo(0.4, 0.68);
              p.drawPath(turn);
              // The arrowhead sits at the path's start, (0.31, 0.4), and points left.
              p.drawPolyline(QPolygonF({ QPointF(0.42, 0.29), QPointF(0.31, 0.4), QPointF(0.42, 0.51) }));
          } },
        { "chevron.down", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.12));
              p.setBrush(Qt::NoBrush);
              // Down chevron with its vertex at y 0.66. The right and left chevrons below are the
              // same shape turned on its side.
              p.drawPolyline(QPolygonF({ QPointF(0.2, 0.36), QPointF(0.5, 0.66), QPointF(0.8, 0.36) }));
          } },
        { "chevron.right", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.12));
              p.setBrush(Qt::NoBrush);
              p.drawPolyline(QPolygonF({ QPointF(0.36, 0.2), QPointF(0.66, 0.5), QPointF(0.36, 0.8) }));
          } },
        { "chevron.left", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.12));
              p.setBrush(Qt::NoBrush);
              p.drawPolyline(QPolygonF({ QPointF(0.64, 0.2), QPointF(0.34, 0.5), QPointF(0.64, 0.8) }));
          } },
        { "arrow.up", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.12));
              p.setBrush(Qt::NoBrush);
              // Shaft drawn from the bottom up to the tip at 0.14; the wings meet that same tip
              // point.
              p.drawLine(QPointF(0.5, 0.88), QPointF(0.5, 0.14));
              p.drawPolyline(QPolygonF({ QPointF(0.22, 0.42), QPointF(0.5, 0.14), QPointF(0.78, 0.42) }));
          } },
        { "arrow.down", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.12));
              p.setBrush(Qt::NoBrush);
              p.drawLine(QPointF(0.5, 0.12), QPointF(0.5, 0.86));
              p.drawPolyline(QPolygonF({ QPointF(0.22, 0.58), QPointF(0.5, 0.86), QPointF(0.78, 0.58) }));
          } },
        { "xmark.circle", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.08));
              p.setBrush(Qt::NoBrush);
              // Ring inset 0.08 with a cross from 0.35 to 0.65 on both diagonals.
              p.drawEllipse(QRectF(0.08, 0.08, 0.84, 0.84));
              p.drawLine(QPointF(0.35, 0.35), QPointF(0.65, 0.65));
              p.drawLine(QPointF(0.65, 0.35), QPointF(0.35, 0.65));
          } },
        { "doc.on.doc", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.08));
              p.setBrush(Qt::NoBrush);
              // The front sheet, a rounded rectangle spanning x 0.3–0.86 and y 0.06–0.72.
              p.drawRoundedRect(QRectF(0.3, 0.06, 0.56, 0.66), 0.08, 0.08);
              // The back sheet is an open polyline, not a rectangle. It stops at x 0.2 and at y
              // 0.86, short of the front sheet's left edge (0.3) and bottom edge (0.72), so the
              // two outlines never touch.
              p.drawPolyline(QPolygonF({ QPointF(0.2, 0.28), QPointF(0.14, 0.28), QPointF(0.14, 0.94),
                                         QPointF(0.64, 0.94), QPointF(0.64, 0.86) }));
          } },
        { "arrow.triangle.2.circlepath", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.08));
              p.setBrush(Qt::NoBrush);
              const QRectF ring(0.14, 0.14, 0.72, 0.72);
              // Two 140° arcs, 20°→160° and 200°→340°, leave 40° gaps at the left and right for
              // the arrowheads.
              p.drawArc(ring, 20 * 16, 140 * 16);
              p.drawArc(ring, 200 * 16, 140 * 16);
              p.setPen(Qt::NoPen);
              p.setBrush(tint);
              // Arrowheads drawn into the left and right gaps. They are point-symmetric about the
              // centre, so the two arrows chase each other round the ring.
              p.drawPolygon(QPolygonF({ QPointF(0.12, 0.34), QPointF(0.3, 0.5), QPointF(0.02, 0.52) }));
              p.drawPolygon(QPolygonF({ QPointF(0.88, 0.66), QPointF(0.7, 0.5), QPointF(0.98, 0.48) }));
          } },
        { "arrow.triangle.branch", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.08));
              p.setBrush(Qt::NoBrush);
              // The trunk runs from the bottom to y 0.3. The branch below leaves it at y 0.66 and
              // curves to x 0.7.
              p.drawLine(QPointF(0.3, 0.92), QPointF(0.3, 0.3));
              QPainterPath branch;
              branch.moveTo(0.3, 0.66);
              branch.cubicTo(0.3, 0.48, 0.7, 0.5, 0.7, 0.3);
              p.drawPath(branch);
              // Both tops, the trunk and the branch, get the same chevron head, with its tip at y
              // 0.08.
              p.drawPolyline(QPolygonF({ QPointF(0.16, 0.24), QPointF(0.3, 0.08), QPointF(0.44, 0.24) }));
              p.drawPolyline(QPolygonF({ QPointF(0.56, 0.24), QPointF(0.7, 0.08), QPointF(0.84, 0.24) }));
          } },
        { "rectangle.split.3x1", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.08));
              p.setBrush(Qt::NoBrush);
              p.drawRoundedRect(QRectF(0.06, 0.18, 0.88, 0.64), 0.1, 0.1);
              // The dividers split the 0.88-wide box into thirds: 0.06 + 0.88 / 3 ≈ 0.353 and 0.06
              // + 2 × 0.88 / 3 ≈ 0.647.
              p.drawLine(QPointF(0.353, 0.18), QPointF(0.353, 0.82));
              p.drawLine(QPointF(0.647, 0.18), QPointF(0.647, 0.82));
          } },
        { "list.bullet", "",
          [](QPainter &p, const QColor &tint) {
              for (qreal y : { 0.22, 0.5, 0.78 }) {
                  // The pen is set again on each pass because the dot turns it off and the line
                  // needs it.
                  p.setPen(Qt::NoPen);
                  p.setBrush(tint);
                  p.drawEllipse(QPointF(0.14, y), 0.07, 0.07);
                  p.setPen(glyphPen(tint, 0.08));
                  p.drawLine(QPointF(0.34, y), QPointF(0.92, y));
              }
          } },
        { "equal", "",
          [](QPainter &p, const QColor &tint) {
              // No brush is set, since drawLine uses only the pen.
              p.setPen(glyphPen(tint, 0.1));
              p.drawLine(QPointF(0.16, 0.36), QPointF(0.84, 0.36));
              p.drawLine(QPointF(0.16, 0.64), QPointF(0.84, 0.64));
          } },
        { "arrow.up.arrow.down", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.08));
              p.setBrush(Qt::NoBrush);
              // The up arrow on the left and the down arrow on the right share the outer wing at x
              // 0.5 in width.
              p.drawLine(QPointF(0.32, 0.88), QPointF(0.32, 0.12));
              p.drawPolyline(QPolygonF({ QPointF(0.14, 0.3), QPointF(0.32, 0.12), QPointF(0.5, 0.3) }));
              p.drawLine(QPointF(0.68, 0.12), QPointF(0.68, 0.88));
              p.drawPolyline(QPolygonF({ QPointF(0.5, 0.7), QPointF(0.68, 0.88), QPointF(0.86, 0.7) }));
          } },
        { "cup.and.saucer.fill", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(Qt::NoPen);
              p.setBrush(tint);
              // The cup body is one filled path; the quadTo curves round its two bottom corners.
              QPainterPath cup;
              cup.moveTo(0.14, 0.24);
              cup.lineTo(0.7, 0.24);
              cup.lineTo(0.66, 0.62);
              cup.quadTo(0.64, 0.74, 0.52, 0.74);
              cup.lineTo(0.32, 0.74);
              cup.quadTo(0.2, 0.74, 0.18, 0.62);
              cup.closeSubpath();
              p.drawPath(cup);
              p.setPen(glyphPen(tint, 0.07));
              p.setBrush(Qt::NoBrush);
              // A 90° start with a -180° sweep draws the right half of the small ellipse, which
              // forms the handle. The line below is the saucer.
              p.drawArc(QRectF(0.6, 0.3, 0.26, 0.24), 90 * 16, -180 * 16);
              p.drawLine(QPointF(0.08, 0.86), QPointF(0.8, 0.86));
          } },
        { "gearshape", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.08));
              p.setBrush(Qt::NoBrush);
              // Rim of radius 0.27 and hub of radius 0.1, both stroked.
              p.drawEllipse(QPointF(0.5, 0.5), 0.27, 0.27);
              p.drawEllipse(QPointF(0.5, 0.5), 0.1, 0.1);
              for (int i = 0; i < 8; ++i) {
                  // Eight teeth every 45°, running from the rim (0.27) out to 0.42. For i = 1, cos
                  // 45° ≈ 0.707 gives a tooth from (0.691, 0.691) to (0.797, 0.797).
                  const qreal angle = 45.0 * i * M_PI / 180.0;
                  p.drawLine(QPointF(0.5 + 0.27 * std::cos(angle), 0.5 + 0.27 * std::sin(angle)),
                             QPointF(0.5 + 0.42 * std::cos(angle), 0.5 + 0.42 * std::sin(angle)));
              }
          } },
        { "magnifyingglass", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.1));
              p.setBrush(Qt::NoBrush);
              p.drawEllipse(QPointF(0.42, 0.42), 0.28, 0.28);
              // The handle starts where the lens rim crosses the 45° line: 0.42 + 0.28 × 0.707 ≈
              // 0.618.
              p.drawLine(QPointF(0.62, 0.62), QPointF(0.88, 0.88));
          } },
        { "xmark.circle.fill", "",
          [](QPainter &p, const QColor &tint) {
              filledCircle(p, tint);
              // The cross is dark and partly transparent (alpha 200 of 255) rather than white,
              // drawn over the tinted disc.
              p.setPen(QPen(QColor(0, 0, 0, 200), 0.1, Qt::SolidLine, Qt::RoundCap));
              p.drawLine(QPointF(0.34, 0.34), QPointF(0.66, 0.66));
              p.drawLine(QPointF(0.66, 0.34), QPointF(0.34, 0.66));
          } },
        { "checkmark", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.1));
              p.setBrush(Qt::NoBrush);
              p.drawPolyline(QPolygonF({ QPointF(0.16, 0.52), QPointF(0.4, 0.76), QPointF(0.86, 0.26) }));
          } },
        { "textformat.abc", "",
          [](QPainter &p, const QColor &tint) {
              QFont font;
              // The pixel size only sets the path's resolution. The scale below makes the result
              // independent of it.
              font.setPixelSize(100);
              font.setBold(true);
              QPainterPath text;
              text.addText(0, 0, font, QStringLiteral("abc"));
              const QRectF bounds = text.boundingRect();
              // The larger side of the text bounds is scaled to 0.9. For example, bounds of 150 ×
              // 80 give a scale of 0.006, so the drawn text is 0.9 × 0.48.
              const qreal scale = 0.9 / std::max(bounds.width(), bounds.height());
              // save/restore keeps this text transform from leaking into the engine's own
              // transform. The engine restores its state separately after the drawer returns.
              p.save();
              p.translate(0.5, 0.5);
              p.scale(scale, scale);
              // Read in order, the three transforms map a point p to 0.5 + scale × (p − centre),
              // so the text's centre lands on the square's centre.
              p.translate(-bounds.center());
              p.setPen(Qt::NoPen);
              p.setBrush(tint);
              p.drawPath(text);
              p.restore();
          } },
        { "checkmark.circle", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.08));
              p.setBrush(Qt::NoBrush);
              p.drawEllipse(QRectF(0.08, 0.08, 0.84, 0.84));
              p.drawPolyline(QPolygonF({ QPointF(0.3, 0.52), QPointF(0.44, 0.66), QPointF(0.7, 0.37) }));
          } },
        { "exclamationmark.triangle", "",
          [](QPainter &p, const QColor &tint) {
              QPainterPath triangle;
              // An outlined triangle inset further than the filled one (0.1–0.86), so the stroke
              // does not need the extra room.
              triangle.moveTo(0.5, 0.1);
              triangle.lineTo(0.92, 0.86);
              triangle.lineTo(0.08, 0.86);
              triangle.closeSubpath();
              p.setPen(glyphPen(tint, 0.08));
              p.setBrush(Qt::NoBrush);
              p.drawPath(triangle);
              p.drawLine(QPointF(0.5, 0.38), QPointF(0.5, 0.6));
              p.setPen(Qt::NoPen);
              p.setBrush(tint);
              p.drawEllipse(QPointF(0.5, 0.73), 0.05, 0.05);
          } },
        { "exclamationmark.bubble", "",
          [](QPainter &p, const QColor &tint) {
              QPainterPath bubble;
              bubble.addRoundedRect(QRectF(0.08, 0.1, 0.84, 0.62), 0.16, 0.16);
              QPainterPath tail;
              tail.moveTo(0.26, 0.7);
              tail.lineTo(0.22, 0.92);
              tail.lineTo(0.46, 0.7);
              p.setPen(glyphPen(tint, 0.08));
              p.setBrush(Qt::NoBrush);
              // Uniting the tail with the bubble gives one outline, so no seam is stroked where
              // the tail joins.
              p.drawPath(bubble.united(tail));
              p.drawLine(QPointF(0.5, 0.24), QPointF(0.5, 0.44));
              p.setPen(Qt::NoPen);
              p.setBrush(tint);
              p.drawEllipse(QPointF(0.5, 0.57), 0.05, 0.05);
          } },
        { "circle.fill", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(Qt::NoPen);
              p.setBrush(tint);
              // A plain disc inset 0.08, slightly smaller than filledCircle's 0.04 inset.
              p.drawEllipse(QRectF(0.08, 0.08, 0.84, 0.84));
          } },
        { "arrow.triangle.merge", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.08));
              p.setBrush(Qt::NoBrush);
              // Two branches joining into one line that leaves at the top.
              QPainterPath merge;
              merge.moveTo(0.25, 0.92);
              merge.lineTo(0.25, 0.62);
              // Each branch is its own subpath that curves into the meeting point (0.5, 0.36). The
              // trunk then continues from there to y 0.12, just below the arrow tip at 0.1.
              merge.quadTo(0.25, 0.42, 0.5, 0.36);
              merge.moveTo(0.75, 0.92);
              merge.lineTo(0.75, 0.62);
              merge.quadTo(0.75, 0.42, 0.5, 0.36);
              merge.lineTo(0.5, 0.12);
              p.drawPath(merge);
              p.drawPolyline(QPolygonF({ QPointF(0.34, 0.26), QPointF(0.5, 0.1), QPointF(0.66, 0.26) }));
          } },
        { "ellipsis", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(Qt::NoPen);
              p.setBrush(tint);
              for (const qreal x : { 0.2, 0.5, 0.8 })
                  p.drawEllipse(QPointF(x, 0.5), 0.08, 0.08);
          } },
        { "number.circle", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.07));
              p.setBrush(Qt::NoBrush);
              p.drawEllipse(QRectF(0.08, 0.08, 0.84, 0.84));
              // Two slanted strokes and two horizontals form a number sign inside the ring.
              p.drawLine(QPointF(0.42, 0.28), QPointF(0.38, 0.72));
              p.drawLine(QPointF(0.62, 0.28), QPointF(0.58, 0.72));
              p.drawLine(QPointF(0.28, 0.42), QPointF(0.72, 0.42));
              p.drawLine(QPointF(0.28, 0.58), QPointF(0.72, 0.58));
          } },
        { "clock", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.08));
              p.setBrush(Qt::NoBrush);
              p.drawEllipse(QRectF(0.08, 0.08, 0.84, 0.84));
              // The hands run from 12 o'clock down to the centre, then out toward about 4 o'clock.
              p.drawPolyline(QPolygonF({ QPointF(0.5, 0.24), QPointF(0.5, 0.5), QPointF(0.68, 0.62) }));
          } },
        { "shippingbox", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.07));
              p.setBrush(Qt::NoBrush);
              // A box seen from a corner: the top face, the two side faces and the seam.
              const QPolygonF outline({ QPointF(0.5, 0.08), QPointF(0.9, 0.27), QPointF(0.9, 0.73),
                                        QPointF(0.5, 0.92), QPointF(0.1, 0.73), QPointF(0.1, 0.27) });
              // The hexagon is the box's silhouette. The lines below add the near top edges, the
              // front vertical edge and the seam on the lid.
              p.drawPolygon(outline);
              p.drawPolyline(QPolygonF({ QPointF(0.1, 0.27), QPointF(0.5, 0.46), QPointF(0.9, 0.27) }));
              p.drawLine(QPointF(0.5, 0.46), QPointF(0.5, 0.92));
              p.drawLine(QPointF(0.3, 0.17), QPointF(0.7, 0.37));
          } },
        { "clock.arrow.circlepath", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.07));
              p.setBrush(Qt::NoBrush);
              // An open ring with an arrow head at its start, and clock hands inside.
              p.drawArc(QRectF(0.12, 0.12, 0.76, 0.76), 160 * 16, -300 * 16);
              p.drawPolyline(QPolygonF({ QPointF(0.5, 0.3), QPointF(0.5, 0.52), QPointF(0.64, 0.6) }));
              p.setPen(Qt::NoPen);
              p.setBrush(tint);
              p.drawPolygon(QPolygonF({ QPointF(0.02, 0.4), QPointF(0.2, 0.4), QPointF(0.11, 0.58) }));
          } },
        { "server.rack", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.07));
              p.setBrush(Qt::NoBrush);
              // Three slots 0.24 tall with 0.04 gaps between them. Each slot gets a short line at
              // its mid height.
              for (qreal top : { 0.1, 0.38, 0.66 }) {
                  p.drawRoundedRect(QRectF(0.08, top, 0.84, 0.24), 0.06, 0.06);
                  p.drawLine(QPointF(0.2, top + 0.12), QPointF(0.24, top + 0.12));
              }
              p.setPen(Qt::NoPen);
              p.setBrush(tint);
              // The dots are drawn in a second loop so the pen and brush are switched once, not
              // once per slot.
              for (qreal top : { 0.1, 0.38, 0.66 })
                  p.drawEllipse(QPointF(0.76, top + 0.12), 0.045, 0.045);
          } },
        { "circle", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.12));
              p.setBrush(Qt::NoBrush);
              // A thicker ring (0.12) on a smaller inset (0.1), so the stroke still ends inside
              // the square at 0.96.
              p.drawEllipse(QRectF(0.1, 0.1, 0.8, 0.8));
          } },
        { "exclamationmark.circle", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.08));
              p.setBrush(Qt::NoBrush);
              p.drawEllipse(QRectF(0.08, 0.08, 0.84, 0.84));
              p.drawLine(QPointF(0.5, 0.26), QPointF(0.5, 0.56));
              p.setPen(Qt::NoPen);
              p.setBrush(tint);
              // The dot sits below the bar here. info.circle below uses the same parts with the
              // dot above the bar.
              p.drawEllipse(QPointF(0.5, 0.72), 0.055, 0.055);
          } },
        { "info.circle", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.08));
              p.setBrush(Qt::NoBrush);
              p.drawEllipse(QRectF(0.08, 0.08, 0.84, 0.84));
              p.drawLine(QPointF(0.5, 0.44), QPointF(0.5, 0.74));
              p.setPen(Qt::NoPen);
              p.setBrush(tint);
              p.drawEllipse(QPointF(0.5, 0.28), 0.055, 0.055);
          } },
        { "point.3.connected.trianglepath.dotted", "",
          [](QPainter &p, const QColor &tint) {
              const QPointF top(0.5, 0.16);
              const QPointF left(0.16, 0.82);
              const QPointF right(0.84, 0.82);
              QPen dotted = glyphPen(tint, 0.06);
              dotted.setStyle(Qt::DotLine);
              p.setPen(dotted);
              p.setBrush(Qt::NoBrush);
              // The dotted edges are drawn first. The filled vertex dots (radius 0.12) then cover
              // the line ends at each corner.
              p.drawPolygon(QPolygonF({ top, right, left }));
              p.setPen(Qt::NoPen);
              p.setBrush(tint);
              for (const QPointF &point : { top, left, right })
                  p.drawEllipse(point, 0.12, 0.12);
          } },
        { "slider.horizontal.3", "",
          [](QPainter &p, const QColor &tint) {
              // The knob x position for each of the three rows, which sit at y 0.2, 0.5 and 0.8.
              const qreal knobs[] = { 0.7, 0.3, 0.56 };
              for (int i = 0; i < 3; ++i) {
                  const qreal y = 0.2 + 0.3 * i;
                  p.setPen(glyphPen(tint, 0.07));
                  p.setBrush(Qt::NoBrush);
                  p.drawLine(QPointF(0.08, y), QPointF(0.92, y));
                  p.setPen(Qt::NoPen);
                  p.setBrush(tint);
                  p.drawEllipse(QPointF(knobs[i], y), 0.1, 0.1);
              }
          } },
        { "exclamationmark.octagon", "",
          [](QPainter &p, const QColor &tint) {
              QPolygonF octagon;
              for (int i = 0; i < 8; ++i) {
                  const qreal angle = (22.5 + 45.0 * i) * M_PI / 180.0;
                  // A radius of 0.44 rather than the filled octagon's 0.47 leaves room for the
                  // stroke: 0.44 + 0.04 = 0.48.
                  octagon.append(QPointF(0.5 + 0.44 * std::cos(angle), 0.5 + 0.44 * std::sin(angle)));
              }
              p.setPen(glyphPen(tint, 0.08));
              p.setBrush(Qt::NoBrush);
              p.drawPolygon(octagon);
              p.drawLine(QPointF(0.5, 0.26), QPointF(0.5, 0.56));
              p.setPen(Qt::NoPen);
              p.setBrush(tint);
              p.drawEllipse(QPointF(0.5, 0.72), 0.055, 0.055);
          } },
        { "folder.fill", "",
          [](QPainter &p, const QColor &tint) {
              QPainterPath folder;
              // The tab runs flat to x 0.38, then slopes down to the body's top edge at y 0.32.
              folder.moveTo(0.06, 0.22);
              folder.lineTo(0.38, 0.22);
              folder.lineTo(0.46, 0.32);
              folder.lineTo(0.94, 0.32);
              folder.lineTo(0.94, 0.84);
              folder.lineTo(0.06, 0.84);
              folder.closeSubpath();
              p.setPen(Qt::NoPen);
              p.setBrush(tint);
              p.drawPath(folder);
          } },
        { "folder.badge.gearshape", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.07));
              p.setBrush(Qt::NoBrush);
              p.drawPolygon(QPolygonF({ QPointF(0.06, 0.18), QPointF(0.36, 0.18), QPointF(0.44, 0.28),
                                        QPointF(0.84, 0.28), QPointF(0.84, 0.5), QPointF(0.06, 0.8) }));
              // The badge ring sits at the lower right, centred on (0.72, 0.72) with radius 0.14.
              p.drawEllipse(QPointF(0.72, 0.72), 0.14, 0.14);
              p.setBrush(tint);
              // The pen is still on here, so the hub is both filled and stroked.
              p.drawEllipse(QPointF(0.72, 0.72), 0.04, 0.04);
          } },
        { "cloud", "",
          [](QPainter &p, const QColor &tint) {
              QPainterPath cloud;
              cloud.addEllipse(QRectF(0.1, 0.42, 0.34, 0.34));
              cloud.addEllipse(QRectF(0.28, 0.24, 0.42, 0.42));
              cloud.addEllipse(QRectF(0.56, 0.4, 0.34, 0.36));
              cloud.addRect(QRectF(0.27, 0.5, 0.46, 0.26));
              p.setPen(glyphPen(tint, 0.07));
              p.setBrush(Qt::NoBrush);
              // simplified() merges the overlapping ellipses and the rectangle into one outline.
              // Without it, every shape's full edge would be stroked inside the cloud.
              p.drawPath(cloud.simplified());
          } },
        { "tag", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.07));
              p.setBrush(Qt::NoBrush);
              p.drawPolygon(QPolygonF({ QPointF(0.1, 0.1), QPointF(0.5, 0.1), QPointF(0.9, 0.5),
                                        QPointF(0.5, 0.9), QPointF(0.1, 0.5) }));
              // The hole near the square corner of the tag.
              p.drawEllipse(QPointF(0.3, 0.3), 0.06, 0.06);
          } },
        { "tray.full", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.07));
              p.setBrush(Qt::NoBrush);
              // The tray's rim dips from y 0.56 to 0.66 in the middle. The three lines above are
              // its contents, narrowing upward.
              p.drawPolygon(QPolygonF({ QPointF(0.08, 0.56), QPointF(0.32, 0.56), QPointF(0.38, 0.66),
                                        QPointF(0.62, 0.66), QPointF(0.68, 0.56), QPointF(0.92, 0.56),
                                        QPointF(0.92, 0.88), QPointF(0.08, 0.88) }));
              p.drawLine(QPointF(0.24, 0.2), QPointF(0.76, 0.2));
              p.drawLine(QPointF(0.2, 0.34), QPointF(0.8, 0.34));
              p.drawLine(QPointF(0.16, 0.48), QPointF(0.84, 0.48));
          } },
        { "clock.fill", "",
          [](QPainter &p, const QColor &tint) {
              filledCircle(p, tint);
              p.setPen(glyphPen(Qt::white, 0.09));
              p.setBrush(Qt::NoBrush);
              // White hands with the same layout as the outlined clock, slightly thicker (0.09).
              p.drawPolyline(QPolygonF({ QPointF(0.5, 0.24), QPointF(0.5, 0.52), QPointF(0.7, 0.62) }));
          } },
        { "arrow.triangle.2.circlepath.circle.fill", "",
          [](QPainter &p, const QColor &tint) {
              filledCircle(p, tint);
              p.setPen(glyphPen(Qt::white, 0.08));
              p.setBrush(Qt::NoBrush);
              // A smaller ring (0.46) inside the disc, with the same 40° gaps at left and right.
              const QRectF ring(0.27, 0.27, 0.46, 0.46);
              p.drawArc(ring, 20 * 16, 140 * 16);
              p.drawArc(ring, 200 * 16, 140 * 16);
              p.setPen(Qt::NoPen);
              p.setBrush(Qt::white);
              // The right head points down and the left head points up, so the two arrows turn the
              // same way round.
              p.drawPolygon(QPolygonF({ QPointF(0.62, 0.46), QPointF(0.82, 0.46), QPointF(0.72, 0.58) }));
              p.drawPolygon(QPolygonF({ QPointF(0.18, 0.54), QPointF(0.38, 0.54), QPointF(0.28, 0.42) }));
          } },
        { "line.3.horizontal.decrease.circle.fill", "",
          [](QPainter &p, const QColor &tint) {
              filledCircle(p, tint);
              p.setPen(glyphPen(Qt::white, 0.08));
              // The three lines are centred and shrink from 0.48 to 0.32 to 0.16 wide.
              p.drawLine(QPointF(0.26, 0.36), QPointF(0.74, 0.36));
              p.drawLine(QPointF(0.34, 0.5), QPointF(0.66, 0.5));
              p.drawLine(QPointF(0.42, 0.64), QPointF(0.58, 0.64));
          } },
        { "minus.circle.fill", "",
          [](QPainter &p, const QColor &tint) {
              filledCircle(p, tint);
              p.setPen(glyphPen(Qt::white, 0.1));
              p.drawLine(QPointF(0.3, 0.5), QPointF(0.7, 0.5));
          } },
        { "questionmark.circle.fill", "",
          [](QPainter &p, const QColor &tint) {
              filledCircle(p, tint);
              p.setPen(glyphPen(Qt::white, 0.09));
              p.setBrush(Qt::NoBrush);
              // The hook starts at 160° and sweeps 250° clockwise to 270°, the ellipse's bottom at
              // (0.5, 0.48). That is exactly where the stem drawn next begins.
              p.drawArc(QRectF(0.36, 0.22, 0.28, 0.26), 160 * 16, -250 * 16);
              p.drawLine(QPointF(0.5, 0.48), QPointF(0.5, 0.58));
              p.setPen(Qt::NoPen);
              p.setBrush(Qt::white);
              p.drawEllipse(QPointF(0.5, 0.73), 0.055, 0.055);
          } },
        { "square.and.arrow.down", "",
          [](QPainter &p, const QColor &tint) {
              p.setPen(glyphPen(tint, 0.08));
              p.setBrush(Qt::NoBrush);
              // The box is left open at the top between x 0.34 and 0.66, so the arrow can pass
              // into it.
              p.drawPolyline(QPolygonF({ QPointF(0.34, 0.4), QPointF(0.18, 0.4), QPointF(0.18, 0.9),
                                         QPointF(0.82, 0.9), QPointF(0.82, 0.4), QPointF(0.66, 0.4) }));
              p.drawLine(QPointF(0.5, 0.08), QPointF(0.5, 0.64));
              p.drawPolyline(QPolygonF({ QPointF(0.36, 0.5), QPointF(0.5, 0.64), QPointF(0.64, 0.5) }));
          } },
    };
    return table;
}

// A linear, case-sensitive scan on every call. The returned pointer points into the static table
// and stays valid for the rest of the program.
const Symbol *find(const QString &name)
{
    for (const Symbol &symbol : symbols()) {
        if (name == QLatin1String(symbol.name))
            return &symbol;
    }
    return nullptr;
}

// Draws at whatever size and scale the icon is asked for, so the symbols stay sharp.
class SymbolIconEngine : public QIconEngine
{
public:
    // Holds its own copy of the drawer and the already-resolved tint, so the engine does not
    // depend on the table row after construction.
    SymbolIconEngine(Drawer draw, QColor tint)
        : m_draw(std::move(draw))
        , m_tint(std::move(tint))
    { }

    // Normal, Active and Selected modes all look the same, and the icon state is ignored. Only
    // Disabled changes the result.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // The symbol is drawn into the largest centred square. For a 40 × 24 rect, side = 24 and
        // the x offset is (40 − 24) / 2 = 8.
        const qreal side = std::min(rect.width(), rect.height());
        // An empty rect returns before save(), leaving the painter untouched.
        if (side <= 0)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        // After this scale, 1.0 is one side of the square, which matches the unit coordinates the
        // drawers use.
        painter->scale(side, side);
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.4);
        // The save() above and the restore() below undo the transform, render hint and opacity, so
        // the caller's painter comes back unchanged.
        m_draw(*painter, m_tint);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // Delegates with a ratio of 1.0, which scaledPixmap ignores anyway.
        return scaledPixmap(size, mode, state, 1.0);
    }

    // `size` is in device pixels already; QIcon sets the pixmap's ratio afterwards.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal) override
    {
        QPixmap pixmap(size);
        // The pixmap is cleared to transparent so that only the symbol's own pixels are opaque.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // Reports that any requested size can be filled. The drawing itself may use only the centred
    // square within it.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }

    // QIcon copies call this. The new engine gets the same drawer and tint.
    QIconEngine *clone() const override { return new SymbolIconEngine(m_draw, m_tint); }

    // A fixed key shared by every engine of this type, whatever the symbol.
    QString key() const override { return QStringLiteral("QuorvaneSymbol"); }

private:
    Drawer m_draw;
    QColor m_tint;
};

} // namespace

// Names come out in table order.
QStringList knownNames()
{
    QStringList names;
    for (const Symbol &symbol : symbols())
        names.append(QLatin1String(symbol.name));
    return names;
}

// Uses the same lookup as icon(), so it is true exactly when icon() would return a non-null icon.
bool isKnown(const QString &name)
{
    return find(name) != nullptr;
}

QIcon icon(const QString &name, const QColor &tint)
{
    const Symbol *symbol = find(name);
    // An unknown name gives a default-constructed, null QIcon.
    if (!symbol)
        return {};
    // The tint is fixed when the icon is created. A later palette change does not recolour an icon
    // made with the default tint.
    const QColor color = tint.isValid() ? tint : QGuiApplication::palette().color(QPalette::WindowText);
    // QIcon takes ownership of the engine.
    QIcon drawn(new SymbolIconEngine(symbol->draw, color));
    const QString themeName = QLatin1String(symbol->themeName);
    if (themeName.isEmpty())
        return drawn;
    // Returns the theme's icon when it has one under this name, otherwise the drawn icon passed as
    // fallback.
    return QIcon::fromTheme(themeName, drawn);
}

} // namespace SymbolIcons
