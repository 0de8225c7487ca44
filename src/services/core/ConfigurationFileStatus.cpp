/*
 * Holds the two optional settings-file failures and turns them into sentences for the windows.
 * Each setter emits changed() only on a transition it can detect, so views redraw only when their
 * text may differ.
 */
#include "services/core/ConfigurationFileStatus.h"

#include "models/HomePath.h"

ConfigurationFileStatus::ConfigurationFileStatus(QObject *parent)
    : QObject(parent)
{ }

void ConfigurationFileStatus::setLoadFailure(const std::optional<AppConfiguration::LoadFailure> &failure)
{
    // Two absent values are equal, so nothing is emitted. A present failure is always stored and
    // announced, even one with the same fields as the current one.
    if (!failure && !m_loadFailure)
        return;
    m_loadFailure = failure;
    Q_EMIT changed();
}

void ConfigurationFileStatus::noteSave(const std::optional<QString> &error)
{
    // optional equality holds when both are empty or both hold the same text, so a repeated
    // identical error or a second success emits nothing.
    if (error == m_saveError)
        return;
    m_saveError = error;
    Q_EMIT changed();
}

QString ConfigurationFileStatus::loadFailureText() const
{
    if (!m_loadFailure)
        return QString();
    const QString file = HomePath::abbreviate(AppConfiguration::configFilePath());
    QString text = tr("The settings file %1 could not be read: %2.").arg(file, m_loadFailure->reason);
    // An empty keptPath means the rename failed. The text then gives keepError instead and warns
    // that the next save replaces the file.
    if (!m_loadFailure->keptPath.isEmpty())
        text += QLatin1Char(' ')
            + tr("It was kept as %1; Quorvane started with the default settings.")
                  .arg(HomePath::abbreviate(m_loadFailure->keptPath));
    else
        text += QLatin1Char(' ')
            + tr("It could not be kept under another name (%1) and is replaced by the next save; "
                 "Quorvane started with the default settings.")
                  .arg(m_loadFailure->keepError);
    return text;
}

QString ConfigurationFileStatus::saveFailureText() const
{
    if (!m_saveError)
        return QString();
    return tr("Settings could not be saved: %1. Changes apply until Quorvane quits.").arg(*m_saveError);
}
