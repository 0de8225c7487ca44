#pragma once

#include <QPointer>
#include <QWidget>

// The background of the main view, in the main window and in the tray popup: behind its content
// it paints the backdrop tint at the backdrop opacity (kept to 0...1), then a top-to-bottom
// shade from white at 0.045 through clear to black at 0.14.
//
// With `configuresHostWindow` it makes the window it is placed in translucent, so the tint is
// the window's only background: when it is put into a widget tree, when that tree is put into
// another, and again whenever it is shown. Place it before the window is first shown. Without
// it the host window keeps its own background. `installsGlassMaterial` is kept for callers
// that ask, but draws nothing: Qt has no behind-window blur.
class RepoRootChrome : public QWidget
{
    Q_OBJECT

public:
    RepoRootChrome(QWidget *content, qreal backdropOpacity, bool configuresHostWindow,
                   bool installsGlassMaterial, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    // Already kept to 0...1.
    qreal backdropOpacity() const { return m_backdropOpacity; }
    void setBackdropOpacity(qreal opacity);
    bool configuresHostWindow() const { return m_configuresHostWindow; }
    bool installsGlassMaterial() const { return m_installsGlassMaterial; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void followHostWindow();

    QWidget *m_content;
    qreal m_backdropOpacity;
    bool m_configuresHostWindow;
    bool m_installsGlassMaterial;
    // The top of the widget tree the chrome is in, watched for being put into another tree.
    QPointer<QWidget> m_trackedTop;
};
