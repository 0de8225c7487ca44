#pragma once

#include "views/settings/SettingsPane.h"

#include <QAbstractButton>

// One sidebar entry: the pane's symbol, title and subtitle on a rounded highlight while it is
// the selected pane. The whole row takes clicks. Tab and a click give it the focus; focus from the
// keyboard shows the focus ring, and Space, Enter and Return press it.
class SettingsSidebarRow : public QAbstractButton
{
    Q_OBJECT

public:
    explicit SettingsSidebarRow(SettingsPane pane, QWidget *parent = nullptr);

    SettingsPane pane() const { return m_pane; }
    bool isSelectedPane() const { return m_selected; }
    void setSelectedPane(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Whether it draws the focus ring: it has the focus, and the keyboard brought it.
    bool showsFocusRing() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    SettingsPane m_pane;
    bool m_selected = false;
};
