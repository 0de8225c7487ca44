#pragma once

#include <QMenu>
#include <QPointer>

#include <memory>

class QStyle;

// The toolbar's Sort menu: plain entries (not checkable) with the order's symbol before the
// title, and the "checkmark" symbol at the trailing end of the chosen entry's row, as on the
// original menu; the rows are widened to keep room for it. Main thread only.
class SortMenu : public QMenu
{
    Q_OBJECT

public:
    explicit SortMenu(QWidget *parent = nullptr);
    ~SortMenu() override;

    // The entry that carries the checkmark; null for none. Must be one of the menu's actions.
    QAction *chosenAction() const { return m_chosen; }
    void setChosenAction(QAction *action);

    // Where the checkmark of `action`'s row is drawn (whether or not it is the chosen one), in
    // the menu's coordinates; empty when the action is not in the menu.
    QRect checkmarkRect(QAction *action) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<QStyle> m_style;
    QPointer<QAction> m_chosen;
};
