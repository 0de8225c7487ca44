/*
 * Shows the discovery's text in a failure notice and hides itself while that text is empty. It
 * refreshes on each change signal, and dismissing the notice calls the discovery's dismiss.
 */
#include "views/main/LaunchDiscoveryNotice.h"

#include "services/scanning/FirstLaunchDiscovery.h"
#include "views/common/FailureNotice.h"

#include <QVBoxLayout>

LaunchDiscoveryNotice::LaunchDiscoveryNotice(FirstLaunchDiscovery *discovery, QWidget *parent)
    : QWidget(parent)
    , m_discovery(discovery)
    , m_notice(new FailureNotice(true))
{
    m_notice->setObjectName(QStringLiteral("launchDiscoveryNotice"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_notice);
    if (m_discovery) {
        connect(m_discovery, &FirstLaunchDiscovery::changed, this, &LaunchDiscoveryNotice::refresh);
        connect(m_notice, &FailureNotice::dismissed, m_discovery, &FirstLaunchDiscovery::dismiss);
    }
    refresh();
}

void LaunchDiscoveryNotice::refresh()
{
    // A null or already destroyed discovery (the pointer is guarded) gives an empty text, which
    // keeps the widget hidden.
    m_notice->setText(m_discovery ? m_discovery->text() : QString());
    setVisible(!m_notice->text().isEmpty());
}
