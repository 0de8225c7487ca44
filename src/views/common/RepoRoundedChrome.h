#pragma once

#include <QColor>
#include <QWidget>

// A rounded rectangle of `radius` filling the widget behind its content: filled with `fill`,
// outlined with `outline` at `outlineWidth` (no outline at width 0). The content fills the
// chrome without margins. Used for the repository cards (repoPanelChrome) and the runner panel
// (repoGroupChrome).
class RepoRoundedChrome : public QWidget
{
    Q_OBJECT

public:
    RepoRoundedChrome(QWidget *content, qreal radius, const QColor &fill, const QColor &outline,
                      qreal outlineWidth, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    qreal radius() const { return m_radius; }
    QColor fill() const { return m_fill; }
    QColor outline() const { return m_outline; }
    qreal outlineWidth() const { return m_outlineWidth; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_content;
    qreal m_radius;
    QColor m_fill;
    QColor m_outline;
    qreal m_outlineWidth;
};
