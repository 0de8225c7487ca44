#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

class QScreen;

// The tray icon's popover: a frameless tool window above the others with a translucent rounded
// backdrop that hosts one content widget at a fixed size. It takes the focus when shown but never
// grabs the pointer; MenuBarPopoverCloseMonitor closes it on a click elsewhere.
class MenuBarPopover : public QWidget
{
    Q_OBJECT

public:
    explicit MenuBarPopover(QWidget *parent = nullptr);
    ~MenuBarPopover() override;

    bool isShown() const { return isVisible(); }

    // Takes ownership of `content` (reparented into the popover) and drops the previous one.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    // The fixed size of the window and so of its content.
    void setContentSize(const QSize &size);
    QSize contentSize() const { return size(); }

    // 0 (clear) to 1 (opaque) backdrop behind the content.
    void setBackdropOpacity(double opacity);
    double backdropOpacity() const { return m_backdropOpacity; }

    // Shows the popover next to `anchor` (screen coordinates; empty means "at the cursor"),
    // opening from `preferredEdge` of it when there is room, inside the anchor's screen.
    void showRelativeTo(const QRect &anchor, Qt::Edge preferredEdge = Qt::BottomEdge);

    // Closes it if shown; closed() follows.
    void performClose();

    // The screen whose area holds the popover for this anchor: the one under the anchor's
    // centre, else the one under the cursor, else the primary screen (none without screens).
    static QScreen *screenForAnchor(const QRect &anchor);

Q_SIGNALS:
    // The popover was shown.
    void shown();
    // The popover was hidden, whatever closed it.
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QPointer<QWidget> m_content;
    double m_backdropOpacity = 0.55;
};
