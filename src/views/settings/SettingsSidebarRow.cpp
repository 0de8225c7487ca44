/*
 * Paints one sidebar entry by hand rather than from child widgets: a highlight when selected, the
 * pane's symbol, the title and subtitle elided to the width, and the focus ring when FocusRing
 * allows it. QAbstractButton supplies click handling and the clicked signal, and keyPressEvent
 * adds Return through FocusRing::isReturnKey. Selection lives in m_selected and is set only from
 * outside through setSelectedPane; a click does not select the row by itself. sizeHint and
 * paintEvent use the same two fonts and 1-pixel gap, so the height one asks for is the height the
 * other fills.
 */
#include "views/settings/SettingsSidebarRow.h"

#include "views/common/FocusRing.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolIcons.h"
#include "views/settings/SettingsText.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// With these values the symbol starts at x 10 and the text at 10 + 16 + 10 = 36.
constexpr int kHorizontalInset = 10;
constexpr int kVerticalInset = 8;
constexpr int kSymbolWidth = 16;
constexpr int kSpacing = 10;

} // namespace

SettingsSidebarRow::SettingsSidebarRow(SettingsPane pane, QWidget *parent)
    : QAbstractButton(parent)
    , m_pane(pane)
{
    setText(SettingsPanes::title(pane));
    setAccessibleName(SettingsPanes::title(pane));
    setCursor(Qt::PointingHandCursor);
    // Takes the sidebar's full width but keeps the height from sizeHint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A click selects the row and takes the focus, as in a list; Tab reaches it too.
    setFocusPolicy(Qt::StrongFocus);
}

bool SettingsSidebarRow::showsFocusRing() const
{
    return FocusRing::shows(this);
}

void SettingsSidebarRow::keyPressEvent(QKeyEvent *event)
{
    // Accepting the key stops it from reaching the parent. Every other key, Space included, goes
    // to QAbstractButton's own handling.
    if (FocusRing::isReturnKey(event)) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SettingsSidebarRow::setSelectedPane(bool selected)
{
    // SettingsView sets this on every row at each pane rebuild, so unchanged rows skip the
    // repaint.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize SettingsSidebarRow::sizeHint() const
{
    const QFontMetrics title(SettingsText::font(14, QFont::DemiBold));
    const QFontMetrics subtitle(SettingsText::font(11));
    // The width of 200 is nominal, since the sidebar is fixed at 230. Height is both insets plus
    // both line heights plus the 1-pixel gap: with line heights of 17 and 13 it is 16 + 17 + 1 +
    // 13 = 47.
    return { 200, kVerticalInset * 2 + title.height() + 1 + subtitle.height() };
}

void SettingsSidebarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        QPainterPath path;
        // Radius 8, the same radius the focus ring is painted with below.
        path.addRoundedRect(QRectF(rect()), 8, 8);
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlphaF(0.25f);
        painter.fillPath(path, fill);
    }
    const QFont titleFont = SettingsText::font(14, QFont::DemiBold);
    const QFont subtitleFont = SettingsText::font(11);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subtitleMetrics(subtitleFont);
    const int textHeight = titleMetrics.height() + 1 + subtitleMetrics.height();
    // The two lines as one block are centred vertically; if the row is shorter than the block, top
    // goes negative.
    const int top = (height() - textHeight) / 2;

    const QColor text = palette().color(QPalette::WindowText);
    const QIcon icon = SymbolIcons::icon(SettingsPanes::symbolName(m_pane), text);
    // A 16 by 14 box centred vertically, shrunk by 1 on each side to 14 by 14 for the icon.
    const QRect symbol(kHorizontalInset, (height() - 14) / 2, kSymbolWidth, 14);
    icon.paint(&painter, symbol.adjusted(1, 0, -1, 0));

    const int textLeft = kHorizontalInset + kSymbolWidth + kSpacing;
    // Clamped at zero once the row is narrower than 36 + 10 = 46, so elidedText never gets a
    // negative width.
    const int textWidth = std::max(0, width() - textLeft - kHorizontalInset);
    painter.setPen(text);
    painter.setFont(titleFont);
    painter.drawText(QRect(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(SettingsPanes::title(m_pane), Qt::ElideRight, textWidth));
    // The subtitle uses the secondary colour and sits 1 pixel below the title's line.
    painter.setPen(StatusColors::secondaryLabel());
    painter.setFont(subtitleFont);
    painter.drawText(QRect(textLeft, top + titleMetrics.height() + 1, textWidth, subtitleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     subtitleMetrics.elidedText(SettingsPanes::subtitle(m_pane), Qt::ElideRight, textWidth));
    // Drawn last so the ring lies over the selection highlight.
    if (showsFocusRing())
        FocusRing::paint(painter, QRectF(rect()), 8, palette());
}
