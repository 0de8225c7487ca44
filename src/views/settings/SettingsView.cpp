#include "views/settings/SettingsView.h"

// The settings panes come later; until then the view is empty.
SettingsView::SettingsView(RepositoryScanner *scanner, RunnerMonitor *runnerMonitor, QWidget *parent)
    : QWidget(parent)
    , m_scanner(scanner)
    , m_runnerMonitor(runnerMonitor)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}
