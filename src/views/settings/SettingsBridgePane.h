#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class SettingsModel;
class SettingsSwitch;

// The webhook bridge: its switch, and the URL and token kept in the keyring. The stored token
// is never shown; the pane only says whether one is stored.
class SettingsBridgePane : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsBridgePane(SettingsModel *model, QWidget *parent = nullptr);

    SettingsSwitch *enableSwitch() const { return m_enable; }
    QLineEdit *urlField() const { return m_url; }
    QLineEdit *tokenField() const { return m_token; }
    QLabel *validationLabel() const { return m_validation; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *clearButton() const { return m_clear; }
    QLabel *storedTokenNote() const { return m_storedNote; }

private:
    // Shows the state's fields again after an action changed them.
    void refresh();

    SettingsModel *m_model;
    SettingsSwitch *m_enable;
    QLineEdit *m_url;
    QLabel *m_validation;
    QLineEdit *m_token;
    QPushButton *m_save;
    QPushButton *m_clear;
    QLabel *m_storedNote;
};
