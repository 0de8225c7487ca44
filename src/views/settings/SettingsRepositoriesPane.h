#pragma once

#include <QWidget>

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

private:
    void reloadList();
    QWidget *buildRow(const QString &path);

    SettingsModel *m_model;
    SettingsCard *m_reposCard;
    QWidget *m_list = nullptr;
    QLineEdit *m_customPath;
    QPushButton *m_addButton;
};
