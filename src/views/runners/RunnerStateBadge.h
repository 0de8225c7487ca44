#pragma once

#include <QColor>
#include <QWidget>

// One short text on the badge chrome, tinted with its own colour: the "online", "offline",
// "busy" and "idle" badges of a runner row (9 px semibold; green when healthy, orange not), and
// the grey "last seen …" of a runner whose state is not known now.
class RunnerStateBadge : public QWidget
{
    Q_OBJECT

public:
    RunnerStateBadge(const QString &text, bool healthy, QWidget *parent = nullptr);
    // A neutral badge: neither healthy nor not.
    static RunnerStateBadge *unknown(const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    bool healthy() const { return m_healthy; }
    QColor color() const;
    // The colour at opacity 0.085.
    QColor fill() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    bool m_healthy;
    bool m_unknown = false;
};
