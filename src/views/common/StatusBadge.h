#pragma once

#include <QColor>
#include <QWidget>

// A title and a value side by side in a tinted capsule: "Git Clean", "Sync Behind 2". The
// title is secondary, the value drawn in the badge's colour, and the capsule filled with that
// colour at opacity 0.1. It shows no tooltip and takes no clicks.
class StatusBadge : public QWidget
{
    Q_OBJECT

public:
    StatusBadge(const QString &title, const QString &value, const QColor &color, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString value() const { return m_value; }
    QColor color() const { return m_color; }
    void setContent(const QString &title, const QString &value, const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QString m_value;
    QColor m_color;
};
