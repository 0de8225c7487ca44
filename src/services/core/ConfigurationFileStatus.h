#pragma once

#include "services/core/AppConfiguration.h"

#include <QObject>
#include <QString>

#include <optional>

// What went wrong with the settings file in this run, for the windows to say: the file read at
// start that gave the defaults, and the last save when it failed. A failed save is cleared by
// the next one that succeeds; the start's read failure stays until the user dismisses it.
// Main thread only.
class ConfigurationFileStatus : public QObject
{
    Q_OBJECT

public:
    explicit ConfigurationFileStatus(QObject *parent = nullptr);

    const std::optional<AppConfiguration::LoadFailure> &loadFailure() const { return m_loadFailure; }
    void setLoadFailure(const std::optional<AppConfiguration::LoadFailure> &failure);
    void dismissLoadFailure() { setLoadFailure(std::nullopt); }

    // The reason of the last save when it failed; none after a save that succeeded.
    const std::optional<QString> &saveError() const { return m_saveError; }
    // The outcome of a save: an error, or none for success.
    void noteSave(const std::optional<QString> &error);

    // What the windows say, as plain text; empty when there is nothing to say.
    QString loadFailureText() const;
    QString saveFailureText() const;

Q_SIGNALS:
    void changed();

private:
    std::optional<AppConfiguration::LoadFailure> m_loadFailure;
    std::optional<QString> m_saveError;
};
