#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

// An indeterminate progress spinner: a ring of spokes whose brightness turns, for "work is
// running" without a measure of how much. It turns only while visible.
class ActivitySpinner : public QWidget
{
    Q_OBJECT

public:
    // The platform's control sizes, as diameters in pixels.
    static constexpr int miniDiameter = 10;
    static constexpr int smallDiameter = 16;
    static constexpr int regularDiameter = 32;

    explicit ActivitySpinner(int diameter = smallDiameter, QWidget *parent = nullptr);

    int diameter() const { return m_diameter; }
    bool isAnimating() const;

    QSize sizeHint() const override { return QSize(m_diameter, m_diameter); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_diameter;
    int m_step = 0;
    QTimer *m_timer;
};
