#pragma once

#include <QAbstractButton>

// The discard button of a changed-file row: the orange "arrow.uturn.backward.circle" symbol
// (13 px) centred on a circle of the control's size, which is tinted orange at 26 % while the
// pointer is over the button. It draws no bezel. Tab reaches it (a click does not take the
// focus); it then shows the focus ring, and Space, Enter and Return press it.
class FileChangeDiscardButton : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int glyphSize = 13;
    static constexpr qreal hoveredFillOpacity = 0.26;

    explicit FileChangeDiscardButton(int controlSize, QWidget *parent = nullptr);

    bool isHovered() const { return m_isHovered; }
    // The circle's fill: orange at 26 % while hovered, otherwise transparent.
    QColor circleColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_controlSize;
    bool m_isHovered = false;
};
