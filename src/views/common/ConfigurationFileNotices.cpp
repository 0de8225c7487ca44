/*
 * Stacks a dismissible load-failure notice above a save-failure notice and copies the status
 * object's texts into them. Refresh runs once at construction and again on each changed signal.
 * The container hides itself when both texts are empty, and dismissing the load notice is passed
 * on to the status.
 */
#include "views/common/ConfigurationFileNotices.h"

#include "services/core/ConfigurationFileStatus.h"
#include "views/common/FailureNotice.h"

#include <QVBoxLayout>

ConfigurationFileNotices::ConfigurationFileNotices(ConfigurationFileStatus *status, QWidget *parent)
    : QWidget(parent)
    , m_status(status)
    , m_loadFailure(new FailureNotice(true))
    , m_saveFailure(new FailureNotice(false))
{
    m_loadFailure->setObjectName(QStringLiteral("settingsLoadFailureNotice"));
    m_saveFailure->setObjectName(QStringLiteral("settingsSaveFailureNotice"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_loadFailure);
    layout->addWidget(m_saveFailure);
    if (m_status) {
        connect(m_status, &ConfigurationFileStatus::changed, this, &ConfigurationFileNotices::refresh);
        connect(m_loadFailure, &FailureNotice::dismissed, m_status,
                &ConfigurationFileStatus::dismissLoadFailure);
    }
    refresh();
}

void ConfigurationFileNotices::refresh()
{
    // m_status is a QPointer, so a status destroyed later reads as null here and both notices
    // clear.
    m_loadFailure->setText(m_status ? m_status->loadFailureText() : QString());
    m_saveFailure->setText(m_status ? m_status->saveFailureText() : QString());
    setVisible(!m_loadFailure->text().isEmpty() || !m_saveFailure->text().isEmpty());
}
