/*
 * Turns a WindowStyleMask into Qt window flags and builds a SettingsWindow with them. It centres
 * the window on the given or primary screen, lets a restored autosaved frame override that
 * position, and finally fits the window inside its screen. present brings an existing window
 * forward.
 */
#include "SettingsWindowFactory.h"

#include "SettingsWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

namespace SettingsWindowFactory {

Qt::WindowFlags windowFlags(WindowStyleMask styleMask)
{
    // CustomizeWindowHint turns off the default decorations, so only the hints added below appear.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    if (styleMask.testFlag(WindowStyle::Titled))
        flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    else
        flags |= Qt::FramelessWindowHint;
    if (styleMask.testFlag(WindowStyle::Closable))
        flags |= Qt::WindowCloseButtonHint;
    if (styleMask.testFlag(WindowStyle::Miniaturizable))
        flags |= Qt::WindowMinimizeButtonHint;
    if (styleMask.testFlag(WindowStyle::Resizable))
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

SettingsWindow *makeWindow(const QSize &size, const QString &title, WindowStyleMask styleMask,
                           QWidget *contentView, const QString &autosaveName,
                           SettingsWindowDelegate *delegate, QScreen *screen)
{
    auto *window = new SettingsWindow;
    window->setWindowFlags(windowFlags(styleMask));
    // A window that cannot be resized gets equal minimum and maximum sizes.
    if (styleMask.testFlag(WindowStyle::Resizable))
        window->resize(size);
    else
        window->setFixedSize(size);
    window->setWindowTitle(title);
    // Closing only hides: the owner decides when the window goes away.
    window->setAttribute(Qt::WA_DeleteOnClose, false);

    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        window->setScreen(screen);
        // Centres the size in the available area. For example, 800×600 in (0, 24, 1920, 1056)
        // gives the top-left (560, 252).
        window->move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, screen->availableGeometry())
                         .topLeft());
    }

    window->setContentView(contentView);
    window->setDelegate(delegate);
    // Last, so a kept frame wins over the centred position.
    if (!autosaveName.isEmpty() && window->setFrameAutosaveName(autosaveName)) {
        // A kept frame opens on the screen it was kept on, while that screen is there.
        if (QScreen *kept = QGuiApplication::screenAt(window->geometry().center()))
            window->setScreen(kept);
    }
    // Runs after the content is set, so the content's minimum size is counted when fitting.
    window->fitInsideScreen();
    return window;
}

void present(QWidget *window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace SettingsWindowFactory
