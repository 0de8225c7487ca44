#pragma once

#include "models/GitHubRunnerStatus.h"
#include "views/runners/RunnerHostSection.h"
#include "views/runners/RunnerPanelState.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>

class QAbstractButton;

// The runner table below the filter bar: the sortable column header, then for every host
// section its header and one row per runner. The columns have fixed widths shared by the
// header and the rows; the runner column takes the rest. A header click changes the panel's
// sort and then calls `sortChanged`; the panel then builds the table anew.
class RunnerStatusPanelRows : public QWidget
{
    Q_OBJECT

public:
    // The least width of the runner column, so that names stay readable in a narrow window;
    // the table then scrolls sideways.
    static constexpr int minimumRunnerColumnWidth = 150;
    static constexpr int columnSpacing = 8;

    // `now` dates the "last seen" of runners kept from an earlier scan.
    RunnerStatusPanelRows(const QList<RunnerHostSection> &sections, RunnerPanelState *state,
                          std::function<void()> sortChanged, const QDateTime &now, QWidget *parent = nullptr);

    // The header of `column`.
    QAbstractButton *sortHeader(RunnerSortColumn column) const;
    // Widgets by kind, in order: the section headers and the runner rows.
    QList<QWidget *> sectionHeaders() const { return m_sectionHeaders; }
    QList<QWidget *> rows() const { return m_rows; }
    // The runner ids of the rows, in order.
    QStringList rowRunnerIDs() const;

private:
    QWidget *buildColumnHeader();
    QWidget *buildSectionHeader(const RunnerHostSection &section);
    QWidget *buildRow(const GitHubRunnerStatus &runner, const QDateTime &now);

    RunnerPanelState *m_state;
    std::function<void()> m_sortChanged;
    QList<QAbstractButton *> m_sortHeaders;
    QList<QWidget *> m_sectionHeaders;
    QList<QWidget *> m_rows;
};
