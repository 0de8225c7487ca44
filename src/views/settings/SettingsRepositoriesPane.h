#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class SettingsCard;
class SettingsModel;

// The monitored repositories: one row per configured path with a remove button, and a field
// to add a path by hand.
class SettingsRepositoriesPane : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsRepositoriesPane(SettingsModel *model, QWidget *parent = nullptr);

    SettingsCard *repositoriesCard() const { return m_reposCard; }
    QLineEdit *customPathField() const { return m_customPath; }
    QPushButton *addButton() const { return m_addButton; }
    QLabel *addMessageLabel() const { return m_addMessage; }

private:
    void reloadList();
    void showAddMessage();
    // `monitoredAs`: the earlier configured path to the same repository, for a second one.
    QWidget *buildRow(const QString &path, const std::optional<QString> &monitoredAs);

    SettingsModel *m_model;
    SettingsCard *m_reposCard;
    QWidget *m_list = nullptr;
    QLineEdit *m_customPath;
    QPushButton *m_addButton;
    QLabel *m_addMessage;
};
