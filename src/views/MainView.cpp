/*
 * Shows the scanner's repositories in a flat two-column list. The list is rebuilt from scratch
 * once at construction and again on each repositoriesChanged signal. In this file, the runner
 * monitor, the caffeinate controller and the two flags are only stored.
 */
#include "views/MainView.h"

#include "CaffeinateController.h"
#include "services/RepositoryScanner.h"
#include "services/RunnerMonitor.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

MainView::MainView(RepositoryScanner *scanner, RunnerMonitor *runnerMonitor,
                   CaffeinateController *caffeinateController, bool embedToolbarInContent,
                   bool usesPopoverAppearance, QWidget *parent)
    : QWidget(parent)
    , m_scanner(scanner)
    , m_runnerMonitor(runnerMonitor)
    , m_caffeinateController(caffeinateController)
    , m_embedToolbarInContent(embedToolbarInContent)
    , m_usesPopoverAppearance(usesPopoverAppearance)
    , m_repositoryList(new QTreeWidget(this))
{
    // The list is for display only: no header, no expand decoration, no selection and no focus.
    // The name column fits its contents and the summary column takes the rest of the width.
    m_repositoryList->setObjectName(QStringLiteral("repositoryList"));
    m_repositoryList->setColumnCount(2);
    m_repositoryList->setHeaderHidden(true);
    m_repositoryList->setRootIsDecorated(false);
    m_repositoryList->setSelectionMode(QAbstractItemView::NoSelection);
    m_repositoryList->setFocusPolicy(Qt::NoFocus);
    m_repositoryList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_repositoryList->header()->setStretchLastSection(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_repositoryList);

    // Without a scanner, the list stays empty. m_scanner is a QPointer, so a scanner destroyed
    // later reads as null and a reload only clears the list.
    if (m_scanner)
        connect(m_scanner, &RepositoryScanner::repositoriesChanged, this, &MainView::reloadRepositories);
    reloadRepositories();
}

QString MainView::summaryText(const QStringList &summaryParts)
{
    return summaryParts.join(QStringLiteral(" \u00B7 "));
}

void MainView::reloadRepositories()
{
    m_repositoryList->clear();
    if (!m_scanner)
        return;
    QList<QTreeWidgetItem *> rows;
    // Rows follow the scanner's order and are added in one call, after the clear above removed the
    // old ones.
    for (const GitRepository &repo : m_scanner->repositories())
        rows.append(new QTreeWidgetItem(QStringList { repo.name(), summaryText(repo.summaryParts()) }));
    m_repositoryList->addTopLevelItems(rows);
}
