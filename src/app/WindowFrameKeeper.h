#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWidget;

// Keeps a top-level window's frame between launches under a name, as the settings window keeps
// its own (QSettings saveGeometry/restoreGeometry under the same "WindowFrames/" keys): written
// a short while after the shown window stops moving or resizing, when it is hidden, and when
// the app quits. Frames of a window never shown are not the user's and are not kept.
class WindowFrameKeeper : public QObject
{
    Q_OBJECT

public:
    WindowFrameKeeper(QWidget *window, const QString &name, QObject *parent = nullptr);
    ~WindowFrameKeeper() override;

    // Takes the kept frame, on the screen it was kept on while that screen is there; returns
    // whether there was one. The caller fits the window into its screen afterwards.
    bool restore();
    void save();

    void setSaveDelay(int milliseconds) { m_saveTimer.setInterval(milliseconds); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    QString m_name;
    QTimer m_saveTimer;
};
