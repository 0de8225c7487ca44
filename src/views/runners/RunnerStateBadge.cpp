/*
 * Paints a short text on the shared badge chrome, coloured by the badge's state. The unknown flag,
 * set only through unknown(), takes precedence and makes the badge grey; otherwise healthy picks
 * green or orange. The background is that same colour at low opacity. The size is the text's
 * advance and the font height plus the chrome's content margins, and the fixed size policy keeps
 * it at exactly that.
 */
#include "views/runners/RunnerStateBadge.h"

#include "views/common/BadgeChrome.h"
#include "views/common/CardFont.h"
#include "views/common/StatusColors.h"

#include <QFontMetrics>
#include <QPainter>

RunnerStateBadge::RunnerStateBadge(const QString &text, bool healthy, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_healthy(healthy)
{
    setFont(CardFont::system(9, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

RunnerStateBadge *RunnerStateBadge::unknown(const QString &text, QWidget *parent)
{
    // healthy is passed as false, but m_unknown makes color() grey, so healthy() reports false for
    // a neutral badge.
    auto *badge = new RunnerStateBadge(text, false, parent);
    badge->m_unknown = true;
    return badge;
}

QColor RunnerStateBadge::color() const
{
    if (m_unknown)
        return StatusColors::secondaryLabel();
    return StatusColors::color(m_healthy ? StatusColor::Green : StatusColor::Orange);
}

QColor RunnerStateBadge::fill() const
{
    return StatusColors::withOpacity(color(), 0.085);
}

QSize RunnerStateBadge::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = BadgeChrome::contentMargins();
    // For example, text 40 px wide with 6 px margins on each side gives a width of 52.
    return QSize(metrics.horizontalAdvance(m_text) + margins.left() + margins.right(),
                 metrics.height() + margins.top() + margins.bottom());
}

void RunnerStateBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    BadgeChrome::paint(painter, QRectF(rect()), fill());
    painter.setFont(font());
    painter.setPen(color());
    // The text is drawn inside the same margins that sizeHint added, on one line.
    painter.drawText(rect().marginsRemoved(BadgeChrome::contentMargins()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}
