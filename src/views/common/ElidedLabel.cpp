/*
 * Draws one line of text, passed through OutsideText::shown, left-aligned and vertically centred.
 * When eliding, the drawn string is worked out from the current width at each paint. The size
 * hints report the full text width as preferred and at most the ellipsis width as minimum, so
 * layouts may squeeze the label.
 */
#include "views/common/ElidedLabel.h"

#include "views/common/OutsideText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(palette().color(QPalette::WindowText))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString &text)
{
    // The setters return early on an unchanged value. Changes to the text or to eliding also call
    // updateGeometry because they alter the size hints, while changes to colour and mode only
    // repaint.
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ElidedLabel::setElides(bool elides)
{
    if (elides == m_elides)
        return;
    m_elides = elides;
    updateGeometry();
    update();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    if (mode == m_elideMode)
        return;
    m_elideMode = mode;
    update();
}

QString ElidedLabel::displayedText() const
{
    const QString shown = OutsideText::shown(m_text);
    if (!m_elides)
        return shown;
    return fontMetrics().elidedText(shown, m_elideMode, width());
}

QSize ElidedLabel::sizeHint() const
{
    // Rounded up: eliding compares the exact advance with the whole-pixel width.
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(OutsideText::shown(m_text)))),
                 fontMetrics().height());
}

QSize ElidedLabel::minimumSizeHint() const
{
    if (!m_elides)
        return sizeHint();
    const QFontMetrics metrics = fontMetrics();
    // The minimum is the smaller of the ellipsis and the whole text, so a text narrower than the
    // ellipsis never asks to shrink below itself.
    const int ellipsis = metrics.horizontalAdvance(QChar(0x2026));
    return QSize(std::min(ellipsis, metrics.horizontalAdvance(OutsideText::shown(m_text))), metrics.height());
}

void ElidedLabel::changeEvent(QEvent *event)
{
    // A font change alters both hints, so the layout must ask for them again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_color);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, displayedText());
}
