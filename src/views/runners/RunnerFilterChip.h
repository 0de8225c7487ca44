#pragma once

#include <QAbstractButton>
#include <QColor>

// A filter chip of the runner panel: a title and a count on the badge chrome, lit green while
// its filter is on; or the Clear chip (a symbol and "Clear", no count). The tooltip says what
// a click does. Draws no bezel; the caller connects clicked().
class RunnerFilterChip : public QAbstractButton
{
    Q_OBJECT

public:
    RunnerFilterChip(const QString &title, const QString &value, bool isSelected, QWidget *parent = nullptr);
    // The Clear chip.
    static RunnerFilterChip *clearChip(QWidget *parent = nullptr);

    QString title() const { return text(); }
    QString value() const { return m_value; }
    bool isSelected() const { return m_isSelected; }
    bool isClearChip() const { return !m_symbol.isEmpty(); }
    QColor titleColor() const;
    QColor valueColor() const;
    QColor fill() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int symbolSize() const;

    QString m_value;
    bool m_isSelected;
    QString m_symbol;
};
