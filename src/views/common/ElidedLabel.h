#pragma once

#include <QColor>
#include <QWidget>

// One line of text in one colour that never wraps. When narrower than its text it either ends
// in an ellipsis (eliding) or insists on its full width (not eliding). Its preferred width is
// the whole text. The text is drawn as outside text (OutsideText::shown); text() stays as set.
class ElidedLabel : public QWidget
{
    Q_OBJECT

public:
    explicit ElidedLabel(const QString &text = QString(), QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool elides() const { return m_elides; }
    void setElides(bool elides);
    // Where the ellipsis goes; at the end unless changed.
    Qt::TextElideMode elideMode() const { return m_elideMode; }
    void setElideMode(Qt::TextElideMode mode);

    // The text as it is drawn at the current width.
    QString displayedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_color;
    bool m_elides = true;
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
};
