/*
 * Draws a runner filter chip on the shared badge backdrop: either a title followed by a value, or,
 * for the Clear chip, a symbol followed by its title. sizeHint() and paintEvent() walk the same
 * layout (badge content margins, the `spacing` gap, text advances), so the painted content fits
 * the hinted size. The chip counts as a Clear chip only while m_symbol is non-empty, which
 * clearChip() sets after construction. The selection flag is fixed at construction and picks the
 * tooltip, the colours and the fill.
 */
#include "views/runners/RunnerFilterChip.h"

#include "views/common/BadgeChrome.h"
#include "views/common/CardFont.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolIcons.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

// Pixel gap between title and value, or between the Clear symbol and its title; sizeHint() and
// paintEvent() must use the same gap or the text would overrun the hinted width.
constexpr int spacing = 4;

} // namespace

RunnerFilterChip::RunnerFilterChip(const QString &title, const QString &value, bool isSelected,
                                   QWidget *parent)
    : QAbstractButton(parent)
    , m_value(value)
    , m_isSelected(isSelected)
{
    setText(title);
    setFont(CardFont::system(10, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // Neither a click nor Tab gives the chip focus, so it is driven by the mouse alone.
    setFocusPolicy(Qt::NoFocus);
    // Selected reads "Remove <title> filter", unselected "Filter by <title>"; nothing shown here
    // changes the selection later, so the tooltip is set once.
    setToolTip(isSelected ? QString(QLatin1String("Remove ") + title + QLatin1String(" filter"))
                          : QString(QLatin1String("Filter by ") + title));
}

RunnerFilterChip *RunnerFilterChip::clearChip(QWidget *parent)
{
    // The empty value and false selection make this a plain chip until m_symbol is set on the next
    // line.
    auto *chip = new RunnerFilterChip(QStringLiteral("Clear"), QString(), false, parent);
    chip->m_symbol = QStringLiteral("xmark.circle");
    chip->setToolTip(QStringLiteral("Clear runner filters"));
    // Setting m_symbol widens sizeHint() by the symbol and the gap, so layouts are told to ask for
    // the size again.
    chip->updateGeometry();
    return chip;
}

QColor RunnerFilterChip::titleColor() const
{
    return m_isSelected ? palette().color(QPalette::WindowText) : StatusColors::secondaryLabel();
}

QColor RunnerFilterChip::valueColor() const
{
    return m_isSelected ? StatusColors::color(StatusColor::Green)
                        : StatusColors::withOpacity(StatusColors::secondaryLabel(), 0.85);
}

QColor RunnerFilterChip::fill() const
{
    if (m_isSelected)
        return StatusColors::withOpacity(StatusColors::color(StatusColor::Green), 0.12);
    // Unselected chips get white at 0.065 × 0.35 ≈ 0.023 opacity, a barely visible tint.
    return QColor::fromRgbF(1, 1, 1, float(0.065 * 0.35));
}

int RunnerFilterChip::symbolSize() const
{
    // Keeps the symbol inside the text row: a 15 px line height gives a 13 px square symbol.
    return fontMetrics().height() - 2;
}

QSize RunnerFilterChip::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = BadgeChrome::contentMargins();
    int width = metrics.horizontalAdvance(text());
    // For example, a 24 px title with a 6 px value gives 24 + 4 + 6 = 34 before margins; a Clear
    // chip adds the symbol and the gap instead of a value.
    if (isClearChip())
        width += symbolSize() + spacing;
    else
        width += spacing + metrics.horizontalAdvance(m_value);
    return QSize(width + margins.left() + margins.right(),
                 metrics.height() + margins.top() + margins.bottom());
}

void RunnerFilterChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    BadgeChrome::paint(painter, QRectF(rect()), fill());
    QRect content = rect().marginsRemoved(BadgeChrome::contentMargins());
    const QFontMetrics metrics = fontMetrics();
    painter.setFont(font());
    if (isClearChip()) {
        const int side = symbolSize();
        const QRect symbol(content.left(), content.center().y() - side / 2, side, side);
        SymbolIcons::icon(m_symbol, StatusColors::secondaryLabel()).paint(&painter, symbol);
        // QRect::right() is left + width − 1, so the + 1 starts the title on the first column past
        // the symbol, then leaves the gap.
        content.setLeft(symbol.right() + 1 + spacing);
        painter.setPen(StatusColors::secondaryLabel());
        painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
        return;
    }
    painter.setPen(titleColor());
    painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    // The value starts at the title's advance plus the gap, the same offset sizeHint() counted.
    content.setLeft(content.left() + metrics.horizontalAdvance(text()) + spacing);
    painter.setPen(valueColor());
    painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_value);
}
