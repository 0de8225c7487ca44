#pragma once

#include <QPointer>
#include <QWidget>

class ConfigurationFileStatus;
class FailureNotice;

// What went wrong with the settings file, said in a window: the start's failed read (until
// dismissed, in every window at once) and the last failed save (until a save succeeds). Hidden
// while there is nothing to say.
class ConfigurationFileNotices : public QWidget
{
    Q_OBJECT

public:
    // `status` may be null: nothing is ever said then.
    explicit ConfigurationFileNotices(ConfigurationFileStatus *status, QWidget *parent = nullptr);

    FailureNotice *loadFailureNotice() const { return m_loadFailure; }
    FailureNotice *saveFailureNotice() const { return m_saveFailure; }

private:
    void refresh();

    QPointer<ConfigurationFileStatus> m_status;
    FailureNotice *m_loadFailure;
    FailureNotice *m_saveFailure;
};
