/*
 * Builds one row of a package update table and its title row. Both use rowLayout() and the same
 * width constants, so the type, current, relation and target columns line up. The package name is
 * the only stretching column, so an optional origin tag takes its room from the name and not from
 * the fixed columns. Static helpers turn the update's type, origin and versions into the shown
 * text and colour. Blocked updates whose expected version sorts below the installed one get the
 * "exp"/"expected" wording instead of an arrow.
 */
#include "views/card/DependencyUpdateRow.h"

#include "models/DependencyVersion.h"
#include "views/common/CardFont.h"
#include "views/common/ElidedLabel.h"
#include "views/common/OutsideText.h"
#include "views/common/SearchHighlight.h"
#include "views/common/StatusColors.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

// A width of 0 leaves the label at its natural size; any other width fixes it. Vertical centring
// is always added to the given alignment.
QLabel *columnLabel(const QString &text, const QFont &font, const QColor &color, int width,
                    Qt::Alignment alignment, QWidget *parent)
{
    auto *label = new QLabel(OutsideText::shown(text), parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAlignment(alignment | Qt::AlignVCenter);
    if (width > 0)
        label->setFixedWidth(width);
    return label;
}

QColor tertiary()
{
    return StatusColors::tertiaryLabel();
}

// Rows and the header share this inset and spacing; otherwise the header columns would drift from
// the data.
QHBoxLayout *rowLayout(QWidget *row)
{
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(DependencyUpdateRow::leadingInset, 0, 0, 0);
    layout->setSpacing(6);
    return layout;
}

} // namespace

DependencyUpdateRow::DependencyUpdateRow(const DependencyUpdate &update, QWidget *parent)
    : QWidget(parent)
    , m_update(update)
{
    QHBoxLayout *row = rowLayout(this);
    const QColor secondary = StatusColors::secondaryLabel();
    m_type = columnLabel(typeLabel(update.updateType()), CardFont::monospaced(10),
                         StatusColors::color(typeColor(update.updateType())), typeWidth, Qt::AlignLeft, this);
    row->addWidget(m_type);

    m_package = new ElidedLabel(update.package(), this);
    m_package->setFont(CardFont::monospaced(11));
    // Fixed near-white colour at alpha 235, independent of the status palette.
    m_package->setColor(QColor(255, 255, 255, 235));
    m_package->setElideMode(Qt::ElideMiddle);
    m_package->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    SearchHighlight::highlightIfSearchMatch(m_package, update.package());
    row->addWidget(m_package, 1);

    const QString tag = originTag(update.origin());
    // An unknown origin gives an empty tag, so no label is created and m_origin stays null.
    if (!tag.isEmpty()) {
        m_origin
            = columnLabel(tag, CardFont::monospaced(9, QFont::DemiBold), tertiary(), 0, Qt::AlignLeft, this);
        row->addWidget(m_origin);
    }
    m_current = columnLabel(update.currentVersion(), CardFont::monospaced(10), secondary, currentWidth,
                            Qt::AlignRight, this);
    m_relation = columnLabel(relationText(update), CardFont::monospaced(10), secondary, relationWidth,
                             Qt::AlignHCenter, this);
    m_target = columnLabel(targetText(update), CardFont::monospaced(10), secondary, targetWidth,
                           Qt::AlignLeft, this);
    row->addWidget(m_current);
    row->addWidget(m_relation);
    row->addWidget(m_target);
}

QWidget *DependencyUpdateRow::createHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    QHBoxLayout *row = rowLayout(header);
    const QFont font = CardFont::monospaced(10, QFont::DemiBold);
    row->addWidget(columnLabel(QStringLiteral("type"), font, tertiary(), typeWidth, Qt::AlignLeft, header));
    row->addWidget(columnLabel(QStringLiteral("package"), font, tertiary(), 0, Qt::AlignLeft, header), 1);
    row->addWidget(
        columnLabel(QStringLiteral("current"), font, tertiary(), currentWidth, Qt::AlignRight, header));
    row->addWidget(
        columnLabel(QStringLiteral("rel"), font, tertiary(), relationWidth, Qt::AlignHCenter, header));
    row->addWidget(
        columnLabel(QStringLiteral("target"), font, tertiary(), targetWidth, Qt::AlignLeft, header));
    return header;
}

// Constrained is shown as "limited". Unknown and any unlisted value fall through to "unknown".
QString DependencyUpdateRow::typeLabel(DependencyUpdateType type)
{
    switch (type) {
    case DependencyUpdateType::Major:
        return QStringLiteral("major");
    case DependencyUpdateType::Minor:
        return QStringLiteral("minor");
    case DependencyUpdateType::Patch:
        return QStringLiteral("patch");
    case DependencyUpdateType::Constrained:
        return QStringLiteral("limited");
    case DependencyUpdateType::Blocked:
        return QStringLiteral("blocked");
    case DependencyUpdateType::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// Constrained and Blocked share yellow; anything else unmatched gets Secondary.
StatusColor DependencyUpdateRow::typeColor(DependencyUpdateType type)
{
    switch (type) {
    case DependencyUpdateType::Major:
        return StatusColor::Red;
    case DependencyUpdateType::Minor:
        return StatusColor::Orange;
    case DependencyUpdateType::Patch:
        return StatusColor::Blue;
    case DependencyUpdateType::Constrained:
    case DependencyUpdateType::Blocked:
        return StatusColor::Yellow;
    case DependencyUpdateType::Unknown:
        break;
    }
    return StatusColor::Secondary;
}

QString DependencyUpdateRow::originTag(DependencyUpdateOrigin origin)
{
    switch (origin) {
    case DependencyUpdateOrigin::ManifestDirect:
        return QStringLiteral("manifest");
    case DependencyUpdateOrigin::ManifestTransitive:
        return QStringLiteral("transitive");
    case DependencyUpdateOrigin::VenvOnly:
        return QStringLiteral("venv");
    case DependencyUpdateOrigin::Unknown:
        break;
    }
    return {};
}

// For example, a Blocked update with latest 1.2.0 and current 1.4.0 qualifies when
// isVersionLowerThan("1.2.0", "1.4.0") is true; any other type never does.
bool DependencyUpdateRow::usesConstraintPresentation(const DependencyUpdate &update)
{
    return update.updateType() == DependencyUpdateType::Blocked
        && DependencyVersion::isVersionLowerThan(update.latestVersion(), update.currentVersion());
}

QString DependencyUpdateRow::relationText(const DependencyUpdate &update)
{
    // Otherwise the relation is QChar(0x2192), a right arrow.
    return usesConstraintPresentation(update) ? QStringLiteral("exp") : QString(QChar(0x2192));
}

QString DependencyUpdateRow::targetText(const DependencyUpdate &update)
{
    // For example, "expected 1.2.0" instead of "1.2.0".
    if (usesConstraintPresentation(update))
        return QStringLiteral("expected ") + update.latestVersion();
    return update.latestVersion();
}
