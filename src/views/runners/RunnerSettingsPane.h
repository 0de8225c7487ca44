#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class RepositoryScanner;
class RunnerMonitor;
class SettingsSwitch;

// The "Runner Monitoring" card of the settings: the monitoring switch, the refresh interval,
// the runner-name prefix and the list of "owner/repo" slugs, with a one-line summary of the
// runners known. Every control writes its field of the scanner's live configuration, saves it
// at once and then restarts or refreshes the monitor; typed text is applied on its own action
// (Return or leaving the prefix field, "Save Repos" for the slugs). Each time the card is
// shown it takes its values from the configuration. It does not follow the monitor's later
// results. Main thread only.
class RunnerSettingsPane : public QWidget
{
    Q_OBJECT

public:
    // The interval choices in seconds; 0 is "Off".
    static const QList<int> &intervalOptions();
    // "Off", or the seconds and "s".
    static QString intervalTitle(int seconds);
    // One slug per line, trimmed, blank lines left out, order kept, no other check.
    static QStringList parseRepoSlugs(const QString &text);
    // "Current: 2/3 online · 1 busy"; none without runners.
    static std::optional<QString> summaryText(int online, int busy, int total);

    RunnerSettingsPane(RepositoryScanner *scanner, RunnerMonitor *runnerMonitor, QWidget *parent = nullptr);
    ~RunnerSettingsPane() override;

    // The controls, for tests.
    SettingsSwitch *enableSwitch() const { return m_enable; }
    QComboBox *intervalPicker() const { return m_interval; }
    QLineEdit *prefixField() const { return m_prefix; }
    QPlainTextEdit *slugEditor() const { return m_slugs; }
    QPushButton *saveReposButton() const { return m_saveRepos; }
    QPushButton *useMonitoredReposButton() const { return m_useMonitored; }
    QPushButton *refreshNowButton() const { return m_refreshNow; }
    // Hidden without a summary.
    QLabel *summaryLabel() const { return m_summary; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncStateFromConfiguration();
    void applyRunnerPrefixIfNeeded();
    void setEnabledMonitoring(bool enabled);
    void setInterval(int seconds);
    void saveRepos();
    void useMonitoredRepos();
    void refreshNow();
    void restartMonitor();
    QWidget *settingRow(const QString &title, const QString &subtitle, QWidget *control);

    QPointer<RepositoryScanner> m_scanner;
    QPointer<RunnerMonitor> m_runnerMonitor;

    SettingsSwitch *m_enable = nullptr;
    QComboBox *m_interval = nullptr;
    QLineEdit *m_prefix = nullptr;
    QPlainTextEdit *m_slugs = nullptr;
    QPushButton *m_saveRepos = nullptr;
    QPushButton *m_useMonitored = nullptr;
    QPushButton *m_refreshNow = nullptr;
    QLabel *m_summary = nullptr;
};
