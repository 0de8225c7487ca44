#pragma once

#include "models/GitHubRunnerStatus.h"
#include "services/AppConfiguration.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

// The app's picture of its self-hosted GitHub Actions runners, one per process, handed to the
// menu-bar controller, the main view and the settings window. The runner scan itself comes
// later: for now the monitor keeps its interface and never has a runner to show. Main thread
// only.
class RunnerMonitor : public QObject
{
    Q_OBJECT

public:
    // `configurationProvider` returns the live configuration each time it is called (the app
    // passes one that reads the scanner's).
    explicit RunnerMonitor(std::function<AppConfiguration()> configurationProvider,
                           QObject *parent = nullptr);

    // The runners of the last refresh, in the scan's order.
    const QList<GitHubRunnerStatus> &runners() const { return m_runners; }
    // The error texts of the last refresh.
    const QStringList &errors() const { return m_errors; }
    bool isRefreshing() const { return m_isRefreshing; }
    // When the runners were last published; absent before the first refresh.
    const std::optional<QDateTime> &lastRefresh() const { return m_lastRefresh; }

    // Replaces the refresh timer from the configuration's runner settings.
    void startPeriodicRefresh();
    // Starts a refresh, or remembers one more when `force` and one is running.
    void refreshNow(bool force);

Q_SIGNALS:
    // Any of runners, errors, isRefreshing or lastRefresh changed.
    void changed();

private:
    std::function<AppConfiguration()> m_configurationProvider;
    QList<GitHubRunnerStatus> m_runners;
    QStringList m_errors;
    bool m_isRefreshing = false;
    std::optional<QDateTime> m_lastRefresh;
};
