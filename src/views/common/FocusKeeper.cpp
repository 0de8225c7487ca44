#include "views/common/FocusKeeper.h"

#include "views/common/KeyboardFocusTracker.h"

#include <QVariant>

namespace {

constexpr char kRoleProperty[] = "quorvaneFocusRole";

// Whether `widget` shows while `scope` does. A widget just added stays hidden until its layout
// shows it, on the next turn of the event loop; only one hidden on purpose stays so.
bool showsWithin(const QWidget *widget, const QWidget *scope)
{
    for (const QWidget *w = widget; w && w != scope; w = w->parentWidget()) {
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return false;
    }
    return true;
}

} // namespace

void FocusKeeper::setRole(QWidget *widget, const QString &role)
{
    widget->setProperty(kRoleProperty, role);
}

QStringList FocusKeeper::roles(const QWidget *widget, const QWidget *scope)
{
    QStringList result;
    for (const QWidget *w = widget; w && w != scope; w = w->parentWidget()) {
        const QString role = w->property(kRoleProperty).toString();
        if (!role.isEmpty())
            result.prepend(role);
    }
    return result;
}

FocusKeeper::FocusKeeper(QWidget *scope)
    : m_scope(scope)
{
    // The window's focus widget, not the application's: the window may be in the background
    // (the user saves a file in an editor), and gives the focus back when activated.
    QWidget *focus = scope->window()->focusWidget();
    if (!focus || !scope->isAncestorOf(focus))
        return;
    m_focus = focus;
    m_noted = true;
    m_roles = roles(focus, scope);
    m_fromKeyboard = KeyboardFocusTracker::focusCameFromKeyboard(focus);
}

FocusKeeper::~FocusKeeper()
{
    if (!m_noted || m_focus || !m_scope)
        return;
    for (QStringList wanted = m_roles;; wanted.removeLast()) {
        if (QWidget *found = control(wanted)) {
            KeyboardFocusTracker::giveFocus(found, m_fromKeyboard);
            return;
        }
        if (wanted.isEmpty())
            return;
    }
}

QWidget *FocusKeeper::control(const QStringList &roles) const
{
    const QList<QWidget *> widgets = m_scope->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if ((widget->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !widget->isEnabled()
            || widget->focusProxy() || !showsWithin(widget, m_scope))
            continue;
        if (FocusKeeper::roles(widget, m_scope) == roles)
            return widget;
    }
    return nullptr;
}
