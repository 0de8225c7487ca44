#include "views/card/RepositoryCardHeader.h"

#include "views/card/RepositoryHeaderActionIcon.h"
#include "views/card/RepositoryHeaderStatusIcon.h"
#include "views/card/RepositoryHeaderSummaryText.h"
#include "views/common/ActivitySpinner.h"
#include "views/common/CardFont.h"
#include "views/common/ElidedLabel.h"
#include "views/common/OutsideText.h"
#include "views/common/SearchHighlight.h"
#include "views/common/StatusBadge.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolGlyph.h"

#include <QHBoxLayout>
#include <QMouseEvent>

using RepositoryCardHeaderModel::Badge;
using RepositoryCardHeaderModel::HeaderContent;

namespace {

void applyBadge(StatusBadge *widget, const std::optional<Badge> &badge)
{
    if (badge)
        widget->setContent(badge->title, badge->value, StatusColors::color(badge->color));
    widget->setVisible(badge.has_value());
}

std::optional<Badge> badgeTitled(const QList<Badge> &badges, const QString &title)
{
    for (const Badge &badge : badges) {
        if (badge.title == title)
            return badge;
    }
    return std::nullopt;
}

} // namespace

RepositoryCardHeader::RepositoryCardHeader(const HeaderContent &content, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_chevron(
          new SymbolGlyph(content.chevronSymbol, 10, StatusColors::secondaryLabel(), QSize(14, 0), this))
    , m_statusIcon(
          new RepositoryHeaderStatusIcon(content.statusIcon, StatusColors::color(content.statusColor), this))
    , m_nameLabel(new ElidedLabel(content.name, this))
    , m_summaryText(new RepositoryHeaderSummaryText(content.summaryParts, this))
    , m_spinner(new ActivitySpinner(ActivitySpinner::miniDiameter, this))
    , m_syncButton(new RepositoryHeaderActionIcon(QStringLiteral("arrow.triangle.2.circlepath"), this))
    , m_refreshButton(new RepositoryHeaderActionIcon(QStringLiteral("arrow.clockwise"), this))
    , m_gitBadge(new StatusBadge(QStringLiteral("Git"), QString(), QColor(), this))
    , m_syncBadge(new StatusBadge(QStringLiteral("Sync"), QString(), QColor(), this))
    , m_depsBadge(new StatusBadge(QStringLiteral("Deps"), QString(), QColor(), this))
{
    m_nameLabel->setFont(CardFont::system(13, QFont::DemiBold));
    // The name may shrink down to its ellipsis, so the buttons and badges keep their room.
    m_nameLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_syncButton->setToolTip(RepositoryCardHeaderModel::syncTooltip());

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 5, 0, 5);
    row->setSpacing(7);
    row->addWidget(m_chevron);
    row->addWidget(m_statusIcon);
    row->addWidget(m_nameLabel);
    row->addWidget(m_summaryText);
    row->addWidget(m_spinner);
    row->addWidget(m_syncButton);
    row->addWidget(m_refreshButton);
    row->addStretch(1);
    row->addWidget(m_gitBadge);
    row->addWidget(m_syncBadge);
    row->addWidget(m_depsBadge);

    connect(m_syncButton, &QAbstractButton::clicked, this, &RepositoryCardHeader::syncClicked);
    connect(m_refreshButton, &QAbstractButton::clicked, this, &RepositoryCardHeader::refreshClicked);
    apply();
}

void RepositoryCardHeader::setContent(const HeaderContent &content)
{
    if (content == m_content)
        return;
    m_content = content;
    apply();
}

void RepositoryCardHeader::apply()
{
    m_chevron->setSymbolName(m_content.chevronSymbol);
    m_chevron->setVisible(m_content.showsChevron);
    m_statusIcon->setSymbol(m_content.statusIcon, StatusColors::color(m_content.statusColor));
    m_nameLabel->setText(m_content.name);
    m_nameLabel->setToolTip(OutsideText::toolTip(m_content.name));
    SearchHighlight::highlightIfSearchMatch(m_nameLabel, m_content.name);
    m_summaryText->setParts(m_content.summaryParts);
    m_spinner->setVisible(m_content.showsSpinner);
    m_spinner->setToolTip(m_content.refreshTooltip);
    m_syncButton->setVisible(m_content.showsSyncButton);
    m_refreshButton->setVisible(m_content.showsRefreshButton);
    m_refreshButton->setToolTip(m_content.refreshTooltip);
    applyBadge(m_gitBadge, badgeTitled(m_content.badges, QStringLiteral("Git")));
    applyBadge(m_syncBadge, badgeTitled(m_content.badges, QStringLiteral("Sync")));
    applyBadge(m_depsBadge, badgeTitled(m_content.badges, QStringLiteral("Deps")));
}

void RepositoryCardHeader::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void RepositoryCardHeader::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        event->accept();
        if (rect().contains(event->position().toPoint()))
            Q_EMIT tapped();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
