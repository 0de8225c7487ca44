/*
 * On X11 with the XInput extension, selects raw button presses of the master devices on every root
 * window, which catches presses anywhere on the display. Left and right presses go to the callback
 * on a later event-loop pass. Without an X11 connection or the extension the watcher does nothing.
 * Destruction removes the filter, and it clears the selection only while the application still
 * uses the same connection.
 */
#include "MenuBarPopoverPointerWatcher.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace {

// X button numbers: 1 is the left button and 3 the right; the middle button, 2, is ignored.
constexpr quint32 kLeftButton = 1;
constexpr quint32 kRightButton = 3;

xcb_connection_t *x11Connection()
{
    // A non-GUI application has no X11 connection to watch.
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!application)
        return nullptr;
    auto *x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

MenuBarPopoverPointerWatcher::MenuBarPopoverPointerWatcher(std::function<void()> onPress, QObject *parent)
    : QObject(parent)
    , m_onPress(std::move(onPress))
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    const xcb_query_extension_reply_t *input = xcb_get_extension_data(connection, &xcb_input_id);
    if (!input || !input->present)
        return;
    m_connection = connection;
    m_inputOpcode = input->major_opcode;
    // One root window per X screen; a selection on each root covers presses anywhere on that
    // screen.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it))
        m_roots.append(it.data->root);
    QCoreApplication::instance()->installNativeEventFilter(this);
    select(true);
}

MenuBarPopoverPointerWatcher::~MenuBarPopoverPointerWatcher()
{
    if (!isWatching())
        return;
    // The connection goes with the application; after that there is nothing to undo.
    if (QCoreApplication *application = QCoreApplication::instance()) {
        application->removeNativeEventFilter(this);
        // If the application now uses another connection, the stored one is not touched.
        if (x11Connection() == m_connection)
            select(false);
    }
}

void MenuBarPopoverPointerWatcher::select(bool watch)
{
    auto *connection = static_cast<xcb_connection_t *>(m_connection);
    // Master devices only, so the toolkit's own selections (made for all devices) stay as they are.
    struct
    {
        xcb_input_event_mask_t head;
        quint32 bits;
    } mask { { XCB_INPUT_DEVICE_ALL_MASTER, 1 },
             watch ? quint32(XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS) : 0 };
    for (quint32 root : std::as_const(m_roots))
        xcb_input_xi_select_events(connection, root, 1, &mask.head);
    // Flushed so the request goes out now instead of waiting in the buffer.
    xcb_flush(connection);
}

bool MenuBarPopoverPointerWatcher::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // Masking off the high bit, which marks events sent by another client, lets those events
    // through as well.
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    auto *generic = static_cast<xcb_ge_generic_event_t *>(message);
    // The extension's major opcode picks XInput events out of all generic events.
    if (generic->extension != m_inputOpcode || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS)
        return false;
    const quint32 button = static_cast<xcb_input_raw_button_press_event_t *>(message)->detail;
    if (button == kLeftButton || button == kRightButton) {
        // Not from inside the window system's event dispatch: the handler may close windows.
        QTimer::singleShot(0, this, [this] {
            if (m_onPress)
                m_onPress();
        });
    }
    // Selected here only, so nobody else waits for it.
    return true;
}
