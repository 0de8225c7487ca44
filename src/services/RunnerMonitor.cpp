#include "services/RunnerMonitor.h"

RunnerMonitor::RunnerMonitor(std::function<AppConfiguration()> configurationProvider, QObject *parent)
    : QObject(parent)
    , m_configurationProvider(std::move(configurationProvider))
{
    startPeriodicRefresh();
    refreshNow(true);
}

void RunnerMonitor::startPeriodicRefresh()
{
    // No runner scan yet, so there is nothing to repeat.
}

void RunnerMonitor::refreshNow(bool force)
{
    // No runner scan yet: the monitor stays empty.
    Q_UNUSED(force);
}
