#include "services/scanning/MonitoredRepositoryPaths.h"

#include "services/core/RepositoryIdentities.h"
#include "services/scanning/TimerInterval.h"

#include <QTimer>

MonitoredRepositoryPaths::MonitoredRepositoryPaths(const QStringList &configuredPaths, QObject *parent,
                                                   KeyLookUp lookUp)
    : QObject(parent)
    , m_lookUp(lookUp ? std::move(lookUp) : KeyLookUp(&RepositoryIdentities::key))
{
    setConfiguredPaths(configuredPaths);
}

MonitoredRepositoryPaths::~MonitoredRepositoryPaths()
{
    m_alive->store(false);
}

void MonitoredRepositoryPaths::setConfiguredPaths(const QStringList &paths)
{
    if (m_generation > 0 && paths == m_configured)
        return;
    m_configured = paths;
    m_paths = RepositoryIdentities::firstOfEach(paths, m_keys);
    startLookUp();
}

std::optional<QString> MonitoredRepositoryPaths::find(const QString &path) const
{
    const QString spelled = RepositoryIdentities::spelledKey(path);
    const QString key = m_lookUp(path);
    for (const QString &monitored : m_paths) {
        if (RepositoryIdentities::spelledKey(monitored) == spelled)
            return monitored;
        // A path added since the last look-up came back (one just added, say) is looked up here.
        const auto known = m_keys.constFind(monitored);
        if ((known != m_keys.cend() ? *known : m_lookUp(monitored)) == key)
            return monitored;
    }
    return std::nullopt;
}

std::optional<QString> MonitoredRepositoryPaths::monitoredAs(const QString &configuredPath) const
{
    if (!m_configured.contains(configuredPath))
        return std::nullopt;
    const QString spelled = RepositoryIdentities::spelledKey(configuredPath);
    const QString key = m_keys.value(configuredPath, spelled);
    for (const QString &monitored : m_paths) {
        const QString monitoredSpelled = RepositoryIdentities::spelledKey(monitored);
        if (monitoredSpelled == spelled || m_keys.value(monitored, monitoredSpelled) == key)
            return monitored;
    }
    return std::nullopt;
}

bool MonitoredRepositoryPaths::runAfterLookUp(double maxWaitSeconds, std::function<void()> action)
{
    if (!m_lookingUp)
        return false;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        for (qsizetype i = 0; i < m_waiting.size(); ++i) {
            if (m_waiting.at(i).timer != timer)
                continue;
            const std::function<void()> action = m_waiting.takeAt(i).action;
            timer->deleteLater();
            action();
            return;
        }
    });
    m_waiting.append({ std::move(action), timer });
    timer->start(TimerInterval::milliseconds(maxWaitSeconds));
    return true;
}

void MonitoredRepositoryPaths::startLookUp()
{
    const int generation = ++m_generation;
    m_lookingUp = true;
    const BackgroundTasks::AliveToken alive = m_alive;
    BackgroundTasks::run([this, alive, lookUp = m_lookUp, generation, paths = m_configured] {
        QHash<QString, QString> keys;
        for (const QString &path : paths) {
            if (!alive->load())
                return;
            keys.insert(path, lookUp(path));
        }
        BackgroundTasks::postToMainThread(alive, [this, generation, keys] { applyLookUp(generation, keys); });
    });
}

void MonitoredRepositoryPaths::applyLookUp(int generation, const QHash<QString, QString> &keys)
{
    // A newer list is being looked up: this one's keys say nothing about it.
    if (generation != m_generation)
        return;
    m_lookingUp = false;
    m_keys = keys;
    const QStringList paths = RepositoryIdentities::firstOfEach(m_configured, m_keys);
    const bool changed = paths != m_paths;
    m_paths = paths;
    runWaitingActions();
    if (changed)
        Q_EMIT pathsChanged();
}

void MonitoredRepositoryPaths::runWaitingActions()
{
    const QList<Waiting> waiting = std::exchange(m_waiting, {});
    for (const Waiting &entry : waiting) {
        delete entry.timer;
        entry.action();
    }
}
