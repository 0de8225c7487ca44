#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWidget;

// Keeps a top-level window's frame between launches under a name (QSettings
// saveGeometry/restoreGeometry under "WindowFrames/<name>"): written a short while after the
// shown window stops moving or resizing, and when the app quits or this goes away with such a
// write still pending. Moves of a hidden window (before the first show) are not frames the user
// chose and start no write. Without a name nothing is read or written.
class WindowFrameAutosave : public QObject
{
    Q_OBJECT

public:
    WindowFrameAutosave(QWidget *window, const QString &name = QString(), QObject *parent = nullptr);
    ~WindowFrameAutosave() override;

    void setName(const QString &name) { m_name = name; }
    QString name() const { return m_name; }

    // Takes the frame kept under the name; returns whether there was one.
    bool restore();
    // Writes the current frame under the name now.
    void save();

    // How long after the last move or resize the frame is written (a drag sends many).
    void setSaveDelay(int milliseconds) { m_saveTimer.setInterval(milliseconds); }

    // Also writes when the window is hidden, and when the app quits while it is shown: for a
    // window that is hidden rather than closed, whose frame is kept even if never moved.
    void setSavesOnHideAndQuit(bool saves) { m_savesOnHideAndQuit = saves; }

    // The QSettings key that holds the frame kept under `name`.
    static QString settingsKey(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    QString m_name;
    QTimer m_saveTimer;
    bool m_savesOnHideAndQuit = false;
};
