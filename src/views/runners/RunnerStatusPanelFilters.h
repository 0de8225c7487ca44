#pragma once

#include "models/GitHubRunnerStatus.h"
#include "views/runners/RunnerPanelState.h"

#include <QList>
#include <QWidget>

#include <functional>

class QScrollArea;
class RunnerFilterChip;

// The runner panel's filter bar: the Busy, Offline and Deploy chips, a divider, one chip per
// host group and, while any filter is on, the Clear chip, in a row that scrolls sideways
// without scroll bars. The counts are over all runners. A chip changes the panel's state and
// then calls `changed`; the panel then builds the bar anew.
class RunnerStatusPanelFilters : public QWidget
{
    Q_OBJECT

public:
    RunnerStatusPanelFilters(const QList<GitHubRunnerStatus> &runners, RunnerPanelState *state,
                             std::function<void()> changed, QWidget *parent = nullptr);

    // The chips in order, the Clear chip included.
    QList<RunnerFilterChip *> chips() const { return m_chips; }
    RunnerFilterChip *chip(const QString &title) const;
    RunnerFilterChip *clearChip() const;
    QScrollArea *scrollArea() const { return m_scrollArea; }

private:
    RunnerFilterChip *addChip(RunnerFilterChip *chip, std::function<void()> action);

    RunnerPanelState *m_state;
    std::function<void()> m_changed;
    QScrollArea *m_scrollArea;
    QWidget *m_row;
    QList<RunnerFilterChip *> m_chips;
};
