/*
 * Hosts one content widget in a frameless tool window and paints a translucent rounded backdrop
 * behind it. It places itself next to an anchor, using MenuBarPopoverPlacement on the screen
 * chosen for that anchor. Show and hide events become the shown() and closed() signals. Swapping
 * the content goes through the layout: the old widget is hidden at once and deleted later.
 */
#include "MenuBarPopover.h"

#include "MenuBarPopoverPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr qreal kCornerRadius = 10.0;

} // namespace

MenuBarPopover::MenuBarPopover(QWidget *parent)
    // Not a popup: a popup grabs the pointer, and the click that closes it would never reach the
    // window it was meant for.
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // Keeps the corners outside the rounded path transparent, because paintEvent fills only the
    // path.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Quorvane"));
    auto *layout = new QVBoxLayout(this);
    // With no margins or spacing, the content fills the whole window, whose fixed size comes from
    // setContentSize.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

MenuBarPopover::~MenuBarPopover() = default;

void MenuBarPopover::setContent(QWidget *content)
{
    // Setting the same widget again does nothing; otherwise it would be scheduled for deletion
    // below while still being the content.
    if (m_content == content)
        return;
    if (m_content) {
        layout()->removeWidget(m_content);
        m_content->hide();
        // Later, so a content that asked for the change from one of its own handlers survives it.
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        // Reparenting makes the popover the owner. A null content leaves the popover empty.
        content->setParent(this);
        layout()->addWidget(content);
        content->show();
    }
}

void MenuBarPopover::setContentSize(const QSize &size)
{
    setFixedSize(size);
}

void MenuBarPopover::setBackdropOpacity(double opacity)
{
    // For example, 1.5 becomes 1.0 and -0.2 becomes 0.0.
    m_backdropOpacity = std::clamp(opacity, 0.0, 1.0);
    update();
}

QScreen *MenuBarPopover::screenForAnchor(const QRect &anchor)
{
    if (!anchor.isEmpty()) {
        if (QScreen *screen = QGuiApplication::screenAt(anchor.center()))
            return screen;
    }
    if (QScreen *screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    return QGuiApplication::primaryScreen();
}

void MenuBarPopover::showRelativeTo(const QRect &anchor, Qt::Edge preferredEdge)
{
    // The effective anchor is never empty, so screenForAnchor tries the cursor only when no screen
    // lies under the anchor's centre.
    const QRect effective = MenuBarPopoverPlacement::effectiveAnchor(anchor, QCursor::pos());
    QScreen *screen = screenForAnchor(effective);
    if (screen) {
        setScreen(screen);
        // Placement uses the current size, so the content size must be set before this call.
        move(MenuBarPopoverPlacement::topLeft(effective, size(), screen->availableGeometry(), preferredEdge));
    } else {
        // With no screen there is no area to place into, so the window goes to the anchor's
        // bottom-left corner without clamping.
        move(effective.bottomLeft());
    }
    show();
    raise();
    activateWindow();
}

void MenuBarPopover::performClose()
{
    if (isVisible())
        close();
}

void MenuBarPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor backdrop = palette().color(QPalette::Window);
    backdrop.setAlphaF(m_backdropOpacity);
    QPainterPath path;
    // Inset by half a pixel so that the 1-pixel outline lies on whole pixels and is not cut off at
    // the window edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    painter.fillPath(path, backdrop);
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.12);
    painter.setPen(QPen(edge, 1.0));
    painter.drawPath(path);
}

void MenuBarPopover::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Q_EMIT shown();
}

void MenuBarPopover::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Runs for every hide, including the close() from performClose.
    Q_EMIT closed();
}
