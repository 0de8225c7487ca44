#pragma once

#include "models/DependencySummary.h"
#include "views/card/ExpansionBinding.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ActivitySpinner;
class CollapsibleSubsection;
class DependencyInstallController;
class DependencyInstallRegistry;
class DependencyProjectRow;
class RepositoryInlineActionIcon;

// The collapsible "Dependencies" subsection of a card: the repository's health and count in the
// header with a reload control, and one block per Node or Python project with its install
// control. Installs belong to the registry; the subsection only shows them, so a rebuilt card
// shows a running install as it is.
class DependencySubsection : public QWidget
{
    Q_OBJECT

public:
    DependencySubsection(const QString &repoPath, const DependencySummary &summary,
                         bool repoBlocksInstallUntilSynced, const std::optional<QString> &repoSyncStatusLabel,
                         ExpansionBinding isExpanded, bool isReloading, std::function<void()> onRefresh,
                         DependencyInstallRegistry *registry, QWidget *parent = nullptr);

    QString repoPath() const;
    const DependencySummary &summary() const { return m_summary; }
    void setRepository(const QString &repoPath, const DependencySummary &summary);
    void setSyncState(bool repoBlocksInstallUntilSynced, const std::optional<QString> &repoSyncStatusLabel);
    bool isReloading() const { return m_isReloading; }
    // The end of a reload drops the messages of installs that waited for it.
    void setReloading(bool isReloading);
    void setOnRefresh(std::function<void()> onRefresh) { m_onRefresh = std::move(onRefresh); }

    // The header's suffix: the summary's status in lower case, with " + sync" when a project
    // needs an install sync and the status does not say so already.
    static QString sectionStatusSuffix(const DependencySummary &summary);
    // Text in place of the count where a number would mislead: what failed when the check failed
    // ("Python check failed", "2 checks failed"), and a state not established yet as a word, not
    // as "0" ("checking…", "unknown"); none otherwise.
    static std::optional<QString> sectionCountText(const DependencySummary &summary);
    // "Git is <label lower-cased> (or out of sync). Sync repo before installing dependencies."
    static QString syncWarningText(const std::optional<QString> &repoSyncStatusLabel);
    static QString emptyText();
    static QString checkingText();

    // Asks for the install of one project, as its install control does.
    void requestInstall(const DependencyEcosystemResult &result);

    // The parts, for tests.
    CollapsibleSubsection *subsection() const { return m_subsection; }
    RepositoryInlineActionIcon *reloadButton() const { return m_reloadButton; }
    ActivitySpinner *reloadSpinner() const { return m_reloadSpinner; }
    DependencyInstallController *installController() const { return m_controller; }
    // The project blocks shown now (none while collapsed).
    QList<DependencyProjectRow *> projectRows() const;

private:
    QWidget *buildContent();
    void rebuild();
    void scheduleRebuild();
    void refreshAccessory();

    DependencySummary m_summary;
    bool m_blocksInstall;
    std::optional<QString> m_syncLabel;
    bool m_isReloading;
    std::function<void()> m_onRefresh;
    DependencyInstallController *m_controller;
    CollapsibleSubsection *m_subsection;
    RepositoryInlineActionIcon *m_reloadButton;
    ActivitySpinner *m_reloadSpinner;
    bool m_rebuildScheduled = false;
};
