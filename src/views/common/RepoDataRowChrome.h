#pragma once

#include <QWidget>

class QVariantAnimation;

// A list row of the cards and the runner table: the content with `leading` and `trailing`
// padding, at least `minHeight` high and centred vertically, on a rounded highlight (radius 6)
// that shows when the row is active (chosen by the caller) or under the pointer. The whole
// rectangle of the row counts for hovering. Highlight changes fade over 0.12 s. Given a focus
// policy by its owner, it shows the focus ring while it has the focus.
class RepoDataRowChrome : public QWidget
{
    Q_OBJECT

public:
    // The opacities of the white fill and of the 0.5 wide white outline.
    struct Highlight
    {
        qreal fill = 0;
        qreal outline = 0;
        bool operator==(const Highlight &) const = default;
    };

    static constexpr int fadeMilliseconds = 120;
    static constexpr qreal cornerRadius = 6;
    static constexpr qreal outlineWidth = 0.5;

    // Active: fill and outline 0.055; hovered: fill 0.045, outline 0.055; otherwise neither.
    static Highlight highlightFor(bool isActive, bool isHovered);

    RepoDataRowChrome(QWidget *content, qreal leading, qreal trailing, qreal minHeight, bool isActive,
                      QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    int minHeight() const { return m_minHeight; }
    bool isActive() const { return m_isActive; }
    void setActive(bool active);
    bool isHovered() const { return m_isHovered; }

    // What the row should show now, and what it draws (the two differ while fading).
    Highlight targetHighlight() const { return highlightFor(m_isActive, m_isHovered); }
    Highlight shownHighlight() const { return m_shown; }

    // The length of a highlight fade, fadeMilliseconds unless changed (0 switches at once).
    void setFadeDuration(int milliseconds);
    int fadeDuration() const;

    // The content's own, but never lower than the row's least height.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setHovered(bool hovered);
    void fadeToTarget();

    QWidget *m_content;
    int m_minHeight;
    bool m_isActive;
    bool m_isHovered = false;
    Highlight m_shown;
    Highlight m_fadeStart;
    QVariantAnimation *m_fade;
};
