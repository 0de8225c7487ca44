/*
 * Paints a padded row behind its content, with a white fill and outline that fade in and out as
 * the pointer enters or leaves or as the row is made active. Enter and leave events and setActive
 * change the flags. fadeToTarget then restarts one animation from the highlight on screen towards
 * highlightFor of the current flags. Each animation step interpolates m_shown and repaints. The
 * keyboard focus ring is painted first, and the highlight is drawn over it.
 */
#include "views/common/RepoDataRowChrome.h"

#include "views/common/FocusRing.h"
#include "views/common/QuorvaneAppearance.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

// Active wins over hover, so a hovered active row keeps fill 0.055; a hovered row only differs by
// its weaker fill of 0.045.
RepoDataRowChrome::Highlight RepoDataRowChrome::highlightFor(bool isActive, bool isHovered)
{
    if (isActive)
        return { 0.055, 0.055 };
    if (isHovered)
        return { 0.045, 0.055 };
    return {};
}

RepoDataRowChrome::RepoDataRowChrome(QWidget *content, qreal leading, qreal trailing, qreal minHeight,
                                     bool isActive, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_minHeight(int(std::ceil(minHeight)))
    , m_isActive(isActive)
    , m_shown(highlightFor(isActive, false))
    , m_fade(new QVariantAnimation(this))
{
    auto *layout = new QHBoxLayout(this);
    // Padding is rounded to whole pixels: a leading of 12.5 gives 13.
    layout->setContentsMargins(qRound(leading), 0, qRound(trailing), 0);
    layout->setSpacing(0);
    if (m_content)
        layout->addWidget(m_content, 0, Qt::AlignVCenter);

    m_fade->setDuration(fadeMilliseconds);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal progress = value.toReal();
        const Highlight target = targetHighlight();
        // Linear blend from where the fade started: from fill 0 towards 0.045 at progress 0.5
        // gives 0.0225.
        m_shown = { m_fadeStart.fill + (target.fill - m_fadeStart.fill) * progress,
                    m_fadeStart.outline + (target.outline - m_fadeStart.outline) * progress };
        update();
    });
}

QSize RepoDataRowChrome::sizeHint() const
{
    const QSize hint = QWidget::sizeHint();
    // Only the height is raised to the minimum; the width stays what the layout asks.
    return QSize(hint.width(), std::max(hint.height(), m_minHeight));
}

QSize RepoDataRowChrome::minimumSizeHint() const
{
    const QSize hint = QWidget::minimumSizeHint();
    return QSize(hint.width(), std::max(hint.height(), m_minHeight));
}

void RepoDataRowChrome::setFadeDuration(int milliseconds)
{
    // A negative duration becomes 0, which makes fadeToTarget jump straight to the target.
    m_fade->setDuration(std::max(0, milliseconds));
}

int RepoDataRowChrome::fadeDuration() const
{
    return m_fade->duration();
}

void RepoDataRowChrome::setActive(bool active)
{
    if (active == m_isActive)
        return;
    m_isActive = active;
    fadeToTarget();
}

void RepoDataRowChrome::setHovered(bool hovered)
{
    if (hovered == m_isHovered)
        return;
    m_isHovered = hovered;
    fadeToTarget();
}

void RepoDataRowChrome::fadeToTarget()
{
    // Stopping and restarting from what is shown lets a fade reversed midway turn back smoothly,
    // without a jump.
    m_fade->stop();
    m_fadeStart = m_shown;
    if (m_shown == targetHighlight())
        return;
    // With no duration the animation would give no steps, so the target is set and repainted
    // directly.
    if (m_fade->duration() == 0) {
        m_shown = targetHighlight();
        update();
        return;
    }
    m_fade->start();
}

void RepoDataRowChrome::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void RepoDataRowChrome::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void RepoDataRowChrome::paintEvent(QPaintEvent *)
{
    // This painter is gone before the highlight's painter opens, since a widget takes one active
    // painter at a time.
    if (FocusRing::shows(this)) {
        QPainter painter(this);
        FocusRing::paint(painter, QRectF(rect()), cornerRadius, palette());
    }
    // A fully faded-out row paints nothing beyond the ring.
    if (m_shown.fill <= 0 && m_shown.outline <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    painter.fillPath(QuorvaneAppearance::roundedShape(area, cornerRadius),
                     QColor::fromRgbF(1, 1, 1, float(m_shown.fill)));
    // The stroke path is shrunk by half the pen width on each side, so the outer edge of the line
    // meets the widget's edge.
    const qreal inset = outlineWidth / 2;
    QPen pen(QColor::fromRgbF(1, 1, 1, float(m_shown.outline)), outlineWidth, Qt::SolidLine, Qt::FlatCap,
             Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(
        QuorvaneAppearance::roundedShape(area.adjusted(inset, inset, -inset, -inset), cornerRadius));
}
