/*
 * Paints a symbol centred in its widget, optionally over a rounded background. The icon is fetched
 * from SymbolIcons on every paint, using the name and an opaque copy of the colour, and the
 * colour's alpha becomes the painter's opacity.
 */
#include "views/common/SymbolGlyph.h"

#include "views/common/QuorvaneAppearance.h"
#include "views/common/SymbolIcons.h"

#include <QPainter>

SymbolGlyph::SymbolGlyph(const QString &symbolName, int glyphSize, const QColor &color, QSize frame,
                         QWidget *parent)
    : QWidget(parent)
    , m_symbolName(symbolName)
    , m_glyphSize(glyphSize)
    , m_color(color)
    , m_frame(frame)
{
    // A frame dimension of 0 or less leaves that dimension to the layout.
    if (frame.width() > 0)
        setFixedWidth(frame.width());
    // Without a fixed height the hint still reports the glyph size as its height. A width of 0 or
    // less stays in the hint as given.
    if (frame.height() > 0)
        setFixedHeight(frame.height());
    else
        m_frame.setHeight(glyphSize);
}

void SymbolGlyph::setSymbolName(const QString &symbolName)
{
    if (symbolName == m_symbolName)
        return;
    m_symbolName = symbolName;
    update();
}

void SymbolGlyph::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void SymbolGlyph::setBackground(const QColor &color, qreal radius)
{
    // The setter has no equality check, so every call repaints.
    m_background = color;
    m_backgroundRadius = radius;
    update();
}

void SymbolGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_background.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_background);
        painter.drawPath(QuorvaneAppearance::roundedShape(QRectF(rect()), m_backgroundRadius));
    }
    // Drawn opaque and faded as a whole, so the icon's alpha carries the colour's opacity.
    QColor opaque = m_color;
    opaque.setAlpha(255);
    const QIcon icon = SymbolIcons::icon(m_symbolName, opaque);
    // When SymbolIcons gives a null icon, only the background is drawn.
    if (icon.isNull())
        return;
    // For example, a colour with alpha 0.5 draws the opaque icon at painter opacity 0.5.
    painter.setOpacity(m_color.alphaF());
    // Integer division puts any odd leftover pixel on the right or bottom: a 10 glyph in a 15
    // frame starts at 2, leaving 3 after it.
    const QRect target(QPoint((width() - m_glyphSize) / 2, (height() - m_glyphSize) / 2),
                       QSize(m_glyphSize, m_glyphSize));
    icon.paint(&painter, target);
}
