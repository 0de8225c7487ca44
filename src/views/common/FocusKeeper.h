#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

// Keeps the focus on the same control while part of a window is built anew: a card replaces its
// rows when its repository changes, and the control that had the focus would go with them, the
// next Tab starting again at the top of the window.
//
// A control is known by its roles: those of itself and of its parents below the scope that name
// one (setRole), outermost first, e.g. the subsection "Branches", the branch "main" and the copy
// button. A keeper made before the rebuild notes the roles of the control with the focus; when
// the keeper ends and that control is gone, the control of the same roles gets the focus, or,
// when there is none, the nearest one it was part of (a file row's branch row, a branch row's
// subsection header). The ring shows as it did on the control that went (KeyboardFocusTracker).
// A control that is still there keeps or loses the focus as Qt decides. Main thread only.
class FocusKeeper
{
public:
    // Names what `widget` stands for among the widgets around it. A widget inside it that names
    // no role of its own stands for it too: a row's own focusable chrome is the row.
    static void setRole(QWidget *widget, const QString &role);
    // The roles of `widget` and of its parents below `scope`, outermost first.
    static QStringList roles(const QWidget *widget, const QWidget *scope);

    // Notes the control inside `scope` that has the focus of its window, if one has.
    explicit FocusKeeper(QWidget *scope);
    ~FocusKeeper();
    Q_DISABLE_COPY_MOVE(FocusKeeper)

private:
    // The first control inside the scope that takes Tab, is enabled and shows (or will once the
    // layouts show the widgets just added), with exactly `roles`.
    QWidget *control(const QStringList &roles) const;

    QPointer<QWidget> m_scope;
    QPointer<QWidget> m_focus;
    bool m_noted = false;
    QStringList m_roles;
    bool m_fromKeyboard = false;
};
