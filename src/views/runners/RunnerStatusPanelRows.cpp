/*
 * Builds the runner table: one row of sort headers, then, for each host section, a section header
 * followed by one row per runner, with all of them stacked in one vertical layout. The cell texts
 * come from RunnerRowTexts. frameColumn gives each header button and each row cell its column's
 * width, and both rows use columnSpacing, so the columns line up. A header click is queued,
 * updates the shared RunnerPanelState and calls sortChanged, and the owner then rebuilds the table
 * instead of this widget updating itself. Each row carries its runner's id as the "runnerID"
 * property, which rowRunnerIDs reads back in the same order as the layout.
 */
#include "views/runners/RunnerStatusPanelRows.h"

#include "views/common/CardFont.h"
#include "views/common/ElidedLabel.h"
#include "views/common/OutsideText.h"
#include "views/common/QuorvaneAppearance.h"
#include "views/common/RepoDataRowChrome.h"
#include "views/common/RepoRoundedChrome.h"
#include "views/common/StatusBadge.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolIcons.h"
#include "views/runners/RunnerRowTexts.h"
#include "views/runners/RunnerStateBadge.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The secondary label colour at the given opacity, used for the dimmer text levels (0.7 to 0.92).
QColor secondaryAt(qreal opacity)
{
    return StatusColors::withOpacity(StatusColors::secondaryLabel(), opacity);
}

void frameColumn(QWidget *widget, RunnerSortColumn column)
{
    // Any width above 0 is fixed. The runner column, which reports 0, gets a minimum width and
    // expands horizontally while keeping its vertical policy.
    const int width = RunnerSortColumns::width(column);
    if (width > 0) {
        widget->setFixedWidth(width);
    } else {
        widget->setMinimumWidth(RunnerStatusPanelRows::minimumRunnerColumnWidth);
        widget->setSizePolicy(QSizePolicy::Expanding, widget->sizePolicy().verticalPolicy());
    }
}

ElidedLabel *textCell(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    // Every text cell gets its font and colour here, at creation.
    auto *label = new ElidedLabel(text, parent);
    label->setFont(font);
    label->setColor(color);
    return label;
}

// A right-aligned number cell.
QLabel *numberCell(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(CardFont::monospaced(11));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette palette = label->palette();
    // A QLabel takes its text colour from the WindowText palette role.
    palette.setColor(QPalette::WindowText, secondaryAt(0.82));
    label->setPalette(palette);
    return label;
}

// A column title that sorts by its column; the current sort column shows its direction.
class SortHeaderButton : public QAbstractButton
{
public:
    SortHeaderButton(RunnerSortColumn column, bool isCurrent, bool ascending, QWidget *parent)
        : QAbstractButton(parent)
        , m_column(column)
        , m_isCurrent(isCurrent)
        , m_ascending(ascending)
    {
        // For CPU this gives the tooltip "Sort by CPU" and the object name "sortHeader-cpu".
        setText(RunnerSortColumns::title(column));
        setToolTip(QLatin1String("Sort by ") + text());
        setFont(CardFont::system(10, QFont::Normal));
        // NoFocus keeps a header click from taking focus away from the table.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QLatin1String("sortHeader-") + RunnerSortColumns::rawValue(column));
        frameColumn(this, column);
    }

    // "arrow.up", "arrow.down", or nothing when another column sorts.
    QString arrow() const
    {
        // Only the current sort column shows an arrow: up when ascending, down when descending.
        if (!m_isCurrent)
            return QString();
        return m_ascending ? QStringLiteral("arrow.up") : QStringLiteral("arrow.down");
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics = fontMetrics();
        // With an arrow, the width adds a 4 px gap and the 9 px glyph: 30 px of text gives 43.
        int width = metrics.horizontalAdvance(text());
        if (!arrow().isEmpty())
            width += 4 + arrowSize;
        return QSize(width, metrics.height());
    }
    // The minimum width is 0, so the fixed width set by frameColumn decides the size.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        const QColor color = secondaryAt(0.82);
        const QSize content = sizeHint();
        const bool trailing = RunnerSortColumns::alignment(m_column) & Qt::AlignRight;
        // For right-aligned columns, the text and arrow end at the right edge: a 64 px CPU header
        // with 43 px of content starts at x 21.
        int x = trailing ? width() - content.width() : 0;
        const int textWidth = fontMetrics().horizontalAdvance(text());
        painter.setPen(color);
        painter.drawText(QRect(x, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        if (!arrow().isEmpty()) {
            x += textWidth + 4;
            // The arrow sits right after the text plus 4 px, centred vertically.
            const QRect glyph(x, (height() - arrowSize) / 2, arrowSize, arrowSize);
            SymbolIcons::icon(arrow(), color).paint(&painter, glyph);
        }
    }

private:
    static constexpr int arrowSize = 9;
    RunnerSortColumn m_column;
    bool m_isCurrent;
    bool m_ascending;
};

QWidget *roundedBackground(QWidget *content, qreal fillOpacity)
{
    // The white fill is 0.065 scaled by fillOpacity: the column header's 0.55 gives about 0.036,
    // and a section header's 0.28 about 0.018.
    return new RepoRoundedChrome(content, 6, StatusColors::white(0.065 * fillOpacity), Qt::transparent, 0);
}

} // namespace

RunnerStatusPanelRows::RunnerStatusPanelRows(const QList<RunnerHostSection> &sections,
                                             RunnerPanelState *state, std::function<void()> sortChanged,
                                             const QDateTime &now, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_sortChanged(std::move(sortChanged))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stack of the runner content spaces every header and row by 2.
    layout->setSpacing(2);
    // The column header always comes first, even when there are no sections.
    layout->addWidget(buildColumnHeader());
    // Sections and runners keep the order they are given, and m_rows is filled in layout order, so
    // rowRunnerIDs returns the ids top to bottom.
    for (const RunnerHostSection &section : sections) {
        QWidget *header = buildSectionHeader(section);
        m_sectionHeaders.append(header);
        layout->addWidget(header);
        for (const GitHubRunnerStatus &runner : section.runners) {
            QWidget *row = buildRow(runner, now);
            m_rows.append(row);
            layout->addWidget(row);
        }
    }
}

QAbstractButton *RunnerStatusPanelRows::sortHeader(RunnerSortColumn column) const
{
    // m_sortHeaders is filled in all() order by buildColumnHeader, so the column's index there
    // finds its button; out of range gives nullptr.
    const int index = int(RunnerSortColumns::all().indexOf(column));
    return index >= 0 && index < m_sortHeaders.size() ? m_sortHeaders.at(index) : nullptr;
}

QStringList RunnerStatusPanelRows::rowRunnerIDs() const
{
    QStringList ids;
    for (const QWidget *row : m_rows)
        ids.append(row->property("runnerID").toString());
    return ids;
}

QWidget *RunnerStatusPanelRows::buildColumnHeader()
{
    auto *content = new QWidget;
    auto *layout = new QHBoxLayout(content);
    layout->setContentsMargins(10, 7, 10, 7);
    layout->setSpacing(columnSpacing);
    for (RunnerSortColumn column : RunnerSortColumns::all()) {
        // Every header gets the same sortAscending, but only the current column draws an arrow
        // from it.
        auto *header
            = new SortHeaderButton(column, m_state->sortColumn == column, m_state->sortAscending, content);
        m_sortHeaders.append(header);
        layout->addWidget(header);
        // Queued: the click rebuilds the table, this header included.
        connect(
            header, &QAbstractButton::clicked, this,
            [this, column] {
                m_state->clickHeader(column);
                if (m_sortChanged)
                    m_sortChanged();
            },
            Qt::QueuedConnection);
    }
    QWidget *chrome = roundedBackground(content, 0.55);
    chrome->setObjectName(QStringLiteral("runnerColumnHeader"));
    return chrome;
}

QWidget *RunnerStatusPanelRows::buildSectionHeader(const RunnerHostSection &section)
{
    auto *content = new QWidget;
    auto *layout = new QHBoxLayout(content);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(8);
    auto *title = textCell(section.group.title(), CardFont::system(11, QFont::DemiBold),
                           content->palette().color(QPalette::WindowText), content);
    // Section titles are never elided.
    title->setElides(false);
    layout->addWidget(title);
    const int total = int(section.runners.size());
    const int online = section.onlineCount();
    const int busy = section.busyCount();
    // Online is green only when every runner in the section is online: 3/3 is green, 2/3 is
    // orange, and an empty section's 0/0 is green.
    layout->addWidget(new StatusBadge(
        QStringLiteral("Online"), QString::number(online) + QLatin1Char('/') + QString::number(total),
        StatusColors::color(online == total ? StatusColor::Green : StatusColor::Orange), content));
    // Busy is grey with no busy runners, otherwise orange.
    layout->addWidget(new StatusBadge(
        QStringLiteral("Busy"), QString::number(busy),
        StatusColors::color(busy == 0 ? StatusColor::Secondary : StatusColor::Orange), content));
    layout->addStretch(1);
    QWidget *chrome = roundedBackground(content, 0.28);
    // The object name is "hostSection-" followed by the section id.
    chrome->setObjectName(QLatin1String("hostSection-") + section.id());
    return chrome;
}

QWidget *RunnerStatusPanelRows::buildRow(const GitHubRunnerStatus &runner, const QDateTime &now)
{
    // A runner kept from an earlier scan is dimmed: its repository did not answer.
    const bool lastKnown = runner.isLastKnown();
    auto *content = new QWidget;
    auto *layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 5, 0, 5);
    layout->setSpacing(columnSpacing);

    auto *runnerCell = new QWidget(content);
    auto *runnerLayout = new QVBoxLayout(runnerCell);
    runnerLayout->setContentsMargins(0, 0, 0, 0);
    runnerLayout->setSpacing(1);
    // For a last-known runner the name is drawn in the secondary colour instead of the normal text
    // colour.
    runnerLayout->addWidget(
        textCell(runner.name(), CardFont::system(12, QFont::DemiBold),
                 lastKnown ? StatusColors::secondaryLabel() : content->palette().color(QPalette::WindowText),
                 runnerCell));
    // Below the name, the repository slug in a smaller monospaced font.
    runnerLayout->addWidget(
        textCell(runner.repoSlug(), CardFont::monospaced(11), secondaryAt(0.78), runnerCell));
    frameColumn(runnerCell, RunnerSortColumn::Runner);
    layout->addWidget(runnerCell);

    const QFont small = CardFont::system(11, QFont::Normal);
    QWidget *location = textCell(runner.location(), small, secondaryAt(0.82), content);
    frameColumn(location, RunnerSortColumn::Location);
    layout->addWidget(location);

    QWidget *role = textCell(RunnerRowTexts::role(runner), small, secondaryAt(0.82), content);
    frameColumn(role, RunnerSortColumn::Role);
    layout->addWidget(role);

    QWidget *labels
        = textCell(RunnerRowTexts::labelsText(runner), CardFont::monospaced(11), secondaryAt(0.74), content);
    labels->setToolTip(OutsideText::toolTip(RunnerRowTexts::labelsTooltip(runner)));
    labels->setObjectName(QStringLiteral("labelsCell"));
    frameColumn(labels, RunnerSortColumn::Labels);
    layout->addWidget(labels);

    // The activity text is brighter (0.92) while the runner is busy now, and dimmer (0.7)
    // otherwise.
    QWidget *activity = textCell(RunnerRowTexts::activityText(runner), small,
                                 secondaryAt(runner.isBusyNow() ? 0.92 : 0.7), content);
    activity->setToolTip(OutsideText::toolTip(RunnerRowTexts::activityTooltip(runner)));
    activity->setObjectName(QStringLiteral("activityCell"));
    frameColumn(activity, RunnerSortColumn::Activity);
    layout->addWidget(activity);

    auto *state = new QWidget(content);
    state->setObjectName(QStringLiteral("stateCell"));
    auto *stateLayout = new QHBoxLayout(state);
    stateLayout->setContentsMargins(0, 0, 0, 0);
    stateLayout->setSpacing(4);
    // The last-known case comes first, so a stale online or busy state is never shown: such a row
    // gets only the grey last-seen badge. An online runner gets "online" plus "busy" in orange or
    // "idle" in green, and an offline one gets "offline" alone.
    if (lastKnown) {
        RunnerStateBadge *seen = RunnerStateBadge::unknown(RunnerRowTexts::lastSeenText(runner, now), state);
        seen->setToolTip(OutsideText::toolTip(RunnerRowTexts::lastSeenTooltip(runner)));
        stateLayout->addWidget(seen);
    } else if (runner.online()) {
        stateLayout->addWidget(new RunnerStateBadge(QStringLiteral("online"), true, state));
        stateLayout->addWidget(runner.busy() ? new RunnerStateBadge(QStringLiteral("busy"), false, state)
                                             : new RunnerStateBadge(QStringLiteral("idle"), true, state));
    } else {
        stateLayout->addWidget(new RunnerStateBadge(QStringLiteral("offline"), false, state));
    }
    // The stretch keeps the badges at the leading edge of the fixed-width cell.
    stateLayout->addStretch(1);
    frameColumn(state, RunnerSortColumn::State);
    layout->addWidget(state);

    QWidget *cpu = numberCell(RunnerRowTexts::cpuText(runner), content);
    cpu->setObjectName(QStringLiteral("cpuCell"));
    frameColumn(cpu, RunnerSortColumn::Cpu);
    layout->addWidget(cpu);
    QWidget *ram = numberCell(RunnerRowTexts::ramText(runner), content);
    ram->setObjectName(QStringLiteral("ramCell"));
    frameColumn(ram, RunnerSortColumn::Ram);
    layout->addWidget(ram);

    RepoDataRowChrome *row = repoDataRowChrome(content, 10, 10, 34, false);
    // rowRunnerIDs reads "runnerID", and the object name repeats the id as "runnerRow-" followed
    // by the id.
    row->setProperty("runnerID", runner.id());
    row->setProperty("lastKnown", lastKnown);
    row->setObjectName(QLatin1String("runnerRow-") + runner.id());
    return row;
}
