/*
 * A QMenu that installs its own proxy style to widen every menu row, then draws a checkmark symbol
 * at the trailing end of the chosen action's row after the base painting. m_chosen is a guarded
 * pointer, so a deleted action simply stops being painted.
 */
#include "views/main/SortMenu.h"

#include "views/common/SymbolIcons.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>

namespace {

constexpr int kCheckmarkSide = 12;
// Between the title and the checkmark, and between the checkmark and the row's end.
constexpr int kCheckmarkGap = 10;

// The application's style, with menu rows wide enough for the trailing checkmark.
class TrailingCheckmarkStyle : public QProxyStyle
{
public:
    // Wraps a fresh instance of the application's current style, created by name; QProxyStyle
    // takes ownership of that base style.
    TrailingCheckmarkStyle()
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
    { }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_MenuItem)
            result.rwidth() += kCheckmarkSide + 2 * kCheckmarkGap;
        return result;
    }
};

} // namespace

SortMenu::SortMenu(QWidget *parent)
    : QMenu(parent)
    , m_style(std::make_unique<TrailingCheckmarkStyle>())
{
    setStyle(m_style.get());
}

SortMenu::~SortMenu()
{
    // Back to the application's style before ours goes.
    setStyle(nullptr);
}

void SortMenu::setChosenAction(QAction *action)
{
    // Repaints only when the choice actually changes.
    if (action == m_chosen)
        return;
    m_chosen = action;
    update();
}

QRect SortMenu::checkmarkRect(QAction *action) const
{
    if (!action || !actions().contains(action))
        return {};
    const QRect row = actionGeometry(action);
    if (row.isEmpty())
        return {};
    // For a row whose right edge is x = 199, the square starts at 200 − 10 − 12 = 178 and ends at
    // 189, leaving the 10-pixel gap; it is 12 high, centred vertically with a one-pixel downward
    // nudge.
    return QRect(row.right() + 1 - kCheckmarkGap - kCheckmarkSide, row.center().y() - kCheckmarkSide / 2 + 1,
                 kCheckmarkSide, kCheckmarkSide);
}

void SortMenu::paintEvent(QPaintEvent *event)
{
    QMenu::paintEvent(event);
    if (!m_chosen || !m_chosen->isVisible())
        return;
    const QRect rect = checkmarkRect(m_chosen);
    if (rect.isEmpty())
        return;
    // Matches the text colour of a highlighted row while the chosen entry is hovered.
    const QColor color = m_chosen == activeAction() ? palette().color(QPalette::HighlightedText)
                                                    : palette().color(QPalette::Text);
    QPainter painter(this);
    SymbolIcons::icon(QStringLiteral("checkmark"), color).paint(&painter, rect);
}
