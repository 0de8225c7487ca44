/*
 * Holds the values that decide the tray icon, with a debug printer for them. The printer writes
 * the four fields in declaration order and shows "none" when no runner count is present.
 */
#include "models/MenuBarIconRenderState.h"

MenuBarIconRenderState::MenuBarIconRenderState(int gitBadgeCount, std::optional<int> runnerBusyCount,
                                               bool awakeActive, int unreadableCount)
    : m_gitBadgeCount(gitBadgeCount)
    , m_runnerBusyCount(runnerBusyCount)
    , m_awakeActive(awakeActive)
    , m_unreadableCount(unreadableCount)
{ }

QDebug operator<<(QDebug debug, const MenuBarIconRenderState &state)
{
    // Restores the stream's spacing and quoting when the function returns, so nospace() below does
    // not leak to the caller.
    QDebugStateSaver saver(debug);
    debug.nospace() << "MenuBarIconRenderState(git " << state.gitBadgeCount() << ", runners ";
    if (state.runnerBusyCount())
        debug << *state.runnerBusyCount();
    else
        debug << "none";
    debug << ", awake " << state.awakeActive() << ", unreadable " << state.unreadableCount() << ')';
    return debug;
}
