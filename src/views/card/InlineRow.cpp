/*
 * Builds two small row widgets from a RepositorySectionLayout. The state row places a blank
 * chevron slot, an optional spinner or icon slot and a muted text between the layout's insets. The
 * metadata group places a status word and the joined labels against the trailing edge of its fixed
 * width. Both round the layout's fractional widths through points(), and both keep their inputs so
 * the accessors can report them later.
 */
#include "views/card/InlineRow.h"

#include "views/common/ActivitySpinner.h"
#include "views/common/CardFont.h"
#include "views/common/ElidedLabel.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolGlyph.h"

#include <QHBoxLayout>

#include <cmath>

namespace {

int points(double value)
{
    // Rounds half away from zero, so 9.5 becomes 10 and 9.4 becomes 9.
    return int(std::lround(value));
}

} // namespace

RepositoryInlineStateRow::RepositoryInlineStateRow(const QString &text, const RepositorySectionLayout &layout,
                                                   const std::optional<QString> &systemImage, bool isLoading,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_systemImage(systemImage)
    , m_isLoading(isLoading)
    , m_text(new ElidedLabel(text, this))
{
    setMinimumHeight(22);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(points(layout.rowLeadingInset), 0, points(layout.rowTrailingInset), 0);
    row->setSpacing(6);

    // A blank widget rather than a spacer item, so the row's spacing follows it as well.
    auto *chevronSlot = new QWidget(this);
    chevronSlot->setFixedSize(points(layout.rowChevronSlotWidth), 0);
    row->addWidget(chevronSlot);

    // Adds 10 to the icon slot width and rounds once, so a slot of 14.6 gives 24.6 and then 25.
    const int indicatorWidth = points(layout.rowPrimaryIconSlotWidth + 10);
    // The loading branch is tested first, so a row built with both isLoading and an image shows
    // only the spinner.
    if (isLoading) {
        // The spinner is centred in a fixed-width slot, so the text starts at the same x as in
        // rows that have an icon.
        auto *slot = new QWidget(this);
        slot->setFixedWidth(indicatorWidth);
        auto *slotLayout = new QHBoxLayout(slot);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        m_spinner = new ActivitySpinner(ActivitySpinner::miniDiameter, slot);
        slotLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
        row->addWidget(slot, 0, Qt::AlignVCenter);
    } else if (systemImage) {
        m_icon = new SymbolGlyph(*systemImage, 10,
                                 StatusColors::withOpacity(StatusColors::secondaryLabel(), 0.58),
                                 QSize(indicatorWidth, 0), this);
        row->addWidget(m_icon, 0, Qt::AlignVCenter);
    }

    m_text->setFont(CardFont::system(10, QFont::Medium));
    m_text->setColor(StatusColors::withOpacity(StatusColors::secondaryLabel(), 0.68));
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    // The stretch after the text keeps the text at its natural width against the leading side.
    row->addStretch(1);
}

QString RepositoryInlineStateRow::text() const
{
    return m_text->text();
}

QWidget *RepositoryInlineStateRow::indicator() const
{
    if (m_spinner)
        return m_spinner;
    // This is null when the row has neither a spinner nor an icon.
    return m_icon;
}

RepositoryRowMetadataGroup::RepositoryRowMetadataGroup(const std::optional<QString> &status,
                                                       const QColor &statusColor, const QStringList &labels,
                                                       const RepositorySectionLayout &layout, QWidget *parent)
    : QWidget(parent)
    , m_status(status)
    , m_labels(labels)
{
    setFixedWidth(points(layout.metadataColumnWidth));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The leading stretch pushes status and labels to the trailing edge; with neither of them, the
    // group is empty but keeps its fixed width.
    row->addStretch(1);
    const QFont font = CardFont::system(9, QFont::Medium);
    if (status) {
        m_statusLabel = new ElidedLabel(*status, this);
        // Only the labels may be shortened, so the status word keeps its full width.
        m_statusLabel->setElides(false);
        m_statusLabel->setFont(font);
        m_statusLabel->setColor(statusColor);
        row->addWidget(m_statusLabel, 0, Qt::AlignVCenter);
    }
    // This reads m_labels, which the initializer list has already set. An empty list, or a single
    // empty label, joins to an empty string and creates no label widget.
    const QString joined = labelsText();
    if (!joined.isEmpty()) {
        m_labelsLabel = new ElidedLabel(joined, this);
        m_labelsLabel->setFont(font);
        m_labelsLabel->setColor(StatusColors::withOpacity(StatusColors::secondaryLabel(), 0.74));
        row->addWidget(m_labelsLabel, 0, Qt::AlignVCenter);
    }
}
