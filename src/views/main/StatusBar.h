#pragma once

#include "views/main/MainViewModes.h"
#include "views/main/StatusBarModel.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>

class QTimer;
class RepositoryScanner;
class RunnerMonitor;

// The one-line strip at the bottom of the main view: health and attention counts, the git, issue
// and dependency counts, dependency-check progress, issue-refresh age, runners, last-scan age and
// the version label, with the same facts as a tooltip. It shows the first of its full, reduced
// and compact rows whose natural width fits, so no text is ever cut.
//
// It re-reads the scanner and the runner monitor whenever either announces a change, and on a
// repeating timer so that the relative ages keep moving between changes. Main thread only.
class StatusBar : public QWidget
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    static constexpr std::chrono::milliseconds defaultRefreshInterval { 30000 };

    // Either source may be null (it then counts as empty). The bar neither owns nor changes them.
    StatusBar(RepositoryScanner *scanner, RunnerMonitor *runnerMonitor, QWidget *parent = nullptr);

    // The domain whose needs-attention rule decides the health counts.
    void setDomainMode(MainViewModes::DomainMode domainMode);
    MainViewModes::DomainMode domainMode() const { return m_domainMode; }

    // The version label of the full row and the tooltip's last line.
    void setVersionLabel(const QString &versionLabel);
    QString versionLabel() const { return m_versionLabel; }

    // Where "now" comes from for the relative ages; the system clock by default.
    void setClock(Clock clock);
    // How often the ages are recomputed without any other change; restarts the timer.
    void setRefreshInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds refreshInterval() const;

    // The input as the bar reads it now.
    StatusBarInput currentInput() const;
    // What the sources say now, counted for `domainMode`; no version label, no clock. Shared with
    // the tray, so that both count alike.
    static StatusBarInput inputFrom(const RepositoryScanner *scanner, const RunnerMonitor *runnerMonitor,
                                    MainViewModes::DomainMode domainMode);
    // What the bar shows, as of the last refresh.
    const StatusBarContent &content() const { return m_content; }
    StatusBarVariant currentVariant() const { return m_variant; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public Q_SLOTS:
    // Re-reads the sources and the clock and shows the result.
    void refresh();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildRow(const StatusBarRow &row);
    void rebuildRows();
    void chooseVariant();

    QPointer<RepositoryScanner> m_scanner;
    QPointer<RunnerMonitor> m_runnerMonitor;
    MainViewModes::DomainMode m_domainMode = MainViewModes::initialDomainMode;
    QString m_versionLabel;
    Clock m_clock;
    QTimer *m_refreshTimer;
    StatusBarContent m_content;
    std::array<QWidget *, 3> m_rows {};
    StatusBarVariant m_variant = StatusBarVariant::Full;
};
