/*
 * Builds the runner panel's filter chips once, from the runner list and the shared
 * RunnerPanelState it is given. The counts and each chip's on state are read only at construction,
 * so the bar shows fresh values only when the panel builds a new one. A click is queued, changes
 * the shared state through the chip's action and then calls `changed`. Queuing lets the panel
 * delete this bar during the rebuild without the click handler still running inside it. m_chips
 * keeps the order in which the chips were added, and the lookups search it.
 */
#include "views/runners/RunnerStatusPanelFilters.h"

#include "views/runners/RunnerFilterChip.h"
#include "views/runners/RunnerTableOrder.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// The faint upright line between the kinds of filter and the hosts: 1 x 16, with 2 on each side.
class FilterDivider : public QWidget
{
public:
    explicit FilterDivider(QWidget *parent)
        : QWidget(parent)
    {
        // The width is 5: the 1 px line plus 2 px on each side; the line is drawn at x 2.
        setFixedSize(1 + 2 * 2, 16);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // White at 7% opacity.
        painter.fillRect(QRect(2, 0, 1, height()), QColor::fromRgbF(1, 1, 1, 0.07f));
    }
};

// A sideways strip without scroll bars; an upright wheel scrolls it sideways.
class SidewaysScrollArea : public QScrollArea
{
public:
    explicit SidewaysScrollArea(QWidget *parent)
        : QScrollArea(parent)
    {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        viewport()->setAutoFillBackground(false);
    }

    QSize sizeHint() const override
    {
        // A width of 0 means the strip never asks for horizontal room and takes what the layout
        // gives; the height is the content's, so chips are not cut off vertically.
        return widget() ? QSize(0, widget()->sizeHint().height()) : QScrollArea::sizeHint();
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        const QPoint delta = event->angleDelta();
        // Sideways deltas come first, otherwise the upright one is used. One wheel notch up (y
        // 120) moves the strip 60 px toward its start. Accepting the event keeps it from scrolling
        // a parent.
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
        event->accept();
    }
};

} // namespace

RunnerStatusPanelFilters::RunnerStatusPanelFilters(const QList<GitHubRunnerStatus> &runners,
                                                   RunnerPanelState *state, std::function<void()> changed,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_changed(std::move(changed))
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scrollArea = new SidewaysScrollArea(this);
    outer->addWidget(m_scrollArea);
    // Created without a parent; setWidget below reparents it into the scroll area.
    m_row = new QWidget;
    auto *layout = new QHBoxLayout(m_row);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(6);

    // Each chip starts in its state flag's current value, and its action flips that flag.
    addChip(new RunnerFilterChip(QStringLiteral("Busy"),
                                 QString::number(RunnerTableOrder::busyCount(runners)), m_state->showBusyOnly,
                                 m_row),
            [this] { m_state->showBusyOnly = !m_state->showBusyOnly; });
    addChip(new RunnerFilterChip(QStringLiteral("Offline"),
                                 QString::number(RunnerTableOrder::offlineCount(runners)),
                                 m_state->showOfflineOnly, m_row),
            [this] { m_state->showOfflineOnly = !m_state->showOfflineOnly; });
    addChip(new RunnerFilterChip(QStringLiteral("Deploy"),
                                 QString::number(RunnerTableOrder::deployCount(runners)),
                                 m_state->showDeployOnly, m_row),
            [this] { m_state->showDeployOnly = !m_state->showDeployOnly; });
    layout->addWidget(new FilterDivider(m_row));
    // The id is captured by value, so each host chip toggles its own group; the chip shows the
    // group's title.
    for (const RunnerHostGroup &group : RunnerTableOrder::availableHostGroups(runners)) {
        const QString id = group.id();
        addChip(new RunnerFilterChip(group.title(), QString::number(RunnerTableOrder::hostCount(runners, id)),
                                     m_state->selectedHostIDs.contains(id), m_row),
                [this, id] { m_state->toggleHost(id); });
    }
    // Added only when some filter was active at construction time.
    if (m_state->filtersActive())
        addChip(RunnerFilterChip::clearChip(m_row), [this] { m_state->clearFilters(); });
    layout->addStretch(1);
    // Set after every chip is in place; the widget is resizable, so the row follows the viewport.
    m_scrollArea->setWidget(m_row);
    // The scroll area fills its content by default; the bar shows the group's backdrop.
    m_row->setAutoFillBackground(false);
    // Only the width stretches; the height stays the strip's own.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

RunnerFilterChip *RunnerStatusPanelFilters::addChip(RunnerFilterChip *chip, std::function<void()> action)
{
    // The chip is added to the row's layout and to m_chips in the same order, so chips() matches
    // what is on screen.
    m_row->layout()->addWidget(chip);
    m_chips.append(chip);
    // Queued: the bar (and this chip) is rebuilt by the change.
    connect(
        chip, &QAbstractButton::clicked, this,
        [this, action = std::move(action)] {
            // The state changes first, so `changed` sees the new filters.
            action();
            if (m_changed)
                m_changed();
        },
        Qt::QueuedConnection);
    return chip;
}

RunnerFilterChip *RunnerStatusPanelFilters::chip(const QString &title) const
{
    for (RunnerFilterChip *chip : m_chips) {
        // The Clear chip is skipped; if two host groups share a title, the first one added is
        // returned.
        if (!chip->isClearChip() && chip->title() == title)
            return chip;
    }
    return nullptr;
}

RunnerFilterChip *RunnerStatusPanelFilters::clearChip() const
{
    for (RunnerFilterChip *chip : m_chips) {
        // There is at most one Clear chip, and none when no filter was active.
        if (chip->isClearChip())
            return chip;
    }
    return nullptr;
}
