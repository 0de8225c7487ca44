#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QString>

class QVariantAnimation;

// The face of every small inline action button of the repository cards (refresh, copy, ...):
// a symbol in an 18 x 18 rounded square that lights up while the pointer is over it. It is a
// button itself, so callers connect clicked() to their action; it draws no bezel.
//
// The whole rounded square (radius 5) takes the pointer and clicks, transparent corners of the
// glyph included. Hover changes fade over 0.12 s; a new icon always starts un-hovered. Tab reaches
// it (a click does not take the focus); it then shows the focus ring, and Space, Enter and Return
// press it.
class RepositoryInlineActionIcon : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int side = 18;
    static constexpr qreal cornerRadius = 5;
    static constexpr int glyphPointSize = 10;
    static constexpr int fadeMilliseconds = 120;
    // The glyph's opacity while not hovered, and the white background's while hovered.
    static constexpr qreal restingGlyphOpacity = 0.62;
    static constexpr qreal hoveredBackgroundOpacity = 0.07;

    RepositoryInlineActionIcon(const QString &systemName, const QColor &color, QWidget *parent = nullptr);

    QString systemName() const { return m_systemName; }
    void setSystemName(const QString &systemName);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    bool isHovered() const { return m_isHovered; }

    // The look the icon settles on for its hover state (what it draws once a fade has ended):
    // the glyph colour (`color` at full strength, or at 62 % while not hovered) and the
    // background (white at 7 % while hovered, otherwise transparent).
    QColor targetGlyphColor() const;
    QColor targetBackgroundColor() const;
    // 0 (resting) ... 1 (hovered); differs from the target while fading.
    qreal shownHoverAmount() const { return m_hoverAmount; }

    // The hover fade, fadeMilliseconds unless changed (0 switches at once).
    void setFadeDuration(int milliseconds);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    bool insideShape(const QPointF &pos) const;
    void setHovered(bool hovered);
    void reloadIcon();

    QString m_systemName;
    QColor m_color;
    QIcon m_icon;
    bool m_isHovered = false;
    qreal m_hoverAmount = 0;
    qreal m_fadeStart = 0;
    QVariantAnimation *m_fade;
};
