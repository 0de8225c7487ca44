#pragma once

#include <QPointer>
#include <QWidget>

class CaffeinateController;
class QTreeWidget;
class RepositoryScanner;
class RunnerMonitor;

// The content of the main window and of the tray popover: the scanner's repositories, one row
// each with the name and the summary. Every instance starts from its own fresh state and takes
// whatever size its host gives it.
class MainView : public QWidget
{
    Q_OBJECT

public:
    // `embedToolbarInContent`: the toolbar row belongs to the content, not to the host window.
    // `usesPopoverAppearance`: shown in the popover rather than the main window.
    MainView(RepositoryScanner *scanner, RunnerMonitor *runnerMonitor,
             CaffeinateController *caffeinateController, bool embedToolbarInContent,
             bool usesPopoverAppearance, QWidget *parent = nullptr);

    bool embedToolbarInContent() const { return m_embedToolbarInContent; }
    bool usesPopoverAppearance() const { return m_usesPopoverAppearance; }

    // The parts joined by a middle dot between blanks: "2 branches · 1 change".
    static QString summaryText(const QStringList &summaryParts);

private:
    void reloadRepositories();

    QPointer<RepositoryScanner> m_scanner;
    QPointer<RunnerMonitor> m_runnerMonitor;
    QPointer<CaffeinateController> m_caffeinateController;
    bool m_embedToolbarInContent;
    bool m_usesPopoverAppearance;
    QTreeWidget *m_repositoryList;
};
