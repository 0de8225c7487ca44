/*
 * Connects one card to the shared install registry: requestInstall hands a project's install to
 * the registry, and presentPendingConfirmation asks the registry for a confirmation waiting on
 * this repository and shows it. That check runs queued, once after construction and again whenever
 * the registry reports a change for m_repoPath. The dialog (or the test hook in s_hooks, shared by
 * every controller) reports the user's choice straight to the registry, so the answer still lands
 * after the controller and its card are gone.
 */
#include "views/card/DependencyInstallController.h"

#include "views/common/OutsideText.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace {

// One copy for all controllers; while its confirm member is empty the real message box is used.
DependencyInstallController::Hooks s_hooks;

} // namespace

void DependencyInstallController::setHooksForTesting(const Hooks &hooks)
{
    s_hooks = hooks;
}

DependencyInstallController::DependencyInstallController(const QString &repoPath,
                                                         DependencyInstallRegistry *registry,
                                                         QWidget *dialogParent)
    : QObject(dialogParent)
    , m_repoPath(repoPath)
    , m_registry(registry)
    , m_dialogParent(dialogParent)
{
    // Without a registry nothing is connected or queued; requestInstall then returns false and
    // presentPendingConfirmation returns at once.
    if (!m_registry)
        return;
    connect(m_registry, &DependencyInstallRegistry::changed, this, [this](const QString &path) {
        if (path != m_repoPath)
            return;
        // Later, so the dialog never opens inside the registry's own state change.
        QMetaObject::invokeMethod(this, &DependencyInstallController::presentPendingConfirmation,
                                  Qt::QueuedConnection);
    });
    // Queued, so a confirmation left unanswered by an earlier card is picked up after this
    // constructor and its caller have finished.
    QMetaObject::invokeMethod(this, &DependencyInstallController::presentPendingConfirmation,
                              Qt::QueuedConnection);
}

void DependencyInstallController::setRepoPath(const QString &repoPath)
{
    m_repoPath = repoPath;
}

std::optional<QString>
DependencyInstallController::installButtonTitle(const DependencyEcosystemResult &result,
                                                bool repoBlocksInstallUntilSynced)
{
    if (repoBlocksInstallUntilSynced)
        return std::nullopt;
    // A result without a project reads ".", e.g. "Install pnpm deps for .".
    const QString project = result.project().value_or(QStringLiteral("."));
    if (result.ecosystem() == DependencyEcosystem::Python)
        return QStringLiteral("Install Python deps for ") + project;
    return QStringLiteral("Install ") + result.manager() + QStringLiteral(" deps for ") + project;
}

QString DependencyInstallController::confirmationTitle()
{
    return QStringLiteral("Install dependencies?");
}

QString DependencyInstallController::confirmationMessage(const DependencyInstallPlan &plan)
{
    QStringList commands;
    for (const DependencyInstallStep &step : plan.steps)
        commands.append(step.displayCommand);
    // Summary "S" with steps "a" and "b" gives "S\n\na\nb"; with no steps the summary is followed
    // by the blank line alone.
    return plan.summary + QStringLiteral("\n\n") + commands.join(QLatin1Char('\n'));
}

bool DependencyInstallController::requestInstall(const DependencyEcosystemResult &result,
                                                 std::function<void()> onRefresh)
{
    // False as well when the registry has gone, since the QPointer is then null.
    return m_registry && m_registry->requestInstall(m_repoPath, result, std::move(onRefresh));
}

void DependencyInstallController::presentPendingConfirmation()
{
    if (!m_registry || !m_dialogParent)
        return;
    // The registry hands out a request only when one waits for this path and this controller may
    // show it; otherwise nothing is shown.
    if (const std::optional<DependencyInstallRegistry::Request> request
        = m_registry->claimConfirmation(m_repoPath, this))
        confirm(*request);
}

void DependencyInstallController::confirm(const DependencyInstallRegistry::Request &request)
{
    // Copied so the answer holds only the registry, never this controller.
    const QPointer<DependencyInstallRegistry> registry = m_registry;
    // The answer goes to the registry directly: the card may have been rebuilt meanwhile.
    auto answer = [registry, repoPath = request.repoPath, key = request.projectKey](bool install) {
        if (registry)
            registry->answerConfirmation(repoPath, key, install);
    };
    const QString message = confirmationMessage(request.plan);
    // The hook replaces the box entirely; no widget is created on this path.
    if (s_hooks.confirm)
        return s_hooks.confirm(m_dialogParent, confirmationTitle(), message, answer);

    // Window-modal and owned by the card: when the card goes, the box goes with it unanswered,
    // and the next card of the repository asks again.
    auto *box = new QMessageBox(QMessageBox::Question, confirmationTitle(), OutsideText::shown(message),
                                QMessageBox::Cancel, m_dialogParent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *install = box->addButton(QStringLiteral("Install"), QMessageBox::AcceptRole);
    box->setDefaultButton(install);
    // finished fires for every close, including Cancel and Escape; any button other than Install
    // answers false. The box is the context, so the connection goes with it.
    connect(box, &QMessageBox::finished, box,
            [box, install, answer] { answer(box->clickedButton() == install); });
    // open() returns at once; the answer arrives later through finished, and WA_DeleteOnClose
    // frees the box afterwards.
    box->open();
}
