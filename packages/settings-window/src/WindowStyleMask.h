#pragma once

#include <QFlags>

// The decorations a window gets, with the bit values of the macOS style mask so that 15 still
// means titled, closable, miniaturizable and resizable.
enum class WindowStyle {
    Titled = 1 << 0,
    Closable = 1 << 1,
    Miniaturizable = 1 << 2,
    Resizable = 1 << 3,
};
Q_DECLARE_FLAGS(WindowStyleMask, WindowStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(WindowStyleMask)
