#pragma once

#include "WindowFrameAutosave.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class SettingsWindowDelegate;

// A plain top-level window around one content widget. Closing hides it and tells the delegate;
// the window object itself stays alive until its owner deletes it, so it can be shown again.
// With a frame autosave name the window takes the frame kept under that name and keeps its
// frame there (QSettings saveGeometry/restoreGeometry) when it closes, goes away, the app quits,
// or a short while after it stops moving or resizing.
class SettingsWindow : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsWindow(QWidget *parent = nullptr);
    ~SettingsWindow() override;

    // The content fills the window without margins; its minimum size becomes the window's,
    // except on a screen too small for it (see fitInsideScreen). A previous content widget is
    // deleted. Null leaves the window empty.
    void setContentView(QWidget *content);
    QWidget *contentView() const { return m_content; }

    void setDelegate(SettingsWindowDelegate *delegate) { m_delegate = delegate; }
    SettingsWindowDelegate *delegate() const { return m_delegate; }

    // Takes the frame kept under `name` when there is one (returns whether it did) and keeps
    // the frame under it from now on. An empty name stops keeping the frame.
    bool setFrameAutosaveName(const QString &name);
    QString frameAutosaveName() const { return m_frameAutosave.name(); }

    // Shrinks and moves the window as little as needed for its frame to lie inside the available
    // geometry of its screen. Where that is smaller than the content's minimum, the minimum
    // gives way (the content scrolls) and comes back on a larger screen. A window not yet framed
    // by the window manager is fitted again once it is.
    void fitInsideScreen();

    // Writes the current frame under the autosave name; does nothing without a name.
    void saveFrame();

    // How long after the last move or resize the frame is written (a drag sends many).
    void setFrameSaveDelay(int milliseconds) { m_frameAutosave.setSaveDelay(milliseconds); }

    // The QSettings key that holds the frame kept under `name`.
    static QString frameSettingsKey(const QString &name);

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fitOnceFramed();

    QPointer<QWidget> m_content; // content deleted elsewhere must not be deleted again
    SettingsWindowDelegate *m_delegate = nullptr;
    QSize m_contentMinimum;
    bool m_fitsOnceFramed = false;
    WindowFrameAutosave m_frameAutosave { this };
};
