// Cost of the Settings repository list with many stored paths: opening Settings on its
// repository pane (building every row and the first layout), then removing one row, after which
// the list is built again. The paths do not exist (a drive not mounted), so every row also says
// why it could not be read, and every tenth is a second spelling of an earlier one, whose row
// says where it is monitored. The home and configuration are throw-away folders.
//
// Both costs should grow with the number of paths alone: 3,000 paths take about ten times as
// long as 300, not a hundred times.
//
// Usage: bench_settingslist [paths = 300,3000] [rounds = 5]
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "BenchSupport.h"
#include "platform/MemorySecretStore.h"
#include "services/scanning/RepositoryScanner.h"
#include "views/settings/SettingsView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using BenchSupport::median;

QStringList storedPaths(const QString &root, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        if (i % 10 == 9)
            paths.append(paths.at(i - 5) + QLatin1Char('/'));
        else
            paths.append(QStringLiteral("%1/drive/repository-%2").arg(root).arg(i, 5, 10, QLatin1Char('0')));
    }
    return paths;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void waitFor(RepositoryScanner &scanner)
{
    QElapsedTimer timer;
    timer.start();
    while ((scanner.isScanning() || scanner.queuedRefreshRequest()) && timer.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void run(int count, int rounds)
{
    QTemporaryDir home;
    const QStringList paths = storedPaths(home.path(), count);
    AppConfiguration configuration;
    configuration.repoPaths = paths;
    configuration.showIssues = false;
    RepositoryScanner scanner(
        configuration, false,
        [](const QString &path) { return RepositoryScanner::scanRepositoryImpl(path, 0); },
        [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 0.2, 0,
        RepositoryScanner::Timing());
    scanner.setPersistsConfiguration(false);
    scanner.setDependencyScanHandler([](const QString &, bool) { return DependencySummary(); });
    // The rows carry what the scan found.
    scanner.requestRefresh(RepositoryRefreshRequest::manualFull());
    waitFor(scanner);

    std::vector<double> opens;
    std::vector<double> removes;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        SettingsView view(&scanner, nullptr,
                          GitHubBridgeCredentialStore(std::make_shared<MemorySecretStore>()));
        view.resize(920, 620);
        view.show();
        settle();
        opens.push_back(double(timer.nsecsElapsed()) / 1e6);

        QToolButton *remove = nullptr;
        for (QToolButton *button : view.findChildren<QToolButton *>(QStringLiteral("removeRepoButton"))) {
            if (button->isVisibleTo(&view)
                && button->parentWidget()->property("path").toString() == paths.at(round))
                remove = button;
        }
        if (!remove) {
            std::fprintf(stderr, "no row for %s\n", qPrintable(paths.at(round)));
            std::exit(1);
        }
        timer.restart();
        remove->click();
        settle();
        removes.push_back(double(timer.nsecsElapsed()) / 1e6);
        view.hide();
        waitFor(scanner);
    }
    std::printf("%6d stored paths: open %9.1f ms, remove one row %9.1f ms (median of %d)\n", count,
                median(opens), median(removes), rounds);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    QApplication app(argc, argv);
    const QStringList counts
        = QString::fromLocal8Bit(argc > 1 ? argv[1] : "300,3000").split(QLatin1Char(','));
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    for (const QString &count : counts)
        run(count.toInt(), rounds);
    return 0;
}
