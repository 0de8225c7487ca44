/*
 * Paints and drives the round discard button of a changed-file row. Enter and leave events set the
 * hover flag and repaint. circleColor turns that flag into the circle's fill, and paintEvent draws
 * the circle, the centred glyph and, when FocusRing allows, the focus ring.
 */
#include "views/card/FileChangeDiscardButton.h"

#include "views/common/FocusKeeper.h"
#include "views/common/FocusRing.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolIcons.h"

#include <QKeyEvent>
#include <QPainter>

FileChangeDiscardButton::FileChangeDiscardButton(int controlSize, QWidget *parent)
    : QAbstractButton(parent)
    , m_controlSize(controlSize)
{
    setFixedSize(controlSize, controlSize);
    // Tab reaches it; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    FocusKeeper::setRole(this, QStringLiteral("discard"));
}

QColor FileChangeDiscardButton::circleColor() const
{
    // Outside hover the circle is fully transparent, so only the orange glyph shows.
    if (!m_isHovered)
        return Qt::transparent;
    return StatusColors::withOpacity(StatusColors::color(StatusColor::Orange), hoveredFillOpacity);
}

QSize FileChangeDiscardButton::sizeHint() const
{
    return QSize(m_controlSize, m_controlSize);
}

void FileChangeDiscardButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(circleColor());
    painter.drawEllipse(frame);

    const QIcon icon = SymbolIcons::icon(QStringLiteral("arrow.uturn.backward.circle"),
                                         StatusColors::color(StatusColor::Orange));
    // The glyph rectangle is built at the origin and moved by the gap between the two centres: a
    // 20 px control has centre (10,10) and the 13 px glyph has centre (6,6), so it lands at (4,4).
    const QRect glyph(QPoint(0, 0), QSize(glyphSize, glyphSize));
    icon.paint(&painter, glyph.translated(frame.center().toPoint() - glyph.center()));
    if (FocusRing::shows(this))
        FocusRing::paintEllipse(painter, frame, palette());
}

void FileChangeDiscardButton::keyPressEvent(QKeyEvent *event)
{
    // Keys that FocusRing::isReturnKey accepts click the button here; every other key goes on to
    // QAbstractButton's own handling.
    if (FocusRing::isReturnKey(event)) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void FileChangeDiscardButton::enterEvent(QEnterEvent *event)
{
    m_isHovered = true;
    // Repaints so that circleColor's new fill shows at once.
    update();
    QAbstractButton::enterEvent(event);
}

void FileChangeDiscardButton::leaveEvent(QEvent *event)
{
    m_isHovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
