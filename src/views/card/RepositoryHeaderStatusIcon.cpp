/*
 * Paints a status symbol over a faint rounded square of its own colour in a fixed square widget;
 * setSymbol swaps symbol or colour and schedules a repaint.
 */
#include "views/card/RepositoryHeaderStatusIcon.h"

#include "views/common/QuorvaneAppearance.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolIcons.h"

#include <QPainter>

namespace {

constexpr int frameExtent = 20;
constexpr int glyphSize = 13;

} // namespace

RepositoryHeaderStatusIcon::RepositoryHeaderStatusIcon(const QString &systemName, const QColor &color,
                                                       QWidget *parent)
    : QWidget(parent)
    , m_systemName(systemName)
    , m_color(color)
{
    setFixedSize(frameExtent, frameExtent);
}

void RepositoryHeaderStatusIcon::setSymbol(const QString &systemName, const QColor &color)
{
    // An unchanged symbol and colour skip update(), so repeated calls cost no repaint.
    if (systemName == m_systemName && color == m_color)
        return;
    m_systemName = systemName;
    m_color = color;
    update();
}

void RepositoryHeaderStatusIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(StatusColors::withOpacity(m_color, 0.1));
    painter.drawPath(QuorvaneAppearance::roundedShape(QRectF(rect()), 5));
    const QIcon icon = SymbolIcons::icon(m_systemName, m_color);
    // The glyph is centred by integer halving: (20 − 13) / 2 = 3, so it spans 3 to 16, leaving 3
    // pixels left and above and 4 right and below.
    const int offset = (frameExtent - glyphSize) / 2;
    icon.paint(&painter, QRect(offset, offset, glyphSize, glyphSize));
}
