/*
 * Builds a card's collapsible dependencies subsection: a header with count, status suffix and a
 * reload button or spinner, and content with optional checking and sync-warning lines followed by
 * one row per project. The summary, sync flags and reload flag live in members, and each setter
 * compares before acting, so equal input causes no rebuild. rebuild() refreshes the header and
 * hands CollapsibleSubsection a fresh factory that calls buildContent() on the current state.
 * Registry changes for this path go through scheduleRebuild(), which merges them into one queued
 * rebuild. A row's install request goes through requestInstall() to the controller along with
 * m_onRefresh.
 */
#include "views/card/DependencySubsection.h"

#include "services/dependencies/DependencyInstallRegistry.h"
#include "views/card/CollapsibleSubsection.h"
#include "views/card/DependencyInstallController.h"
#include "views/card/DependencyProjectRow.h"
#include "views/common/ActivitySpinner.h"
#include "views/common/CardFont.h"
#include "views/common/FocusKeeper.h"
#include "views/common/RepositoryInlineActionIcon.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolGlyph.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Error breaks out to the shared return after the switch, so a value not listed also reads
// "Error".
QString statusTitle(DependencyHealth status)
{
    switch (status) {
    case DependencyHealth::Checking:
        return QStringLiteral("Checking");
    case DependencyHealth::UpToDate:
        return QStringLiteral("Up to date");
    case DependencyHealth::SyncNeeded:
        return QStringLiteral("Sync needed");
    case DependencyHealth::Constraints:
        return QStringLiteral("Constraints");
    case DependencyHealth::UpdatesAvailable:
        return QStringLiteral("Updates");
    case DependencyHealth::NotApplicable:
        return QStringLiteral("n/a");
    case DependencyHealth::Unknown:
        return QStringLiteral("Unknown");
    case DependencyHealth::Error:
        break;
    }
    return QStringLiteral("Error");
}

// Plain-text format keeps a repository label from being read as rich text; the colour goes in the
// palette's WindowText role.
QLabel *secondaryText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(CardFont::system(11, QFont::Normal));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, StatusColors::secondaryLabel());
    label->setPalette(palette);
    return label;
}

} // namespace

// The initializer order matches the member order: the controller must exist before buildContent()
// or repoPath() run, and the button and spinner must exist before refreshAccessory() at the end.
DependencySubsection::DependencySubsection(const QString &repoPath, const DependencySummary &summary,
                                           bool repoBlocksInstallUntilSynced,
                                           const std::optional<QString> &repoSyncStatusLabel,
                                           ExpansionBinding isExpanded, bool isReloading,
                                           std::function<void()> onRefresh,
                                           DependencyInstallRegistry *registry, QWidget *parent)
    : QWidget(parent)
    , m_summary(summary)
    , m_blocksInstall(repoBlocksInstallUntilSynced)
    , m_syncLabel(repoSyncStatusLabel)
    , m_isReloading(isReloading)
    , m_onRefresh(std::move(onRefresh))
    // Holds the path and the registry for both.
    , m_controller(new DependencyInstallController(repoPath, registry, this))
{

    // The button and spinner share one slot; refreshAccessory() keeps exactly one of them visible.
    auto *accessory = new QWidget;
    auto *accessoryLayout = new QHBoxLayout(accessory);
    accessoryLayout->setContentsMargins(0, 0, 0, 0);
    accessoryLayout->setSpacing(0);
    m_reloadButton = new RepositoryInlineActionIcon(QStringLiteral("arrow.clockwise"),
                                                    StatusColors::secondaryLabel(), accessory);
    m_reloadButton->setToolTip(QStringLiteral("Reload dependencies for this repository"));
    m_reloadButton->setAccessibleName(m_reloadButton->toolTip());
    connect(m_reloadButton, &QAbstractButton::clicked, this, [this] {
        // Calling a copy keeps the callable alive even if the callback replaces m_onRefresh
        // through setOnRefresh() while it runs.
        const std::function<void()> refresh = m_onRefresh;
        if (refresh)
            refresh();
    });
    m_reloadSpinner = new ActivitySpinner(ActivitySpinner::miniDiameter, accessory);
    // QChar(0x2026) is the single-character ellipsis.
    m_reloadSpinner->setToolTip(QStringLiteral("Loading dependencies") + QChar(0x2026));
    accessoryLayout->addWidget(m_reloadButton, 0, Qt::AlignVCenter);
    accessoryLayout->addWidget(m_reloadSpinner, 0, Qt::AlignVCenter);

    m_subsection = new CollapsibleSubsection(
        QStringLiteral("Dependencies"), QStringLiteral("shippingbox"), m_summary.headlineCount(),
        sectionStatusSuffix(m_summary), std::move(isExpanded), accessory, [this] { return buildContent(); },
        this);
    // Replaces the number with words for checking, unknown and error summaries; nullopt leaves the
    // number.
    m_subsection->setCountText(sectionCountText(m_summary));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(m_subsection);
    refreshAccessory();

    // Without a registry nothing rebuilds on install progress, and buildContent() shows no install
    // state.
    if (registry) {
        connect(registry, &DependencyInstallRegistry::changed, this, [this](const QString &path) {
            // Later: the change may come from a click inside a block that the rebuild replaces.
            if (path == this->repoPath())
                scheduleRebuild();
        });
    }
}

// The path lives only in the controller, so it and this view can never disagree.
QString DependencySubsection::repoPath() const
{
    return m_controller->repoPath();
}

// A change of either path or summary rebuilds. The controller gets the new path before rebuild(),
// so buildContent() reads registry state under that path.
void DependencySubsection::setRepository(const QString &repoPath, const DependencySummary &summary)
{
    if (repoPath == this->repoPath() && summary == m_summary)
        return;
    m_summary = summary;
    m_controller->setRepoPath(repoPath);
    rebuild();
}

void DependencySubsection::setSyncState(bool repoBlocksInstallUntilSynced,
                                        const std::optional<QString> &repoSyncStatusLabel)
{
    if (repoBlocksInstallUntilSynced == m_blocksInstall && repoSyncStatusLabel == m_syncLabel)
        return;
    m_blocksInstall = repoBlocksInstallUntilSynced;
    m_syncLabel = repoSyncStatusLabel;
    rebuild();
}

// Only the accessory changes here, not the content. Because equal values return early, the
// registry messages are cleared once, on the true-to-false transition.
void DependencySubsection::setReloading(bool isReloading)
{
    if (isReloading == m_isReloading)
        return;
    m_isReloading = isReloading;
    refreshAccessory();
    if (DependencyInstallRegistry *registry = m_controller->registry(); !isReloading && registry)
        registry->clearRefreshingMessages(repoPath());
}

// For example, UpdatesAvailable with hasSyncNeeded() gives "updates + sync", while SyncNeeded
// gives just "sync needed".
QString DependencySubsection::sectionStatusSuffix(const DependencySummary &summary)
{
    const DependencyHealth status = summary.status();
    QString suffix = statusTitle(status).toLower();
    if (status != DependencyHealth::SyncNeeded && summary.hasSyncNeeded())
        suffix += QStringLiteral(" + sync");
    return suffix;
}

// For example, a label "Behind" gives "Git is behind. …"; nullopt gives "Git is out of sync. …".
QString DependencySubsection::syncWarningText(const std::optional<QString> &repoSyncStatusLabel)
{
    const QString state
        = repoSyncStatusLabel ? repoSyncStatusLabel->toLower() : QStringLiteral("out of sync");
    return QStringLiteral("Git is ") + state + QStringLiteral(". Sync repo before installing dependencies.");
}

QString DependencySubsection::emptyText()
{
    return QStringLiteral("No Node/Python dependency manifests detected.");
}

QString DependencySubsection::checkingText()
{
    return QStringLiteral("Checking dependencies") + QChar(0x2026);
}

void DependencySubsection::requestInstall(const DependencyEcosystemResult &result)
{
    m_controller->requestInstall(result, m_onRefresh);
}

// Rows are created with the content widget as parent, so direct children suffice. A null content
// gives an empty list.
QList<DependencyProjectRow *> DependencySubsection::projectRows() const
{
    QWidget *content = m_subsection->content();
    if (!content)
        return {};
    return content->findChildren<DependencyProjectRow *>(Qt::FindDirectChildrenOnly);
}

// NotApplicable returns with the empty-state line alone. Checking adds a spinner line but goes on,
// so ecosystems already known still appear. The sync warning comes before the project rows.
QWidget *DependencySubsection::buildContent()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const DependencyHealth status = m_summary.status();
    if (status == DependencyHealth::NotApplicable) {
        QLabel *empty = secondaryText(emptyText(), content);
        empty->setContentsMargins(24, 0, 0, 0);
        column->addWidget(empty);
        return content;
    }
    if (status == DependencyHealth::Checking) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(24, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new ActivitySpinner(ActivitySpinner::smallDiameter, content), 0, Qt::AlignVCenter);
        row->addWidget(secondaryText(checkingText(), content), 0, Qt::AlignVCenter);
        row->addStretch(1);
        column->addLayout(row);
    }
    if (m_blocksInstall) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(24, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new SymbolGlyph(QStringLiteral("arrow.triangle.2.circlepath"), 11,
                                       StatusColors::secondaryLabel(), QSize(12, 12), content),
                       0, Qt::AlignVCenter);
        row->addWidget(secondaryText(syncWarningText(m_syncLabel), content), 0, Qt::AlignVCenter);
        row->addStretch(1);
        column->addLayout(row);
    }

    const DependencyInstallRegistry *registry = m_controller->registry();
    const QString repoPath = this->repoPath();
    // This is empty when there is no registry or no active install; no row is then marked blocked.
    const QString activeKey = registry ? registry->activeProjectKey(repoPath) : QString();
    bool first = true;
    for (const DependencyEcosystemResult &result : m_summary.ecosystems()) {
        const QString key = DependencyInstallRegistry::projectKey(result);
        DependencyProjectRow::InstallState install;
        install.buttonTitle = DependencyInstallController::installButtonTitle(result, m_blocksInstall);
        // Without a registry the title is cleared, and phase, blocked flag and message keep the
        // InstallState defaults.
        if (!registry)
            install.buttonTitle.reset();
        if (registry) {
            install.phase = registry->projectPhase(repoPath, key);
            // For example, active key "a" makes row "b" blocked while row "a" is not.
            install.blockedByOtherInstall = !activeKey.isEmpty() && activeKey != key;
            install.message = registry->message(repoPath, key);
        }
        // The 6-pixel gap goes only between rows, never before the first.
        if (!first)
            column->addSpacing(6);
        first = false;
        auto *row = new DependencyProjectRow(result, install, content);
        // result is captured by value, so the lambda stays valid after a later rebuild replaces
        // m_summary.
        connect(row, &DependencyProjectRow::installRequested, this,
                [this, result] { requestInstall(result); });
        column->addWidget(row);
    }
    return content;
}

// Only Error summaries count failed ecosystems. One failure gives rawValue() of its ecosystem plus
// " check failed", two give "2 checks failed", and none gives "check failed".
std::optional<QString> DependencySubsection::sectionCountText(const DependencySummary &summary)
{
    if (summary.status() == DependencyHealth::Checking)
        return QStringLiteral("checking") + QChar(0x2026);
    if (summary.status() == DependencyHealth::Unknown)
        return QStringLiteral("unknown");
    if (summary.status() != DependencyHealth::Error)
        return std::nullopt;
    QList<DependencyEcosystem> failed;
    for (const DependencyEcosystemResult &result : summary.ecosystems()) {
        if (result.status() == DependencyHealth::Error)
            failed.append(result.ecosystem());
    }
    if (failed.size() == 1)
        return rawValue(failed.constFirst()) + QLatin1String(" check failed");
    if (failed.size() > 1)
        return QString::number(failed.size()) + QLatin1String(" checks failed");
    return QStringLiteral("check failed");
}

void DependencySubsection::rebuild()
{
    // An install swaps the row's button for a spinner and back: the focus stays with the row.
    const FocusKeeper keeper(this);
    // Clearing the flag turns an already queued callback into a no-op and lets later changes
    // schedule again.
    m_rebuildScheduled = false;
    m_subsection->setCount(m_summary.headlineCount(), sectionStatusSuffix(m_summary));
    m_subsection->setCountText(sectionCountText(m_summary));
    m_subsection->setContentFactory([this] { return buildContent(); });
}

// Several registry changes before the event loop runs cost one rebuild. The queued call uses this
// widget as context, so it is dropped if the widget is destroyed first.
void DependencySubsection::scheduleRebuild()
{
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_rebuildScheduled)
                rebuild();
        },
        Qt::QueuedConnection);
}

void DependencySubsection::refreshAccessory()
{
    m_reloadButton->setVisible(!m_isReloading);
    m_reloadSpinner->setVisible(m_isReloading);
}
