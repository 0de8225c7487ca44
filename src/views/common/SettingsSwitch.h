#pragma once

#include <QAbstractButton>

// A checkable on/off switch drawn as a pill with a knob; a click toggles it.
class SettingsSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit SettingsSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
