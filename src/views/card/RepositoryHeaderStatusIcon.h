#pragma once

#include <QColor>
#include <QWidget>

// The repository's status symbol in its status colour, centred in a 20 × 20 frame on a rounded
// square of the same colour at opacity 0.1.
class RepositoryHeaderStatusIcon : public QWidget
{
    Q_OBJECT

public:
    RepositoryHeaderStatusIcon(const QString &systemName, const QColor &color, QWidget *parent = nullptr);

    QString systemName() const { return m_systemName; }
    QColor color() const { return m_color; }
    void setSymbol(const QString &systemName, const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_systemName;
    QColor m_color;
};
