#pragma once

#include <QWidget>

#include <functional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QSlider;
class SettingsModel;
class SettingsSwitch;

// Visibility switches, the scan interval, the startup mode, keep-awake at launch and the two
// background tints; it ends with the runner settings card when a factory for it is given.
class SettingsDisplayPane : public QWidget
{
    Q_OBJECT

public:
    SettingsDisplayPane(SettingsModel *model,
                        const std::function<QWidget *(QWidget *parent)> &runnerCardFactory,
                        QWidget *parent = nullptr);

    SettingsSwitch *remoteBranchesSwitch() const { return m_remoteBranches; }
    SettingsSwitch *tagsSwitch() const { return m_tags; }
    SettingsSwitch *issuesSwitch() const { return m_issues; }
    SettingsSwitch *keepAwakeSwitch() const { return m_keepAwake; }
    QComboBox *scanIntervalPicker() const { return m_scanInterval; }
    QButtonGroup *appModePicker() const { return m_appMode; }
    QSlider *appBackdropSlider() const { return m_appBackdrop; }
    QSlider *popoverBackdropSlider() const { return m_popoverBackdrop; }
    QLabel *appBackdropLabel() const { return m_appBackdropLabel; }
    // The runner card, or null without a factory.
    QWidget *runnerCard() const { return m_runnerCard; }

    // "78 %": the value in percent, no decimals.
    static QString percentText(double value);

private:
    QWidget *backdropOpacitySection(const QString &title, const QString &subtitle, double value,
                                    const std::function<void(double)> &write, QSlider **slider,
                                    QLabel **label);

    SettingsModel *m_model;
    SettingsSwitch *m_remoteBranches;
    SettingsSwitch *m_tags;
    SettingsSwitch *m_issues;
    SettingsSwitch *m_keepAwake;
    QComboBox *m_scanInterval;
    QButtonGroup *m_appMode;
    QSlider *m_appBackdrop = nullptr;
    QSlider *m_popoverBackdrop = nullptr;
    QLabel *m_appBackdropLabel = nullptr;
    QLabel *m_popoverBackdropLabel = nullptr;
    QWidget *m_runnerCard = nullptr;
};
