#pragma once

#include <QDebug>

#include <optional>

// The values that decide the picture of the tray icon; the icon is redrawn only when
// this value changes.
class MenuBarIconRenderState
{
public:
    MenuBarIconRenderState() = default;
    MenuBarIconRenderState(int gitBadgeCount, std::optional<int> runnerBusyCount, bool awakeActive,
                           int unreadableCount = 0);

    // Repositories that are not clean, the unreadable ones included; 0 when the count is not shown.
    int gitBadgeCount() const { return m_gitBadgeCount; }
    // Busy runners; absent when no runner count is shown.
    std::optional<int> runnerBusyCount() const { return m_runnerBusyCount; }
    // Keep-awake is active.
    bool awakeActive() const { return m_awakeActive; }
    // Configured repositories the last scan could not read; shown whether counts are or not.
    int unreadableCount() const { return m_unreadableCount; }

    friend bool operator==(const MenuBarIconRenderState &, const MenuBarIconRenderState &) = default;

private:
    int m_gitBadgeCount = 0;
    std::optional<int> m_runnerBusyCount;
    bool m_awakeActive = false;
    int m_unreadableCount = 0;
};

QDebug operator<<(QDebug debug, const MenuBarIconRenderState &state);
