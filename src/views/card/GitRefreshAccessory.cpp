/*
 * Shows either a refresh button or a mini spinner in one zero-spaced row, and setInProgress
 * switches between them.
 */
#include "views/card/GitRefreshAccessory.h"

#include "views/common/ActivitySpinner.h"
#include "views/common/RepositoryInlineActionIcon.h"
#include "views/common/StatusColors.h"

#include <QHBoxLayout>

GitRefreshAccessory::GitRefreshAccessory(bool inProgress, std::function<void()> onRefresh, QWidget *parent)
    : QWidget(parent)
    , m_inProgress(!inProgress)
    , m_onRefresh(std::move(onRefresh))
    , m_button(new RepositoryInlineActionIcon(QStringLiteral("arrow.clockwise"),
                                              StatusColors::secondaryLabel(), this))
    , m_spinner(new ActivitySpinner(ActivitySpinner::miniDiameter, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_button, 0, Qt::AlignCenter);
    row->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_button->setToolTip(tr("Refresh git data for this repository"));
    m_spinner->setToolTip(tr("Refreshing git data\u2026"));
    connect(m_button, &RepositoryInlineActionIcon::clicked, this, [this] {
        // A copy: the refresh may replace this accessory.
        const std::function<void()> refresh = m_onRefresh;
        if (refresh)
            refresh();
    });
    setInProgress(inProgress);
}

void GitRefreshAccessory::setInProgress(bool inProgress)
{
    // Repeating the current state changes nothing, so the visibilities are touched only on a real
    // change.
    if (inProgress == m_inProgress)
        return;
    m_inProgress = inProgress;
    m_button->setVisible(!inProgress);
    m_spinner->setVisible(inProgress);
}
