#include "views/common/KeyboardFocusTracker.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

#include <utility>

namespace {

constexpr char kKeyboardFocusProperty[] = "quorvaneKeyboardFocus";

bool cameFromKeyboard(const QWidget *widget)
{
    return widget->property(kKeyboardFocusProperty).toBool();
}

void setCameFromKeyboard(QWidget *widget, bool keyboard)
{
    if (cameFromKeyboard(widget) == keyboard)
        return;
    widget->setProperty(kKeyboardFocusProperty, keyboard);
    widget->update();
}

void installTracker()
{
    KeyboardFocusTracker::install();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installTracker)

KeyboardFocusTracker::KeyboardFocusTracker(QObject *parent)
    : QObject(parent)
{ }

void KeyboardFocusTracker::install()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->findChild<KeyboardFocusTracker *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new KeyboardFocusTracker(app));
}

bool KeyboardFocusTracker::hasKeyboardFocus(const QWidget *widget)
{
    return widget->hasFocus() && cameFromKeyboard(widget);
}

bool KeyboardFocusTracker::focusCameFromKeyboard(const QWidget *widget)
{
    return cameFromKeyboard(widget);
}

void KeyboardFocusTracker::giveFocus(QWidget *widget, bool fromKeyboard)
{
    // The focus-in marks the control as clicked; it is marked as asked right after.
    widget->setFocus(Qt::OtherFocusReason);
    setCameFromKeyboard(widget, fromKeyboard);
}

bool KeyboardFocusTracker::eventFilter(QObject *watched, QEvent *event)
{
    // Qt also sends focus events to the style.
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::FocusOut: {
        // Qt moves the focus on, as Tab would, from a control disabled or hidden while it had
        // it; the control is already marked so when it is told.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        m_handingOn = (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            && (!widget->isEnabled() || !widget->isVisible());
        m_handedOnFromKeyboard = m_handingOn && cameFromKeyboard(widget);
        break;
    }
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const bool handedOn = std::exchange(m_handingOn, false);
        switch (reason) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
            setCameFromKeyboard(widget, handedOn ? m_handedOnFromKeyboard : true);
            break;
        case Qt::ShortcutFocusReason:
            setCameFromKeyboard(widget, true);
            break;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
        case Qt::MenuBarFocusReason:
            // Coming back with the window or from a popup, the focus shows what it showed before.
            break;
        default:
            setCameFromKeyboard(widget, false);
            break;
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A click on the control that has the focus hides the ring Tab showed.
        if (QWidget *focus = QApplication::focusWidget();
            focus && (focus == widget || focus->isAncestorOf(widget)))
            setCameFromKeyboard(focus, false);
        m_handingOn = false;
        break;
    case QEvent::KeyPress:
        m_handingOn = false;
        break;
    default:
        break;
    }
    return false;
}
