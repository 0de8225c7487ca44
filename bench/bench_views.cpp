// Cost of the repository list with many cards: the first layout of 200 cards, one changed
// snapshot, and filter changes (narrowing to half the list, then widening back, which creates
// the dropped cards anew). Each step ends when the posted layout and paint work has run.
// The cards are simple stand-ins (a frame of wrapping labels, like the header of a real card);
// makeFactory() is the place to swap in the real card.
//
// The second half measures the whole main view with real cards over a scanner holding the same
// snapshots: building and first layout, the time until the list has also built the details of
// the cards around the visible ones (which it does on later turns), one changed snapshot
// published by the scanner, and one filter keystroke with the search debounce set to 0.
//
// With "details", every repository carries what an expanded card shows (five branches, changed
// files, a linked worktree, twelve remote branches and tags, stashes, issues and pull requests)
// and needs attention, so every real card opens its details in both modes.
//
// Usage: bench_views [cards = 200] [rounds = 7] [list|columns] [details]
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "BenchSupport.h"
#include "services/scanning/RepositoryScanner.h"
#include "views/card/RepositorySection.h"
#include "views/main/MainView.h"
#include "views/main/MainViewToolbar.h"
#include "views/main/RepositoryList.h"
#include "views/main/ToolbarControls.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using BenchSupport::median;

bool g_details = false;

GitRepository makeRepo(int index, int changes)
{
    const QString name = QStringLiteral("repository-%1").arg(index, 3, 10, QLatin1Char('0'));
    const QString path = QStringLiteral("/bench/") + name;
    QList<FileChange> fileChanges;
    for (int i = 0; i < changes; ++i)
        fileChanges.append(FileChange(QStringLiteral("M"), QStringLiteral("src/file%1.cpp").arg(i)));
    if (!g_details) {
        return GitRepository(path, name, QStringLiteral("main"), false,
                             { GitBranch(QStringLiteral("main"), true) }, {}, {}, {}, {}, fileChanges, 0, {},
                             GitSyncStatus::upToDate(QStringLiteral("origin/main")), std::nullopt,
                             DependencySummary::notApplicable(), {}, {});
    }
    if (fileChanges.isEmpty())
        fileChanges.append(FileChange(QStringLiteral("??"), QStringLiteral("notes.txt")));
    QList<GitBranch> branches { GitBranch(QStringLiteral("main"), true) };
    QStringList remotes { QStringLiteral("origin/main") };
    QStringList tags;
    for (int i = 0; i < 12; ++i) {
        if (i < 4)
            branches.append(GitBranch(QStringLiteral("feature/topic-%1").arg(i), false));
        remotes.append(QStringLiteral("origin/feature/remote-%1").arg(i));
        tags.append(QStringLiteral("v1.%1.0").arg(i));
    }
    const QList<GitWorktree> worktrees {
        GitWorktree(path, QStringLiteral("main"), QStringLiteral("abc1234"), false, false, true),
        GitWorktree(path + QStringLiteral("-wt"), QStringLiteral("feature/topic-0"),
                    QStringLiteral("def5678"), false, false, false,
                    { FileChange(QStringLiteral("M"), QStringLiteral("README.md")) }),
    };
    const QList<GitStash> stashes { GitStash(QStringLiteral("stash@{0}"), QStringLiteral("WIP on main")),
                                    GitStash(QStringLiteral("stash@{1}"), QStringLiteral("experiment")) };
    GitRepository repository(path, name, QStringLiteral("main"), false, branches, remotes,
                             { QStringLiteral("bench/") + name }, worktrees, tags, fileChanges, 2, stashes,
                             GitSyncStatus::upToDate(QStringLiteral("origin/main")), std::nullopt,
                             DependencySummary::notApplicable(), {}, {});
    QList<GitHubIssue> issues;
    QList<GitHubPullRequest> pullRequests;
    for (int i = 1; i <= 3; ++i) {
        issues.append(GitHubIssue(
            i, i, QStringLiteral("Issue %1 of %2").arg(i).arg(name), QStringLiteral("OPEN"),
            { QStringLiteral("bug") }, QStringLiteral("octocat"), QStringLiteral("2026-01-01T00:00:00Z"),
            std::nullopt, QStringLiteral("https://github.com/bench/%1/issues/%2").arg(name).arg(i)));
        pullRequests.append(GitHubPullRequest(
            i + 10, i + 10, QStringLiteral("Change %1").arg(i), QStringLiteral("OPEN"), {},
            QStringLiteral("hubot"), QStringLiteral("2026-01-01T00:00:00Z"), std::nullopt, i == 2,
            QStringLiteral("https://github.com/bench/%1/pull/%2").arg(name).arg(i + 10)));
    }
    repository.setIssues(issues);
    repository.setPullRequests(pullRequests);
    return repository;
}

void fillCard(QWidget *card, const GitRepository &repository)
{
    const QList<QLabel *> labels = card->findChildren<QLabel *>();
    labels.at(0)->setText(repository.name());
    QStringList lines;
    for (const FileChange &change : repository.uncommittedChanges())
        lines.append(change.status() + QLatin1Char(' ') + change.filePath());
    labels.at(1)->setText(lines.isEmpty() ? QStringLiteral("clean") : lines.join(QLatin1Char('\n')));
}

RepositoryList::CardFactory makeFactory()
{
    RepositoryList::CardFactory factory;
    factory.create = [](const GitRepository &repository, RepositoryList::ViewMode,
                        const RepositoryCardActions &, QWidget *parent) -> QWidget * {
        auto *card = new QFrame(parent);
        card->setFrameShape(QFrame::StyledPanel);
        auto *layout = new QVBoxLayout(card);
        for (int i = 0; i < 2; ++i) {
            auto *label = new QLabel(card);
            label->setWordWrap(true);
            layout->addWidget(label);
        }
        fillCard(card, repository);
        return card;
    };
    factory.update = fillCard;
    return factory;
}

// Lets the posted layout requests and repaints run.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The main view over a scanner that holds `all`, in `mode`, 1700 × 1000.
struct MainViewRound
{
    double firstLayout = 0;
    double nearbyDetails = 0;
    double changedSnapshot = 0;
    double filterKeystroke = 0;
};

MainViewRound measureMainView(const QList<GitRepository> &all, MainViewModes::ViewMode mode)
{
    AppConfiguration configuration;
    configuration.showRunnerMonitoring = false;
    configuration.showIssues = g_details;
    for (const GitRepository &repo : all)
        configuration.repoPaths.append(repo.path());
    RepositoryScanner scanner(
        configuration, false, [](const QString &) { return std::optional<GitRepository>(); },
        [](const QString &, GitHubIssueRefreshPolicy) { return GitHubRepoScanResult::skipped(); }, 5.0, 300.0,
        RepositoryScanner::Timing {});
    scanner.setPersistsConfiguration(false);
    scanner.setRepositories(all);

    MainViewRound result;
    QElapsedTimer timer;
    timer.start();
    MainView view(&scanner, nullptr, nullptr, true, false);
    view.setSearchDebounce(std::chrono::milliseconds(0));
    view.setViewMode(mode);
    // Every repository is listed, whatever its state.
    view.setFilterMode(MainViewModes::FilterMode::All);
    view.resize(1700, 1000);
    view.show();
    settle();
    result.firstLayout = timer.nsecsElapsed() / 1e6;
    // The list builds the details of the cards around the visible ones on later turns; that
    // work is let run out here, so that it does not count against the next step.
    const auto builtCards = [&view] {
        int built = 0;
        for (QWidget *card : view.repositoryList()->cards()) {
            const auto *section = qobject_cast<RepositorySection *>(card);
            built += section && !section->isDetailsDeferred() ? 1 : 0;
        }
        return built;
    };
    const int builtAtFirstLayout = builtCards();
    for (int unchanged = 0, before = -1; unchanged < 3;) {
        settle();
        const int built = builtCards();
        unchanged = built == before ? unchanged + 1 : 0;
        before = built;
    }
    result.nearbyDetails = timer.nsecsElapsed() / 1e6;
    if (qEnvironmentVariableIsSet("BENCH_COUNT_WIDGETS")) {
        std::printf("  widgets in the view: %lld, cards with built details: %d at first layout, %d later\n",
                    (long long)view.findChildren<QWidget *>().size(), builtAtFirstLayout, builtCards());
    }

    QList<GitRepository> next = all;
    const int middle = int(all.size() / 2);
    next[middle] = makeRepo(middle, 12);
    timer.restart();
    scanner.setRepositories(next);
    settle();
    result.changedSnapshot = timer.nsecsElapsed() / 1e6;

    // "repository-0" keeps the first 100 of 200 names.
    QLineEdit *edit = view.toolbarControls()->searchField()->lineEdit();
    const qsizetype before = view.repositoryList()->repositories().size();
    timer.restart();
    edit->setText(QStringLiteral("repository-0"));
    while (view.repositoryList()->repositories().size() == before)
        QCoreApplication::processEvents();
    settle();
    result.filterKeystroke = timer.nsecsElapsed() / 1e6;
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The cards read their stored expansion from the settings; keep the real ones out of it.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const bool columns = argc > 3 && qstrcmp(argv[3], "columns") == 0;
    g_details = argc > 4 && qstrcmp(argv[4], "details") == 0;
    const RepositoryList::ViewMode mode
        = columns ? RepositoryList::ViewMode::Columns : RepositoryList::ViewMode::List;

    QList<GitRepository> all;
    QList<GitRepository> half;
    for (int i = 0; i < count; ++i) {
        all.append(makeRepo(i, i % 7));
        if (i % 2 == 0)
            half.append(all.last());
    }

    std::vector<double> first, changed, narrowed, widened;
    for (int round = 0; round < rounds; ++round) {
        RepositoryList list(nullptr, makeFactory(), mode);
        list.resize(1700, 1000);
        list.show();
        settle();

        QElapsedTimer timer;
        timer.start();
        list.setRepositories(all);
        settle();
        first.push_back(timer.nsecsElapsed() / 1e6);

        QList<GitRepository> next = all;
        next[count / 2] = makeRepo(count / 2, 12);
        timer.restart();
        list.setRepositories(next);
        settle();
        changed.push_back(timer.nsecsElapsed() / 1e6);

        timer.restart();
        list.setRepositories(half);
        settle();
        narrowed.push_back(timer.nsecsElapsed() / 1e6);

        timer.restart();
        list.setRepositories(next);
        settle();
        widened.push_back(timer.nsecsElapsed() / 1e6);
    }

    std::printf("%d cards, %s mode, median of %d rounds\n", count, columns ? "columns" : "list", rounds);
    std::printf("  first layout           %8.2f ms  (target < 300)\n", median(first));
    std::printf("  one changed snapshot   %8.2f ms  (target < 16)\n", median(changed));
    std::printf("  filter to half         %8.2f ms  (target < 50)\n", median(narrowed));
    std::printf("  filter back to all     %8.2f ms  (target < 50)\n", median(widened));

    std::vector<double> viewFirst, viewNearby, viewChanged, viewFilter;
    for (int round = 0; round < rounds; ++round) {
        const MainViewRound result = measureMainView(all, mode);
        viewFirst.push_back(result.firstLayout);
        viewNearby.push_back(result.nearbyDetails);
        viewChanged.push_back(result.changedSnapshot);
        viewFilter.push_back(result.filterKeystroke);
    }
    std::printf("main view with real cards, %d repositories, %s mode%s, median of %d rounds\n", count,
                columns ? "columns" : "list", g_details ? ", every card's details open" : "", rounds);
    std::printf("  build and first layout %8.2f ms  (target < 300)\n", median(viewFirst));
    std::printf("  ...and nearby details  %8.2f ms  (built on later turns)\n", median(viewNearby));
    std::printf("  one changed snapshot   %8.2f ms  (target < 16)\n", median(viewChanged));
    std::printf("  one filter keystroke   %8.2f ms  (target < 50)\n", median(viewFilter));
    return 0;
}
