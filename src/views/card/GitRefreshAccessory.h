#pragma once

#include <QWidget>

#include <functional>

class ActivitySpinner;
class RepositoryInlineActionIcon;

// The header accessory of the git subsections: a refresh button, or a mini spinner while a git
// refresh of the repository runs. Without an action the button is still shown and does nothing.
class GitRefreshAccessory : public QWidget
{
    Q_OBJECT

public:
    GitRefreshAccessory(bool inProgress, std::function<void()> onRefresh, QWidget *parent = nullptr);

    bool isInProgress() const { return m_inProgress; }
    void setInProgress(bool inProgress);

    RepositoryInlineActionIcon *button() const { return m_button; }
    ActivitySpinner *spinner() const { return m_spinner; }

private:
    bool m_inProgress;
    std::function<void()> m_onRefresh;
    RepositoryInlineActionIcon *m_button;
    ActivitySpinner *m_spinner;
};
