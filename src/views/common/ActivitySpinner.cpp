/*
 * Draws a ring of eight spokes whose brightest spoke steps clockwise every 90 ms. A timer owned by
 * the widget advances the step and repaints; it runs only between show and hide, so a hidden
 * spinner takes no timer ticks.
 */
#include "views/common/ActivitySpinner.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

namespace {

constexpr int spokeCount = 8;
constexpr int stepMilliseconds = 90;

} // namespace

ActivitySpinner::ActivitySpinner(int diameter, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_timer(new QTimer(this))
{
    setFixedSize(diameter, diameter);
    m_timer->setInterval(stepMilliseconds);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Wraps after spoke 7, so one full turn takes 8 × 90 = 720 ms.
        m_step = (m_step + 1) % spokeCount;
        update();
    });
}

bool ActivitySpinner::isAnimating() const
{
    return m_timer->isActive();
}

void ActivitySpinner::showEvent(QShowEvent *event)
{
    m_timer->start();
    QWidget::showEvent(event);
}

void ActivitySpinner::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

void ActivitySpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = m_diameter / 2.0;
    const qreal inner = radius * 0.45;
    const qreal outer = radius * 0.95;
    QColor color = palette().color(QPalette::WindowText);
    // QRect::center rounds down (7 for a 16-pixel side); adding 0.5 gives 7.5, the exact middle.
    painter.translate(rect().center() + QPointF(0.5, 0.5));
    for (int i = 0; i < spokeCount; ++i) {
        // The spoke at the current step is brightest; the ones behind it fade out.
        const int age = (m_step - i + spokeCount) % spokeCount;
        // Age 0 is opaque, age 4 gives 0.6 and the oldest, age 7, gives 0.3, so no spoke fully
        // vanishes.
        color.setAlphaF(float(1.0 - 0.8 * age / spokeCount));
        painter.setPen(QPen(color, std::max(1.0, m_diameter / 9.0), Qt::SolidLine, Qt::RoundCap));
        // Spoke 0 points straight up (0, −1 in y-down coordinates) and angles grow clockwise, so
        // the bright spoke walks clockwise.
        const qreal angle = 2 * M_PI * i / spokeCount;
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.drawLine(direction * inner, direction * outer);
    }
}
