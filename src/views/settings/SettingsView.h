#pragma once

#include "services/github/GitHubBridgeCredentialStore.h"
#include "views/settings/SettingsPane.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class RepositoryScanner;
class RunnerMonitor;
class SettingsModel;
class SettingsSidebarRow;

// The whole content of the settings window: a sidebar of the four panes and a scrolling detail
// area with the selected one. Each time it is shown it copies the scanner's configuration and
// the stored bridge credentials into its state; from then on every control writes its own
// change back, so "Done" only closes the window.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    using RunnerSettingsCardFactory = std::function<QWidget *(QWidget *parent)>;

    // Bridge credentials in the user's keyring.
    SettingsView(RepositoryScanner *scanner, RunnerMonitor *runnerMonitor, QWidget *parent = nullptr);
    SettingsView(RepositoryScanner *scanner, RunnerMonitor *runnerMonitor,
                 GitHubBridgeCredentialStore credentialStore, QWidget *parent = nullptr);
    ~SettingsView() override;

    RepositoryScanner *scanner() const { return m_scanner; }
    RunnerMonitor *runnerMonitor() const { return m_runnerMonitor; }
    SettingsModel *model() const { return m_model; }

    // The card the Display pane ends with, built anew each time that pane is shown. Without a
    // factory the pane has no such card.
    static void setRunnerSettingsCardFactory(RunnerSettingsCardFactory factory);
    static RunnerSettingsCardFactory runnerSettingsCardFactory();

    SettingsPane selectedPane() const;
    void setSelectedPane(SettingsPane pane);
    // The selected pane's content below its title.
    QWidget *currentPane() const { return m_pane; }
    QPushButton *doneButton() const { return m_doneButton; }

protected:
    void showEvent(QShowEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void init();
    QWidget *buildSidebar();
    QWidget *buildDetail();
    // Builds the selected pane from the state, replacing the one shown.
    void rebuildPane();
    void dismiss();

    RepositoryScanner *m_scanner;
    RunnerMonitor *m_runnerMonitor;
    SettingsModel *m_model;
    QList<SettingsSidebarRow *> m_sidebarRows;
    QScrollArea *m_scrollArea = nullptr;
    QVBoxLayout *m_detailLayout = nullptr;
    QLabel *m_paneTitle = nullptr;
    QWidget *m_pane = nullptr;
    QPushButton *m_doneButton = nullptr;
};
