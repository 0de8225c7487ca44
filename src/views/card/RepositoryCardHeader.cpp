/*
 * Lays out a repository card's header from a HeaderContent and turns clicks and key presses into
 * signals. The constructor creates every child once, and apply() pushes the content into them, so
 * setContent only changes properties. arrange() runs after each apply and each resize. It decides
 * whether the badges fit on the first line, moves them between the two line layouts when that
 * decision changes, indents the second line under the name and caps the summary's width. Left
 * clicks and the press keys end in tapped(), and the two buttons forward their clicks as
 * syncClicked and refreshClicked.
 */
#include "views/card/RepositoryCardHeader.h"

#include "views/card/RepositoryHeaderActionIcon.h"
#include "views/card/RepositoryHeaderStatusIcon.h"
#include "views/card/RepositoryHeaderSummaryText.h"
#include "views/common/ActivitySpinner.h"
#include "views/common/CardFont.h"
#include "views/common/ElidedLabel.h"
#include "views/common/FocusKeeper.h"
#include "views/common/FocusRing.h"
#include "views/common/OutsideText.h"
#include "views/common/SearchHighlight.h"
#include "views/common/StatusBadge.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolGlyph.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

using RepositoryCardHeaderModel::Badge;
using RepositoryCardHeaderModel::HeaderContent;

namespace {

// With no badge the slot is only hidden, so it keeps its previous title, value and colour.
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

// The width a layout gives `widget` when it has room.
QSize preferredSize(const QWidget *widget)
{
    // Example: a hint 40 wide with a minimum of 60 gives 60, and the maximum then caps it.
    return widget->sizeHint().expandedTo(widget->minimumSize()).boundedTo(widget->maximumSize());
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
    // The header itself is the card's own control.
    FocusKeeper::setRole(m_syncButton, QStringLiteral("sync"));
    FocusKeeper::setRole(m_refreshButton, QStringLiteral("refresh"));

    // The badges join the first line's end or sit on the second line; arrange() moves them.
    auto *lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 5, 0, 5);
    lines->setSpacing(4);
    m_firstLine = new QHBoxLayout;
    m_firstLine->setSpacing(7);
    m_firstLine->addWidget(m_chevron);
    m_firstLine->addWidget(m_statusIcon);
    m_firstLine->addWidget(m_nameLabel);
    m_firstLine->addWidget(m_summaryText);
    m_firstLine->addWidget(m_spinner);
    m_firstLine->addWidget(m_syncButton);
    m_firstLine->addWidget(m_refreshButton);
    m_firstLine->addStretch(1);
    // All three badge slots start after the stretch, at the trailing edge of the first line, which
    // matches m_badgesOnSecondLine starting false.
    for (StatusBadge *badge : badges())
        m_firstLine->addWidget(badge);
    m_secondLine = new QHBoxLayout;
    m_secondLine->setSpacing(7);
    m_secondLine->addStretch(1);
    lines->addLayout(m_firstLine);
    lines->addLayout(m_secondLine);

    connect(m_syncButton, &QAbstractButton::clicked, this, &RepositoryCardHeader::syncClicked);
    connect(m_refreshButton, &QAbstractButton::clicked, this, &RepositoryCardHeader::refreshClicked);
    // apply() comes last because it ends in arrange(), which needs both line layouts to exist.
    apply();
}

void RepositoryCardHeader::setContent(const HeaderContent &content)
{
    // Equal content returns early, so a repeated update neither re-highlights nor re-arranges.
    if (content == m_content)
        return;
    m_content = content;
    apply();
}

void RepositoryCardHeader::apply()
{
    m_chevron->setSymbolName(m_content.chevronSymbol);
    m_chevron->setVisible(m_content.showsChevron);
    // A card that folds is folded from the keyboard too.
    setFocusPolicy(m_content.showsChevron ? Qt::TabFocus : Qt::NoFocus);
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
    arrange();
}

QList<QWidget *> RepositoryCardHeader::lineWidgets() const
{
    return { m_chevron, m_statusIcon, m_nameLabel, m_summaryText, m_spinner, m_syncButton, m_refreshButton };
}

QList<StatusBadge *> RepositoryCardHeader::badges() const
{
    return { m_gitBadge, m_syncBadge, m_depsBadge };
}

bool RepositoryCardHeader::fitsOnOneLine(int width) const
{
    int used = 0;
    int count = 0;
    for (const QWidget *widget : lineWidgets()) {
        if (widget->isHidden())
            continue;
        // The summary counts only at its minimum width, its ellipsis, because it gives way first.
        // Every other shown widget counts at its preferred width.
        used += widget == m_summaryText ? m_summaryText->minimumSizeHint().width()
                                        : preferredSize(widget).width();
        ++count;
    }
    for (const StatusBadge *badge : badges()) {
        if (badge->isHidden())
            continue;
        used += preferredSize(badge).width();
        ++count;
    }
    // Spacing goes only between shown widgets, not around the stretch.
    used += m_firstLine->spacing() * std::max(0, count - 1);
    // Example: shown widgets 14, 16, 120 and 50 wide plus one 60-wide badge use 260, plus 4 gaps
    // of 7, for 288 in all, which fits a width of 300.
    return used <= width;
}

void RepositoryCardHeader::arrange()
{
    // Badges always count as if on the first line, so the decision does not depend on where they
    // sit now.
    const bool secondLine = !fitsOnOneLine(width());
    if (secondLine != m_badgesOnSecondLine) {
        m_badgesOnSecondLine = secondLine;
        int index = 0;
        for (StatusBadge *badge : badges()) {
            (secondLine ? m_firstLine : m_secondLine)->removeWidget(badge);
            if (secondLine)
                m_secondLine->insertWidget(index++, badge);
            else
                m_firstLine->addWidget(badge);
        }
        // The size hint changes with the number of lines, so the parent layout must be told to
        // query it again.
        updateGeometry();
    }
    // The second line starts under the name.
    int indent = 0;
    // Example: a shown chevron 14 wide and a status icon 16 wide, with spacing 7, indent the
    // second line by 44.
    for (const QWidget *widget :
         { static_cast<QWidget *>(m_chevron), static_cast<QWidget *>(m_statusIcon) }) {
        if (!widget->isHidden())
            indent += preferredSize(widget).width() + m_firstLine->spacing();
    }
    m_secondLine->setContentsMargins(indent, 0, 0, 0);

    // The summary gets only the room the whole name (and badges on this line) leave it.
    int room = width();
    int count = 0;
    QList<const QWidget *> others;
    for (const QWidget *widget : lineWidgets()) {
        if (widget != m_summaryText)
            others.append(widget);
    }
    // Badges moved to the second line take no room from the first.
    if (!secondLine) {
        for (const StatusBadge *badge : badges())
            others.append(badge);
    }
    for (const QWidget *widget : others) {
        if (widget->isHidden())
            continue;
        room -= preferredSize(widget).width();
        ++count;
    }
    // The gap count is count rather than count - 1, because the summary is one more widget on the
    // line.
    room -= m_firstLine->spacing() * count;
    // The cap never goes below the summary's minimum, so on a narrow row the summary keeps its
    // ellipsis and the layout squeezes the name instead.
    m_summaryText->setMaximumWidth(std::max(m_summaryText->minimumSizeHint().width(), room));
}

void RepositoryCardHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void RepositoryCardHeader::keyPressEvent(QKeyEvent *event)
{
    // Only the press keys tap; any other key goes to QWidget so it can propagate.
    if (!FocusRing::isPressKey(event))
        return QWidget::keyPressEvent(event);
    event->accept();
    Q_EMIT tapped();
}

void RepositoryCardHeader::paintEvent(QPaintEvent *)
{
    if (!FocusRing::shows(this))
        return;
    QPainter painter(this);
    FocusRing::paint(painter, QRectF(rect()), 6, palette());
}

void RepositoryCardHeader::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // The left press is accepted so the matching release comes back to this widget; it arms
        // the tap.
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
        // A release outside the header cancels the tap; m_pressed is cleared either way.
        if (rect().contains(event->position().toPoint()))
            Q_EMIT tapped();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
