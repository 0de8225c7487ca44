#pragma once

#include <QWidget>

class RepositoryScanner;
class RunnerMonitor;

// The root of the settings window: edits the scanner's configuration and hands the runner
// monitor to the runner settings. It takes the size of its window.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    SettingsView(RepositoryScanner *scanner, RunnerMonitor *runnerMonitor, QWidget *parent = nullptr);

    RepositoryScanner *scanner() const { return m_scanner; }
    RunnerMonitor *runnerMonitor() const { return m_runnerMonitor; }

private:
    RepositoryScanner *m_scanner;
    RunnerMonitor *m_runnerMonitor;
};
