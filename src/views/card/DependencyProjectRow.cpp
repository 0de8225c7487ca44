/*
 * Builds the whole block of one dependency project once, in the constructor, from a scan result
 * and an install state; nothing is updated afterwards, so a change means building a new row. The
 * header row is indented 20 pixels and carries the status glyph, an optional checking spinner, the
 * name, an optional path, the count and either an install spinner or an install button. Below it
 * come up to two wrapped notes and, unless updates are hidden, the update table with an overflow
 * line. The static helpers map a status to its symbol and colour and build the shown texts, and
 * each part pointer stays null when its part was not built.
 */
#include "views/card/DependencyProjectRow.h"

#include "views/card/DependencyUpdateRow.h"
#include "views/common/ActivitySpinner.h"
#include "views/common/CardFont.h"
#include "views/common/ElidedLabel.h"
#include "views/common/FocusKeeper.h"
#include "views/common/OutsideText.h"
#include "views/common/RepositoryInlineActionIcon.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolGlyph.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Sets only WindowText, the role a QLabel draws its text with, on a copy of the label's own
// palette.
void setTextColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

DependencyProjectRow::DependencyProjectRow(const DependencyEcosystemResult &result,
                                           const InstallState &install, QWidget *parent)
    : QWidget(parent)
    , m_result(result)
    , m_install(install)
{
    // Not the id, which counts the updates.
    FocusKeeper::setRole(this,
                         QStringLiteral("project:%1:%2:%3")
                             .arg(int(result.ecosystem()))
                             .arg(result.project().value_or(QString()), result.manager()));
    // Used twice: to hide the updates and to pick the install spinner's tool tip.
    const bool running = install.phase == DependencyInstallRegistry::Phase::Running;
    // Decided before any layout so the count and the table are skipped together.
    m_updatesHidden = shouldHideUpdates(running, install.message);
    // The same colour tints the status glyph and the update count.
    const QColor color = StatusColors::color(statusColor(result.status()));

    auto *block = new QVBoxLayout(this);
    block->setContentsMargins(0, 2, 0, 2);
    block->setSpacing(4);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 0, 0);
    header->setSpacing(6);
    m_statusGlyph = new SymbolGlyph(statusSymbol(result.status()), 10, color, QSize(12, 12), this);
    header->addWidget(m_statusGlyph, 0, Qt::AlignVCenter);
    // The spinner is added beside the clock glyph, not in its place.
    if (result.status() == DependencyHealth::Checking) {
        m_checkingSpinner = new ActivitySpinner(ActivitySpinner::miniDiameter, this);
        header->addWidget(m_checkingSpinner, 0, Qt::AlignVCenter);
    }
    m_name = new ElidedLabel(nameText(result), this);
    m_name->setFont(CardFont::system(11, QFont::DemiBold));
    m_name->setColor(QColor::fromRgbF(1, 1, 1, 0.85f));
    m_name->setElides(false);
    header->addWidget(m_name, 0, Qt::AlignVCenter);
    // The repository's own root project ("." or empty) needs no path beside its name.
    if (result.project() && !result.project()->isEmpty() && *result.project() != QLatin1String(".")) {
        m_path = new ElidedLabel(*result.project(), this);
        m_path->setFont(CardFont::monospaced(10));
        m_path->setColor(StatusColors::secondaryLabel());
        m_path->setElideMode(Qt::ElideMiddle);
        header->addWidget(m_path, 0, Qt::AlignVCenter);
    }
    // The stretch pushes the count and the install control to the right end of the header.
    header->addStretch(1);
    // The number shown is headlineCount, not the number of update rows; the label is built only
    // when at least one update exists.
    if (!m_updatesHidden && !result.updates().isEmpty()) {
        m_count = new QLabel(QString::number(result.headlineCount()), this);
        m_count->setFont(CardFont::system(10, QFont::DemiBold));
        setTextColor(m_count, color);
        header->addWidget(m_count, 0, Qt::AlignVCenter);
    }
    // Without a title there is neither spinner nor button. Any phase other than Idle shows the
    // spinner, whose tool tip reads installingHelp while Running and planningHelp otherwise.
    if (install.buttonTitle) {
        if (install.phase != DependencyInstallRegistry::Phase::Idle) {
            m_installSpinner = new ActivitySpinner(ActivitySpinner::miniDiameter, this);
            m_installSpinner->setToolTip(running ? installingHelp() : planningHelp());
            header->addWidget(m_installSpinner, 0, Qt::AlignVCenter);
        } else {
            // Dimmed while another project of the repository installs, since it cannot start.
            const QColor iconColor = install.blockedByOtherInstall
                ? StatusColors::withOpacity(StatusColors::secondaryLabel(), 0.4)
                : StatusColors::secondaryLabel();
            m_installButton
                = new RepositoryInlineActionIcon(QStringLiteral("square.and.arrow.down"), iconColor, this);
            m_installButton->setAccessibleName(*install.buttonTitle);
            FocusKeeper::setRole(m_installButton, QStringLiteral("install"));
            m_installButton->setToolTip(install.blockedByOtherInstall
                                            ? QStringLiteral("Another install of this repository is running")
                                            : OutsideText::toolTip(*install.buttonTitle));
            // Disabled as well as dimmed, so clicked cannot fire while another install runs.
            m_installButton->setEnabled(!install.blockedByOtherInstall);
            // The row only signals; starting the install is left to whoever listens.
            connect(m_installButton, &QAbstractButton::clicked, this,
                    &DependencyProjectRow::installRequested);
            header->addWidget(m_installButton, 0, Qt::AlignVCenter);
        }
    }
    block->addLayout(header);

    if (result.message() && !result.message()->isEmpty())
        m_message = noteLabel(*result.message());
    if (!install.message.isEmpty())
        m_installMessage = noteLabel(install.message);
    // The result's message comes first, then the install message; a note that was not built is
    // skipped.
    for (QLabel *note : { m_message, m_installMessage }) {
        if (note)
            block->addWidget(note);
    }

    // Returning here leaves the update header, rows and overflow label null.
    if (m_updatesHidden || result.updates().isEmpty())
        return;
    m_updateHeader = DependencyUpdateRow::createHeader(this);
    block->addWidget(m_updateHeader);
    const QList<DependencyUpdate> &updates = result.updates();
    // With 45 updates, 30 rows are built and the overflow line reads "… and 15 more"; with 30 or
    // fewer, no overflow line.
    const qsizetype shown = std::min<qsizetype>(updates.size(), maxUpdateRows);
    for (qsizetype i = 0; i < shown; ++i) {
        auto *row = new DependencyUpdateRow(updates.at(i), this);
        m_updateRows.append(row);
        block->addWidget(row);
    }
    if (updates.size() > maxUpdateRows) {
        m_overflow = new QLabel(overflowText(updates.size() - maxUpdateRows), this);
        m_overflow->setFont(CardFont::system(10, QFont::Normal));
        m_overflow->setContentsMargins(24, 0, 0, 0);
        setTextColor(m_overflow, StatusColors::tertiaryLabel());
        block->addWidget(m_overflow);
    }
}

QLabel *DependencyProjectRow::noteLabel(const QString &text)
{
    auto *label = new QLabel(OutsideText::shown(text), this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(CardFont::system(10, QFont::Normal));
    label->setContentsMargins(24, 0, 0, 0);
    setTextColor(label, StatusColors::secondaryLabel());
    // At most three lines; a longer note is cut rather than stretching the card.
    label->setMaximumHeight(QFontMetrics(label->font()).lineSpacing() * 3 + 1);
    // The tool tip carries the whole note, since the label may show only part of it.
    label->setToolTip(OutsideText::toolTip(text));
    return label;
}

QString DependencyProjectRow::statusSymbol(DependencyHealth status)
{
    switch (status) {
    case DependencyHealth::Checking:
        return QStringLiteral("clock.fill");
    case DependencyHealth::UpToDate:
        return QStringLiteral("checkmark.circle.fill");
    case DependencyHealth::SyncNeeded:
        return QStringLiteral("arrow.down.circle.fill");
    case DependencyHealth::Constraints:
        return QStringLiteral("line.3.horizontal.decrease.circle.fill");
    case DependencyHealth::UpdatesAvailable:
        return QStringLiteral("arrow.triangle.2.circlepath.circle.fill");
    case DependencyHealth::NotApplicable:
        return QStringLiteral("minus.circle.fill");
    case DependencyHealth::Unknown:
        return QStringLiteral("questionmark.circle.fill");
    case DependencyHealth::Error:
        // Error leaves the switch and gets the octagon below, as does any value the cases do not
        // name.
        break;
    }
    return QStringLiteral("exclamationmark.octagon.fill");
}

StatusColor DependencyProjectRow::statusColor(DependencyHealth status)
{
    switch (status) {
    case DependencyHealth::Checking:
        return StatusColor::Blue;
    case DependencyHealth::UpToDate:
        return StatusColor::Green;
    case DependencyHealth::SyncNeeded:
    case DependencyHealth::Constraints:
        return StatusColor::Yellow;
    case DependencyHealth::UpdatesAvailable:
        return StatusColor::Orange;
    case DependencyHealth::NotApplicable:
        return StatusColor::Secondary;
    case DependencyHealth::Unknown:
        return StatusColor::Gray;
    case DependencyHealth::Error:
        break;
    }
    return StatusColor::Red;
}

QString DependencyProjectRow::nameText(const DependencyEcosystemResult &result)
{
    // The ecosystem's raw value, then the manager in parentheses, e.g. "Node (pnpm)".
    return rawValue(result.ecosystem()) + QStringLiteral(" (") + result.manager() + QLatin1Char(')');
}

bool DependencyProjectRow::shouldHideUpdates(bool installRunning, const QString &installMessage)
{
    if (installRunning)
        return true;
    // A case-sensitive substring match on the message text; any other message leaves the updates
    // shown.
    return installMessage.contains(QStringLiteral("Refreshing dependency scan"));
}

QString DependencyProjectRow::overflowText(qsizetype hiddenCount)
{
    // Starts with the ellipsis character; 15 hidden gives "… and 15 more".
    return QChar(0x2026) + QStringLiteral(" and ") + QString::number(hiddenCount) + QStringLiteral(" more");
}

QString DependencyProjectRow::planningHelp()
{
    return QStringLiteral("Preparing install") + QChar(0x2026);
}

QString DependencyProjectRow::installingHelp()
{
    return QStringLiteral("Installing dependencies") + QChar(0x2026);
}
