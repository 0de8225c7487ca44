/*
 * Stacks the content edge to edge and paints a tinted backdrop with a vertical shade over the
 * whole widget. followHostWindow keeps the top-level window set up through QuorvaneAppearance. It
 * runs from the constructor when a parent is given, from the chrome's own ParentChange and Show
 * events, and from an event filter on the tracked top-level widget, so moving the whole tree into
 * another one is also caught.
 */
#include "views/common/RepoRootChrome.h"

#include "views/common/QuorvaneAppearance.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

RepoRootChrome::RepoRootChrome(QWidget *content, qreal backdropOpacity, bool configuresHostWindow,
                               bool installsGlassMaterial, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_backdropOpacity(QuorvaneAppearance::clampedOpacity(backdropOpacity))
    , m_configuresHostWindow(configuresHostWindow)
    , m_installsGlassMaterial(installsGlassMaterial)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_content)
        layout->addWidget(m_content);
    if (parent)
        followHostWindow();
}

void RepoRootChrome::setBackdropOpacity(qreal opacity)
{
    const qreal clamped = QuorvaneAppearance::clampedOpacity(opacity);
    // The comparison uses the clamped value, so a request outside 0...1 that clamps to the current
    // opacity causes no repaint.
    if (clamped == m_backdropOpacity)
        return;
    m_backdropOpacity = clamped;
    update();
}

void RepoRootChrome::followHostWindow()
{
    if (!m_configuresHostWindow)
        return;
    QWidget *top = window();
    // The filter moves with the top, so only one window is watched at a time. The chrome never
    // filters itself, because its own event() already sees its ParentChange.
    if (top != m_trackedTop) {
        if (m_trackedTop)
            m_trackedTop->removeEventFilter(this);
        m_trackedTop = top;
        if (top != this)
            top->installEventFilter(this);
    }
    // This runs even when the top is unchanged, so every Show applies the window setup again.
    QuorvaneAppearance::configureHostWindow(top);
}

bool RepoRootChrome::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        followHostWindow();
    return QWidget::event(event);
}

bool RepoRootChrome::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_trackedTop && event->type() == QEvent::ParentChange)
        followHostWindow();
    return QWidget::eventFilter(watched, event);
}

void RepoRootChrome::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor tint = QuorvaneAppearance::appBackdropTintBase();
    tint.setAlphaF(float(m_backdropOpacity));
    painter.fillRect(rect(), tint);

    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.045f));
    shade.setColorAt(0.5, Qt::transparent);
    shade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.14f));
    painter.fillRect(rect(), shade);
}
