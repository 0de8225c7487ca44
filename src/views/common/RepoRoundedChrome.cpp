/*
 * Paints a rounded rectangle filled with one colour behind content that sits in a margin-free
 * layout, then strokes an optional outline along the same shape.
 */
#include "views/common/RepoRoundedChrome.h"

#include "views/common/QuorvaneAppearance.h"

#include <QPainter>
#include <QVBoxLayout>

RepoRoundedChrome::RepoRoundedChrome(QWidget *content, qreal radius, const QColor &fill,
                                     const QColor &outline, qreal outlineWidth, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_radius(radius)
    , m_fill(fill)
    , m_outline(outline)
    , m_outlineWidth(outlineWidth)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_content)
        layout->addWidget(m_content);
}

void RepoRoundedChrome::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(QuorvaneAppearance::roundedShape(QRectF(rect()), m_radius), m_fill);
    // A width of 0 or a fully transparent outline colour skips the stroke.
    if (m_outlineWidth > 0 && m_outline.alpha() > 0) {
        // Half the pen width is inset so the stroke stays inside the widget: a 1-wide outline
        // follows a path 0.5 in from each edge.
        const qreal inset = m_outlineWidth / 2;
        QPen pen(m_outline, m_outlineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(QuorvaneAppearance::roundedShape(
            QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_radius));
    }
}
