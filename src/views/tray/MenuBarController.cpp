#include "views/tray/MenuBarController.h"

#include "CaffeinateController.h"
#include "MenuBarPopover.h"
#include "MenuBarPopoverController.h"
#include "platform/TrayNotificationMarkup.h"
#include "services/runners/RunnerMonitor.h"
#include "services/scanning/RepositoryScanner.h"
#include "views/common/OutsideText.h"
#include "views/main/MainView.h"
#include "views/main/MainViewToolbar.h"
#include "views/main/RepositoryFiltering.h"
#include "views/main/StatusBar.h"
#include "views/tray/MenuBarIconRenderer.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QPalette>
#include <QScreen>
#include <QSystemTrayIcon>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxDirtyRepositoriesInMenu = 10;
// As wide as the main window opens, so the toolbar shows whole.
constexpr int kPopoverMaximumWidth = MainViewToolbar::defaultWindowWidth;
constexpr int kPopoverMaximumHeight = 800;

} // namespace

MenuBarController::MenuBarController(RepositoryScanner *scanner, RunnerMonitor *runnerMonitor,
                                     CaffeinateController *caffeinateController,
                                     PopoverContentFactory popoverContent, std::function<void()> openSettings,
                                     QObject *parent)
    : QObject(parent)
    , m_scanner(scanner)
    , m_runnerMonitor(runnerMonitor)
    , m_caffeinateController(caffeinateController)
    , m_popoverContent(std::move(popoverContent))
    , m_openSettings(std::move(openSettings))
    , m_popover(std::make_unique<MenuBarPopover>())
    , m_contextMenu(std::make_unique<QMenu>())
{
    // The content paints its own translucent backdrop.
    m_popover->setBackdropOpacity(0.0);
    connect(m_contextMenu.get(), &QMenu::aboutToShow, this,
            [this] { populateContextMenu(m_contextMenu.get()); });
    bindModels();
}

MenuBarController::~MenuBarController()
{
    // The icon goes before the menu it shows.
    delete m_trayIcon;
    m_trayIcon = nullptr;
}

void MenuBarController::setQuitHandler(std::function<void()> quit)
{
    m_quit = std::move(quit);
}

void MenuBarController::bindModels()
{
    // Handled on a later pass of the event loop, after the announced change is complete; the
    // state comparison in refreshIcon() lets a burst of changes draw at most once per change.
    if (m_scanner)
        connect(m_scanner, &RepositoryScanner::changed, this, &MenuBarController::refreshIcon,
                Qt::QueuedConnection);
    if (m_runnerMonitor)
        connect(m_runnerMonitor, &RunnerMonitor::changed, this, &MenuBarController::refreshIcon,
                Qt::QueuedConnection);
    if (m_caffeinateController) {
        connect(m_caffeinateController, &CaffeinateController::stateChanged, this,
                &MenuBarController::refreshIcon, Qt::QueuedConnection);
        connect(m_caffeinateController, &CaffeinateController::stateChanged, this,
                &MenuBarController::announceKeepAwakeFailure, Qt::QueuedConnection);
    }
}

void MenuBarController::install()
{
    if (m_installed) {
        refreshIcon();
        return;
    }
    m_trayIcon = new QSystemTrayIcon(this);
    m_trayIcon->setContextMenu(m_contextMenu.get());
    populateContextMenu(m_contextMenu.get());
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // The tray opens the context menu on its own. Every plain click toggles the popover: an
        // X tray reports the second of two quick clicks as a double click, not as a click.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            togglePopover();
    });
    m_installed = true;
    // The picture first, so the tray never shows an empty icon.
    refreshIcon();
    m_trayIcon->show();
    // A launch that failed before the tray existed.
    if (m_announcedAwakeFailure.isEmpty())
        announceKeepAwakeFailure();
}

void MenuBarController::refreshIcon()
{
    if (!m_trayIcon || !m_scanner)
        return;
    const AppConfiguration &configuration = m_scanner->configuration();
    const bool showCounts = configuration.showDirtyCountInMenuBar;
    const int gitBadgeCount = showCounts ? m_scanner->dirtyRepoCount() : 0;
    std::optional<int> runnerBusyCount;
    if (showCounts && configuration.showRunnerMonitoring) {
        const QList<GitHubRunnerStatus> runners
            = m_runnerMonitor ? m_runnerMonitor->runners() : QList<GitHubRunnerStatus>();
        runnerBusyCount
            = int(std::count_if(runners.cbegin(), runners.cend(),
                                [](const GitHubRunnerStatus &runner) { return runner.isBusyNow(); }));
    }
    const bool awakeActive = m_caffeinateController && m_caffeinateController->isActive();
    const QList<GitRepository> &repositories = m_scanner->repositories();
    const int unreadable = int(std::count_if(repositories.cbegin(), repositories.cend(),
                                             [](const GitRepository &repo) { return repo.readProblem(); }));

    const MenuBarIconRenderState state(gitBadgeCount, runnerBusyCount, awakeActive, unreadable);
    if (m_lastRenderedIconState == state) {
        refreshToolTip();
        return;
    }
    m_lastRenderedIconState = state;
    m_trayIcon->setIcon(
        MenuBarIconRenderer::icon(state, QGuiApplication::palette().color(QPalette::WindowText)));
    refreshToolTip();
    ++m_iconRedrawCount;
    Q_EMIT iconRedrawn(state);
}

void MenuBarController::refreshToolTip()
{
    if (!m_trayIcon || !m_lastRenderedIconState)
        return;
    // The name, then the summary the menu shows, then what the icon's marks stand for.
    QStringList lines = MenuBarIconRenderer::toolTip(*m_lastRenderedIconState).split(QLatin1Char('\n'));
    // With nothing to count, the icon's lines say why (none configured, none can be read).
    lines = lines.mid(0, 1) + countedSummary().value_or(QStringList()) + lines.mid(1);
    QString text = lines.join(QLatin1Char('\n'));
    if (m_caffeinateController && m_caffeinateController->isFailed())
        text += QLatin1Char('\n') + m_caffeinateController->failureText();
    // The failure's reason is the tool's own text.
    text = OutsideText::toolTip(text);
    if (m_trayIcon->toolTip() != text)
        m_trayIcon->setToolTip(text);
}

void MenuBarController::announceKeepAwakeFailure()
{
    if (!m_caffeinateController || !m_caffeinateController->isFailed()) {
        m_announcedAwakeFailure.clear();
        return;
    }
    // The controller reports each attempt once, so each failed attempt is told once; the
    // tooltip keeps saying it meanwhile.
    if (!m_trayIcon)
        return;
    m_announcedAwakeFailure = m_caffeinateController->failureMessage();
    const QString text = m_caffeinateController->failureText();
    // A message is not a tooltip: plain text, escaped only where the desktop reads it as markup.
    const bool markup
        = TrayNotificationMarkup::bodyIsMarkup(QGuiApplication::platformName() == QLatin1String("xcb"));
    m_trayIcon->showMessage(QStringLiteral("Quorvane"), OutsideText::notificationText(text, markup),
                            QSystemTrayIcon::Warning);
    Q_EMIT keepAwakeFailureShown(text);
}

QRect MenuBarController::trayGeometry() const
{
    return m_trayIcon ? m_trayIcon->geometry() : QRect();
}

void MenuBarController::togglePopover()
{
    if (!m_trayIcon)
        return;
    QPointer<MenuBarController> self(this);
    const QPointer<QSystemTrayIcon> tray(m_trayIcon);
    MenuBarPopoverController::toggle(
        m_popover.get(), [tray] { return tray ? tray->geometry() : QRect(); }, Qt::BottomEdge,
        [self] {
            if (!self)
                return;
            QScreen *screen = MenuBarPopover::screenForAnchor(self->trayGeometry());
            const QSize size = preferredPopoverSize(screen ? std::optional<QRect>(screen->availableGeometry())
                                                           : std::nullopt);
            QWidget *content
                = self->m_popoverContent ? self->m_popoverContent(self->m_popover.get()) : nullptr;
            if (content)
                content->setFixedSize(size);
            self->m_popover->setContent(content);
            self->m_popover->setContentSize(size);
        });
}

QSize MenuBarController::preferredPopoverSize(const std::optional<QRect> &availableGeometry)
{
    if (!availableGeometry)
        return QSize(kPopoverMaximumWidth, kPopoverMaximumHeight);
    const double width = availableGeometry->width();
    const double height = availableGeometry->height();
    const int aWidth = std::max(int(std::floor(width - 8)), 760);
    const int aHeight = std::max(int(std::floor(height - 20)), 560);
    const int bWidth = std::max(int(std::floor(width * 0.985)), 760);
    const int bHeight = std::max(int(std::floor(height * 0.94)), 560);
    // A popover, not a second desktop: at most 92 % of the width and 80 % of the height, and a
    // fixed cap, so the desktop stays in view around it.
    const int capWidth = std::clamp(int(std::floor(width * 0.92)), 760, kPopoverMaximumWidth);
    const int capHeight = std::clamp(int(std::floor(height * 0.8)), 560, kPopoverMaximumHeight);
    return QSize(std::min({ aWidth, bWidth, capWidth }), std::min({ aHeight, bHeight, capHeight }));
}

StatusBarInput MenuBarController::statusInput() const
{
    // Counted as the main view's status bar counts in the domain each window opens in.
    return StatusBar::inputFrom(m_scanner, m_runnerMonitor, MainViewModes::initialDomainMode);
}

std::optional<QStringList> MenuBarController::countedSummary() const
{
    const StatusBarInput input = statusInput();
    const QList<GitRepository> &repositories = input.repositories;
    // Configured repositories not read yet are not the same as none configured, nor as in order.
    if (StatusBarModel::isReading(input) && repositories.isEmpty())
        return QStringList { StatusBarModel::readingText(input.readRepositoryCount,
                                                         input.configuredRepositoryCount) };
    const bool noneReadable = std::all_of(repositories.cbegin(), repositories.cend(),
                                          [](const GitRepository &repo) { return repo.readProblem(); });
    if (repositories.isEmpty() || (noneReadable && !StatusBarModel::isReading(input)))
        return std::nullopt;
    return StatusBarModel::summaryLines(input, StatusBarModel::counts(input));
}

QStringList MenuBarController::summaryLines() const
{
    if (std::optional<QStringList> counted = countedSummary())
        return *counted;
    // Configured paths that a scan could not read are not the same as none configured.
    const bool unreadable = m_scanner && !m_scanner->unreadableRepositories().isEmpty();
    return { unreadable ? MainView::emptyStateTitle(m_scanner->configuration().repoPaths.size())
                        : QStringLiteral("No repos configured") };
}

void MenuBarController::populateContextMenu(QMenu *menu)
{
    menu->clear();
    for (const QString &line : summaryLines())
        menu->addAction(line)->setEnabled(false);

    // The repositories the summary counts as needing attention, the unreadable ones said so.
    const QList<GitRepository> repositories = m_scanner ? m_scanner->repositories() : QList<GitRepository>();
    QStringList dirtyNames;
    for (const GitRepository &repo : repositories) {
        if (repo.readProblem())
            dirtyNames.append(repo.name() + QStringLiteral(" (cannot be read)"));
        else if (RepositoryFiltering::repoNeedsAttention(repo, MainViewModes::initialDomainMode))
            dirtyNames.append(repo.name());
    }
    if (!dirtyNames.isEmpty()) {
        menu->addSeparator();
        for (const QString &name : dirtyNames.mid(0, kMaxDirtyRepositoriesInMenu))
            menu->addAction(OutsideText::actionText(name))->setEnabled(false);
        if (dirtyNames.size() > kMaxDirtyRepositoriesInMenu)
            menu->addAction(
                    QStringLiteral("and %1 more").arg(dirtyNames.size() - kMaxDirtyRepositoriesInMenu))
                ->setEnabled(false);
    }

    menu->addSeparator();
    QAction *scan = menu->addAction(QStringLiteral("Scan Now"), this, &MenuBarController::scanNow);
    scan->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    QAction *settings
        = menu->addAction(QStringLiteral("Settings\u2026"), this, &MenuBarController::openSettings);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    menu->addSeparator();

    QAction *awake
        = menu->addAction(QStringLiteral("Keep Computer Awake"), this, &MenuBarController::toggleCaffeinate);
    awake->setCheckable(true);
    awake->setChecked(m_caffeinateController && m_caffeinateController->isActive());
    QAction *dirtyCount = menu->addAction(QStringLiteral("Show Dirty Count on the Tray Icon"), this,
                                          &MenuBarController::toggleDirtyCount);
    dirtyCount->setCheckable(true);
    dirtyCount->setChecked(m_scanner && m_scanner->configuration().showDirtyCountInMenuBar);
    menu->addSeparator();

    QAction *quit = menu->addAction(QStringLiteral("Quit"), this, &MenuBarController::quitApp);
    quit->setShortcut(QKeySequence::Quit);
}

void MenuBarController::scanNow()
{
    if (!m_scanner)
        return;
    // Everything but a remote fetch.
    m_scanner->requestRefresh({ RepositoryRefreshTrigger::Manual, true, true, true, false });
}

void MenuBarController::openSettings()
{
    if (m_openSettings)
        m_openSettings();
}

void MenuBarController::toggleDirtyCount()
{
    if (!m_scanner)
        return;
    AppConfiguration configuration = m_scanner->configuration();
    configuration.showDirtyCountInMenuBar = !configuration.showDirtyCountInMenuBar;
    m_scanner->setConfiguration(configuration);
    m_scanner->saveConfiguration();
    refreshIcon();
}

void MenuBarController::toggleCaffeinate()
{
    if (m_caffeinateController)
        m_caffeinateController->toggle(CaffeinateAssertions::standard());
}

void MenuBarController::quitApp()
{
    if (m_quit)
        m_quit();
    else
        QCoreApplication::quit();
}
