#pragma once

#include "models/GitHubRunnerStatus.h"
#include "views/runners/RunnerPanelState.h"
#include "views/runners/RunnerStatusPanelMode.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <limits>

class ActivitySpinner;
class QTimer;
class ElidedLabel;
class QAbstractButton;
class QLabel;
class QScrollArea;
class RepositoryInlineActionIcon;
class RunnerMonitor;
class RunnerStatusPanelFilters;
class RunnerStatusPanelRows;
class StatusBadge;
class SymbolGlyph;

// The self-hosted runners at the top of the main view. Summary mode is one header row: the
// title button, the Online and Busy badges (over all runners), the busy runners' names, an
// error marker, the refresh activity, the time since the last refresh and a refresh button;
// below it, a note on each runner file the discovery could not read.
// Focus mode adds, below it, a scrolling table: the filter bar, the column header and the
// runners grouped by host. The owner picks the mode; the title button only asks it to switch.
//
// It shows what the monitor publishes and draws again at every change; the one command it
// sends is a forced refresh. Its own state (sort and filters) lasts as long as the widget,
// across mode switches, and is never saved. Main thread only.
class RunnerStatusPanelView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int headerSpacing = 10;
    static constexpr int headerVerticalPadding = 7;

    // `maxContentHeight` bounds the table area in focus mode (unbounded by default).
    RunnerStatusPanelView(RunnerMonitor *monitor, RunnerStatusPanelMode mode,
                          qreal maxContentHeight = std::numeric_limits<qreal>::infinity(),
                          std::function<void()> onOpenFocus = {}, std::function<void()> onCloseFocus = {},
                          QWidget *parent = nullptr);
    ~RunnerStatusPanelView() override;

    RunnerStatusPanelMode mode() const { return m_mode; }
    void setMode(RunnerStatusPanelMode mode);
    // For owners that only know "focus or not"; keeps the panel's state.
    Q_INVOKABLE void setFocusMode(bool focus);

    const RunnerPanelState &state() const { return m_state; }

    // The clock of the last-refresh text; tests set their own.
    void setClock(std::function<QDateTime()> now);

    // The parts, for tests.
    QAbstractButton *titleButton() const { return m_titleButton; }
    StatusBadge *onlineBadge() const { return m_onlineBadge; }
    StatusBadge *busyBadge() const { return m_busyBadge; }
    ElidedLabel *busyNamesLabel() const { return m_busyNames; }
    SymbolGlyph *errorGlyph() const { return m_errorGlyph; }
    ActivitySpinner *refreshSpinner() const { return m_spinner; }
    QLabel *lastRefreshLabel() const { return m_lastRefresh; }
    RepositoryInlineActionIcon *refreshButton() const { return m_refreshButton; }
    QLabel *runnerFileProblemsLabel() const { return m_runnerFileProblems; }
    // Focus mode only; null otherwise.
    QScrollArea *tableScrollArea() const { return m_scrollArea; }
    RunnerStatusPanelFilters *filterBar() const { return m_filterBar; }
    RunnerStatusPanelRows *rows() const { return m_rows; }
    // The hint without runners, or the note that the filters hide them all; null otherwise.
    QLabel *emptyText() const { return m_emptyText; }

public Q_SLOTS:
    // Reads the monitor again.
    void refresh();

private:
    void refreshHeader();
    void refreshLastRefreshText();
    void rebuildContent();
    void refreshEmptyStateText();

    QPointer<RunnerMonitor> m_monitor;
    RunnerStatusPanelMode m_mode;
    qreal m_maxContentHeight;
    std::function<void()> m_onOpenFocus;
    std::function<void()> m_onCloseFocus;
    RunnerPanelState m_state;
    std::function<QDateTime()> m_now;

    QAbstractButton *m_titleButton = nullptr;
    StatusBadge *m_onlineBadge = nullptr;
    StatusBadge *m_busyBadge = nullptr;
    ElidedLabel *m_busyNames = nullptr;
    SymbolGlyph *m_errorGlyph = nullptr;
    ActivitySpinner *m_spinner = nullptr;
    QLabel *m_lastRefresh = nullptr;
    RepositoryInlineActionIcon *m_refreshButton = nullptr;
    QLabel *m_runnerFileProblems = nullptr;
    QTimer *m_clockTimer = nullptr;

    QScrollArea *m_scrollArea = nullptr;
    RunnerStatusPanelFilters *m_filterBar = nullptr;
    RunnerStatusPanelRows *m_rows = nullptr;
    QLabel *m_emptyText = nullptr;
    // The runners the table was last built from.
    QList<GitHubRunnerStatus> m_builtRunners;
};
