#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>

#include <functional>

// Reports presses of the left or right mouse button anywhere on an X11 display, in this
// application's windows or any other's, without grabbing the pointer: it listens to the X
// server's raw button events on the root windows, so every press still goes to the window it
// was meant for. Other window systems report nothing. Main thread only.
class MenuBarPopoverPointerWatcher : public QObject, public QAbstractNativeEventFilter
{
public:
    // `onPress` runs on a later pass of the event loop after each press.
    explicit MenuBarPopoverPointerWatcher(std::function<void()> onPress, QObject *parent = nullptr);
    ~MenuBarPopoverPointerWatcher() override;

    // Whether presses are reported here (an X11 display with the XInput extension).
    bool isWatching() const { return !m_roots.isEmpty(); }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void select(bool watch);

    std::function<void()> m_onPress;
    void *m_connection = nullptr;
    QList<quint32> m_roots;
    quint8 m_inputOpcode = 0;
};
