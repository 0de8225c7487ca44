#pragma once

#include <QWidget>

class ActivitySpinner;
class QPushButton;
class SettingsCard;
class SettingsModel;
class SettingsPathEditor;

// Finds git repositories below the scan directories (the walk runs in the background) and
// adds the selected ones to the monitored list or to the ignore list.
class SettingsDiscoveryPane : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsDiscoveryPane(SettingsModel *model, QWidget *parent = nullptr);

    SettingsPathEditor *scanDirectoriesEditor() const { return m_scanDirs; }
    SettingsPathEditor *ignorePathsEditor() const { return m_ignorePaths; }
    QPushButton *scanButton() const { return m_scanButton; }
    // Shown once the first walk has finished.
    SettingsCard *resultsCard() const { return m_resultsCard; }
    QPushButton *addSelectedButton() const { return m_addSelected; }
    QPushButton *ignoreSelectedButton() const { return m_ignoreSelected; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshScanButton();
    void reloadResults();
    void refreshResultButtons();
    QWidget *buildResultRow(quint64 id, const QString &name, const QString &path, bool selected);

    SettingsModel *m_model;
    SettingsPathEditor *m_scanDirs;
    SettingsPathEditor *m_ignorePaths;
    QPushButton *m_scanButton;
    ActivitySpinner *m_spinner;
    SettingsCard *m_resultsCard;
    QWidget *m_results = nullptr;
    QPushButton *m_addSelected = nullptr;
    QPushButton *m_ignoreSelected = nullptr;
};
