#pragma once

#include <QObject>

class QWidget;

// Tells, for every widget of the application, whether its focus came from the keyboard, so the
// focus ring shows after Tab but not after a click. A focus that Qt hands on from a control that
// was just disabled or hidden (a button that disables itself when pressed) counts as the
// keyboard's only when that control's focus did: a click never leaves a ring on the neighbour.
// Installed on the application when it is made. Main thread only.
class KeyboardFocusTracker : public QObject
{
    Q_OBJECT

public:
    // Whether `widget` has the focus and the keyboard brought it there.
    static bool hasKeyboardFocus(const QWidget *widget);
    // Whether the keyboard brought `widget` its last focus; it may have lost it since, or its
    // window may be in the background.
    static bool focusCameFromKeyboard(const QWidget *widget);
    // Gives `widget` the focus (or the focus its window gives back when activated) as the
    // keyboard did, or not: for a control that stands in for one just rebuilt, whose ring it
    // shows or hides as the old one did.
    static void giveFocus(QWidget *widget, bool fromKeyboard);

    // Filters the application's events; called when the application is made.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit KeyboardFocusTracker(QObject *parent);

    // Whether the next focus-in is one Qt hands on from a control that lost it while disabled
    // or hidden, and whether that control's focus came from the keyboard.
    bool m_handingOn = false;
    bool m_handedOnFromKeyboard = false;
};
