#pragma once

#include <QWidget>

// A labelled settings row: title and subtitle on the left, the control on the right. The row
// has no inset of its own; SettingsRow::inset gives the one the panes use inside a card.
class SettingsRow : public QWidget
{
    Q_OBJECT

public:
    SettingsRow(const QString &title, const QString &subtitle, QWidget *control, QWidget *parent = nullptr);

    QWidget *control() const { return m_control; }

    // The row wrapped with 14 on the left and right and 10 at top and bottom.
    static QWidget *inset(SettingsRow *row);
    // A divider line inset 14 from the leading edge, between rows of a card.
    static QWidget *divider(int leadingInset = 14);

private:
    QWidget *m_control;
};
