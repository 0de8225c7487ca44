#pragma once

#include "models/DependencyEcosystemResult.h"
#include "services/dependencies/DependencyInstallRegistry.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The dependency subsection's side of an install: hands the user's request to the registry and
// asks for confirmation once the plan is ready. The install itself lives in the registry, so
// this object may go with its card at any time; a card built later picks up a confirmation
// that nobody answered.
class DependencyInstallController : public QObject
{
    Q_OBJECT

public:
    // What the controller asks of the desktop; an empty member means the real dialog.
    struct Hooks
    {
        // Shows the confirmation and calls `answer` (true: install) once the user chose.
        std::function<void(QWidget *parent, const QString &title, const QString &message,
                           std::function<void(bool)> answer)>
            confirm;
    };
    static void setHooksForTesting(const Hooks &hooks);

    // `dialogParent` also owns the controller.
    DependencyInstallController(const QString &repoPath, DependencyInstallRegistry *registry,
                                QWidget *dialogParent);

    QString repoPath() const { return m_repoPath; }
    void setRepoPath(const QString &repoPath);
    DependencyInstallRegistry *registry() const { return m_registry; }

    // "Install Python deps for <project>", "Install <manager> deps for <project>" ("." for the
    // root); none while the repository must be synced first.
    static std::optional<QString> installButtonTitle(const DependencyEcosystemResult &result,
                                                     bool repoBlocksInstallUntilSynced);
    static QString confirmationTitle();
    // The plan's summary, an empty line, then one command line per step.
    static QString confirmationMessage(const DependencyInstallPlan &plan);

    // Starts the plan of `result`'s project; false when the repository has an install already.
    bool requestInstall(const DependencyEcosystemResult &result, std::function<void()> onRefresh);

    // Shows the repository's confirmation when one waits and nobody else shows it.
    void presentPendingConfirmation();

private:
    void confirm(const DependencyInstallRegistry::Request &request);

    QString m_repoPath;
    QPointer<DependencyInstallRegistry> m_registry;
    QPointer<QWidget> m_dialogParent;
};
