#pragma once

#include "models/RepositoryReadProblem.h"

#include <QList>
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
    // What one row shows: the stored path; for a second path to a repository, the earlier one
    // it is monitored as; else why it could not be read, if it could not.
    struct Row
    {
        QString path;
        std::optional<QString> monitoredAs;
        std::optional<RepositoryReadProblem> problem;
        bool operator==(const Row &) const = default;
    };
    QList<Row> listedRows() const;
    void reloadList();
    void showAddMessage();
    QWidget *buildRow(const Row &row);

    SettingsModel *m_model;
    SettingsCard *m_reposCard;
    QWidget *m_list = nullptr;
    QList<Row> m_shownRows;
    QLineEdit *m_customPath;
    QPushButton *m_addButton;
    QLabel *m_addMessage;
};
