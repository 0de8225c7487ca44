/*
 * A small symbol button whose hover highlight fades in and out. enterEvent and mouseMoveEvent
 * decide hover by testing the pointer against the rounded square, and leaveEvent clears it.
 * setHovered then either snaps m_hoverAmount or restarts the 0-to-1 animation, whose handler
 * interpolates from the amount shown at the change towards the new target. paintEvent reads only
 * m_hoverAmount, so reversing in mid-fade continues from what was drawn. The icon is rebuilt
 * whenever the name or the colour changes.
 */
#include "views/common/RepositoryInlineActionIcon.h"

#include "views/common/FocusRing.h"
#include "views/common/QuorvaneAppearance.h"
#include "views/common/SymbolIcons.h"

#include <QEasingCurve>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace {

QColor scaledAlpha(QColor color, qreal factor)
{
    color.setAlphaF(float(color.alphaF() * factor));
    return color;
}

} // namespace

RepositoryInlineActionIcon::RepositoryInlineActionIcon(const QString &systemName, const QColor &color,
                                                       QWidget *parent)
    : QAbstractButton(parent)
    , m_systemName(systemName)
    , m_color(color)
    , m_fade(new QVariantAnimation(this))
{
    setFixedSize(side, side);
    // Tab reaches it; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    // Hover follows the rounded square, not the widget's corners.
    setMouseTracking(true);
    // Qt's widget-wide hover attribute is cleared. Hover here is only the rounded-square test in
    // the mouse handlers, which the mouse tracking above runs on every move.
    setAttribute(Qt::WA_Hover, false);
    reloadIcon();

    m_fade->setDuration(fadeMilliseconds);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal target = m_isHovered ? 1.0 : 0.0;
        // For example, leaving at amount 0.6 gives a start of 0.6 and a target of 0. At animation
        // value 0.5 the amount is 0.6 + (0 - 0.6) * 0.5 = 0.3.
        m_hoverAmount = m_fadeStart + (target - m_fadeStart) * value.toReal();
        update();
    });
}

void RepositoryInlineActionIcon::setSystemName(const QString &systemName)
{
    if (systemName == m_systemName)
        return;
    m_systemName = systemName;
    reloadIcon();
    update();
}

void RepositoryInlineActionIcon::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    reloadIcon();
    update();
}

QColor RepositoryInlineActionIcon::targetGlyphColor() const
{
    // The colour's own alpha is scaled, so an opaque colour rests at 62 % and a half-transparent
    // one at 31 %.
    return m_isHovered ? m_color : scaledAlpha(m_color, restingGlyphOpacity);
}

QColor RepositoryInlineActionIcon::targetBackgroundColor() const
{
    return m_isHovered ? QColor::fromRgbF(1, 1, 1, float(hoveredBackgroundOpacity)) : QColor(Qt::transparent);
}

void RepositoryInlineActionIcon::setFadeDuration(int milliseconds)
{
    // Negative values become 0, which setHovered treats as an instant switch.
    m_fade->setDuration(std::max(0, milliseconds));
}

QSize RepositoryInlineActionIcon::sizeHint() const
{
    return QSize(side, side);
}

QSize RepositoryInlineActionIcon::minimumSizeHint() const
{
    return sizeHint();
}

void RepositoryInlineActionIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, side, side);

    if (m_hoverAmount > 0) {
        painter.fillPath(QuorvaneAppearance::roundedShape(square, cornerRadius),
                         QColor::fromRgbF(1, 1, 1, float(hoveredBackgroundOpacity * m_hoverAmount)));
    }

    // The icon carries `color` itself; the resting state only lowers its opacity.
    painter.setOpacity(restingGlyphOpacity + (1.0 - restingGlyphOpacity) * m_hoverAmount);
    // With side 18 and glyph 10 the inset is 4, which centres the 10 x 10 glyph.
    const int inset = (side - glyphPointSize) / 2;
    m_icon.paint(&painter, QRect(inset, inset, glyphPointSize, glyphPointSize), Qt::AlignCenter);
    // Opacity is reset first, so the ring draws at full strength whatever the hover amount left on
    // the painter.
    if (FocusRing::shows(this)) {
        painter.setOpacity(1);
        FocusRing::paint(painter, square, cornerRadius, palette());
    }
}

void RepositoryInlineActionIcon::keyPressEvent(QKeyEvent *event)
{
    // Keys that FocusRing::isReturnKey accepts click at once. Every other key, Space included,
    // goes to QAbstractButton's own handling.
    if (FocusRing::isReturnKey(event)) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void RepositoryInlineActionIcon::enterEvent(QEnterEvent *event)
{
    setHovered(insideShape(event->position()));
    QAbstractButton::enterEvent(event);
}

void RepositoryInlineActionIcon::leaveEvent(QEvent *event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void RepositoryInlineActionIcon::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(insideShape(event->position()));
    QAbstractButton::mouseMoveEvent(event);
}

bool RepositoryInlineActionIcon::hitButton(const QPoint &pos) const
{
    // The half-pixel shift tests the centre of the pixel at pos against the shape.
    return insideShape(QPointF(pos) + QPointF(0.5, 0.5));
}

bool RepositoryInlineActionIcon::insideShape(const QPointF &pos) const
{
    return QuorvaneAppearance::roundedShape(QRectF(0, 0, side, side), cornerRadius).contains(pos);
}

void RepositoryInlineActionIcon::setHovered(bool hovered)
{
    if (hovered == m_isHovered)
        return;
    m_isHovered = hovered;
    // The fade starts from the amount now shown rather than from 0 or 1, so a reversal in mid-fade
    // does not jump.
    m_fadeStart = m_hoverAmount;
    // Stopping first makes start() run the animation again from 0 over the full duration.
    m_fade->stop();
    // A zero duration snaps the amount and repaints directly, because no animation will drive the
    // change.
    if (m_fade->duration() == 0) {
        m_hoverAmount = hovered ? 1.0 : 0.0;
        update();
        return;
    }
    m_fade->start();
}

void RepositoryInlineActionIcon::reloadIcon()
{
    m_icon = SymbolIcons::icon(m_systemName, m_color);
}
