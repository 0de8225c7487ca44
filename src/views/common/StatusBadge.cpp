/*
 * Paints a capsule with a title in the secondary colour followed by a value in the badge colour.
 * sizeHint and paintEvent use the same font metrics, margins and 4-unit gap, so the measured width
 * fits what is drawn.
 */
#include "views/common/StatusBadge.h"

#include "views/common/BadgeChrome.h"
#include "views/common/CardFont.h"
#include "views/common/StatusColors.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int titleValueSpacing = 4;

} // namespace

StatusBadge::StatusBadge(const QString &title, const QString &value, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_value(value)
    , m_color(color)
{
    setFont(CardFont::system(10, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Mouse events pass through to the widgets beneath, so the badge takes no clicks or hover.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StatusBadge::setContent(const QString &title, const QString &value, const QColor &color)
{
    if (title == m_title && value == m_value && color == m_color)
        return;
    // Only text changes alter the width. A change of colour alone repaints without asking the
    // layout to measure again.
    const bool resized = title != m_title || value != m_value;
    m_title = title;
    m_value = value;
    m_color = color;
    if (resized)
        updateGeometry();
    update();
}

QSize StatusBadge::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = BadgeChrome::contentMargins();
    // For example, title and value advances of 20 and 30 give 20 + 4 + 30 = 54 before the left and
    // right margins.
    const int width
        = metrics.horizontalAdvance(m_title) + titleValueSpacing + metrics.horizontalAdvance(m_value);
    return QSize(width + margins.left() + margins.right(),
                 metrics.height() + margins.top() + margins.bottom());
}

void StatusBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    BadgeChrome::paint(painter, QRectF(rect()), StatusColors::withOpacity(m_color, 0.1));
    const QRect content = rect().marginsRemoved(BadgeChrome::contentMargins());
    const QFontMetrics metrics = fontMetrics();
    painter.setFont(font());
    painter.setPen(StatusColors::secondaryLabel());
    painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
    // The value starts after the title's advance plus the gap, the same offset sizeHint reserved.
    const QRect valueRect = content.adjusted(metrics.horizontalAdvance(m_title) + titleValueSpacing, 0, 0, 0);
    painter.setPen(m_color);
    painter.drawText(valueRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_value);
}
