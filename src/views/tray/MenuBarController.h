#pragma once

#include "models/MenuBarIconRenderState.h"
#include "views/main/StatusBarModel.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class CaffeinateController;
class MenuBarPopover;
class QMenu;
class QSystemTrayIcon;
class QWidget;
class RepositoryScanner;
class RunnerMonitor;

// Owns the application's tray icon in both launch modes: keeps its picture current, toggles the
// popover with the main content on a left click, and gives the tray a context menu with a
// repository summary and the application's few global commands. Main thread only.
class MenuBarController : public QObject
{
    Q_OBJECT

public:
    // Builds the popover's content, parented to `parent`; called at every opening, so the
    // content starts fresh each time.
    using PopoverContentFactory = std::function<QWidget *(QWidget *parent)>;

    // Stores the models and watches them; no tray icon exists before install().
    MenuBarController(RepositoryScanner *scanner, RunnerMonitor *runnerMonitor,
                      CaffeinateController *caffeinateController, PopoverContentFactory popoverContent,
                      std::function<void()> openSettings, QObject *parent = nullptr);
    ~MenuBarController() override;

    // What "Quit" does; QCoreApplication::quit() unless set.
    void setQuitHandler(std::function<void()> quit);

    // Creates and shows the tray icon once; later calls only refresh its picture.
    void install();
    bool isInstalled() const { return m_installed; }

    QSystemTrayIcon *trayIcon() const { return m_trayIcon; }
    MenuBarPopover *popover() const { return m_popover.get(); }
    // The tray's menu; its items are rebuilt each time it is about to show.
    QMenu *contextMenu() const { return m_contextMenu.get(); }

    // The state of the picture on the tray icon now; absent before the first drawing.
    std::optional<MenuBarIconRenderState> lastRenderedIconState() const { return m_lastRenderedIconState; }
    // How often the picture was set.
    int iconRedrawCount() const { return m_iconRedrawCount; }

    // The popover's size for a screen with this available area: all of it but 8 x 20 pixels
    // (and at least 1.5 % x 6 %), never below 760 x 560; 1400 x 980 without a screen.
    static QSize preferredPopoverSize(const std::optional<QRect> &availableGeometry);

    // Fills `menu` with the summary, the repositories that need attention (at most ten, then "and N
    // more"; the unreadable ones marked so) and the commands, as of now.
    void populateContextMenu(QMenu *menu);
    // The summary of the menu and the tooltip, counted as the status bar counts: the reading
    // progress while configured repositories have not been read yet, then "3 healthy · 1 needs
    // attention · 2 unknown"; or why there is nothing to count.
    QStringList summaryLines() const;

public Q_SLOTS:
    void togglePopover();
    void scanNow();
    void openSettings();
    void toggleDirtyCount();
    void toggleCaffeinate();
    void quitApp();

Q_SIGNALS:
    void iconRedrawn(const MenuBarIconRenderState &state);
    // The tray showed a notification that the computer could not be kept awake.
    void keepAwakeFailureShown(const QString &text);

private:
    void bindModels();
    void refreshIcon();
    void refreshToolTip();
    StatusBarInput statusInput() const;
    // The summary when there is something to count; none without a readable repository.
    std::optional<QStringList> countedSummary() const;
    // Tells the user that keep-awake could not be kept on, and why.
    void announceKeepAwakeFailure();
    QRect trayGeometry() const;

    QPointer<RepositoryScanner> m_scanner;
    QPointer<RunnerMonitor> m_runnerMonitor;
    QPointer<CaffeinateController> m_caffeinateController;
    PopoverContentFactory m_popoverContent;
    std::function<void()> m_openSettings;
    std::function<void()> m_quit;
    std::unique_ptr<MenuBarPopover> m_popover;
    std::unique_ptr<QMenu> m_contextMenu;
    QSystemTrayIcon *m_trayIcon = nullptr;
    bool m_installed = false;
    std::optional<MenuBarIconRenderState> m_lastRenderedIconState;
    int m_iconRedrawCount = 0;
    // The keep-awake failure last announced; empty while keep-awake has not failed.
    QString m_announcedAwakeFailure;
};
