/*
 * Tests the card section that lists a repository's open issues and pull requests in two
 * collapsible subsections. Each test builds a GitRepository snapshot with the helpers below and
 * constructs an IssuesSection through makeSection, or a whole RepositorySection card. It then
 * reads back what is shown: subsection entries through listed and rowsOf, header count labels,
 * reload controls, row tooltips, link clicks and copies. init gives every test a fresh INI
 * settings file for the expansion store and routes GitHubItemRow's URL opening into m_opened, so
 * clicks are recorded instead of launching anything; cleanup undoes both. Later snapshots and scan
 * progress reach a built section through setRepository and setProgress.
 */
#include "common/RepositoryBuilder.h"
#include "common/ShownText.h"
#include "views/card/CollapsibleSubsection.h"
#include "views/card/InlineRow.h"
#include "views/card/IssueRow.h"
#include "views/card/IssuesSection.h"
#include "views/card/PullRequestRow.h"
#include "views/card/RepositorySection.h"
#include "views/common/ActivitySpinner.h"
#include "views/common/CopyGlyphButton.h"
#include "views/common/ElidedLabel.h"
#include "views/common/OutsideText.h"
#include "views/common/RepositoryInlineActionIcon.h"
#include "views/common/SearchHighlight.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolGlyph.h"

#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <memory>

namespace {

// Builds an open issue, passing the number as both leading constructor arguments, with a fixed
// creation timestamp and std::nullopt for the argument after it. The default author and URL let
// most tests give only a number and title. An empty author, as in issueLabelsAndTooltip, makes the
// row's tooltip drop its author line.
GitHubIssue issue(qint64 number, const QString &title, const QStringList &labels = {},
                  const QString &author = QStringLiteral("octocat"),
                  const QString &url = QStringLiteral("https://github.com/o/r/issues/1"))
{
    return GitHubIssue(number, number, title, QStringLiteral("OPEN"), labels, author,
                       QStringLiteral("2026-01-01T00:00:00Z"), std::nullopt, url);
}

// Same shape as issue, but the author is always "hubot", which is why every expected pull request
// tooltip ends with "Author: hubot". The draft flag has no default, so each caller states it.
GitHubPullRequest pullRequest(qint64 number, const QString &title, bool isDraft,
                              const QStringList &labels = {},
                              const QString &url = QStringLiteral("https://github.com/o/r/pull/1"))
{
    return GitHubPullRequest(number, number, title, QStringLiteral("OPEN"), labels, QStringLiteral("hubot"),
                             QStringLiteral("2026-01-01T00:00:00Z"), std::nullopt, isDraft, url);
}

// Numbers items from 1 upward, with titles "Issue n" and "Change n". For example,
// repositoryWith(2, 1) gives issues 1 and 2 and pull request 1. A count of 0 leaves that list
// empty, which is what the loading, empty and failure tests start from.
GitRepository repositoryWith(int issueCount, int pullRequestCount)
{
    GitRepository repository = RepositoryBuilder(QStringLiteral("alpha"));
    QList<GitHubIssue> issues;
    for (int i = 1; i <= issueCount; ++i)
        issues.append(issue(i, QStringLiteral("Issue %1").arg(i)));
    QList<GitHubPullRequest> pullRequests;
    for (int i = 1; i <= pullRequestCount; ++i)
        pullRequests.append(pullRequest(i, QStringLiteral("Change %1").arg(i), false));
    repository.setIssues(issues);
    repository.setPullRequests(pullRequests);
    return repository;
}

// What a subsection lists: "row:<number>" per data row, the text of a state row.
QStringList listed(const CollapsibleSubsection *subsection)
{
    QStringList entries;
    // With no content widget there is nothing to list, and the caller gets an empty list.
    if (!subsection->content())
        return entries;
    // Only direct children are scanned, so labels and buttons inside a row are not reported. The
    // comparisons depend on the children coming back in the order the section added them.
    for (QWidget *child : subsection->content()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Data rows are reported by number and state rows (loading, empty, failure, overflow) by
        // their text. Any other child widget is skipped.
        if (auto *row = qobject_cast<GitHubItemRow *>(child))
            entries.append(QStringLiteral("row:%1").arg(row->number()));
        else if (auto *state = qobject_cast<RepositoryInlineStateRow *>(child))
            entries.append(state->text());
    }
    return entries;
}

// Unlike listed, this searches the content recursively and by concrete row type. It returns an
// empty list when the subsection has no content.
template<typename Row> QList<Row *> rowsOf(const CollapsibleSubsection *subsection)
{
    return subsection->content() ? subsection->content()->findChildren<Row *>() : QList<Row *>();
}

} // namespace

// Each test slot builds its own sections. The members hold only the per-test settings file and the
// record of opened URLs.
class TestIssuesSection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void listsAreCappedWithAnOverflowRow_data();
    void listsAreCappedWithAnOverflowRow();
    void emptyListsShowLoadingOrEmptyRows();
    void headerCountAndReloadControl();
    void issueLabelsAndTooltip();
    void outsideTextShowsAsPlainText_data();
    void outsideTextShowsAsPlainText();
    void draftPullRequests();
    void dashboardIssueIsListedLikeAnyOther();
    void onlyWebAddressesOpen_data();
    void onlyWebAddressesOpen();
    void clicksOpenTheRightPages();
    void copyGoesToTheOwner();
    void toggleWritesBindingAndStore();
    void cardShowsTheSectionInTheIssuesDomain();
    void failedFetchIsShownWhereTheIssuesAre_data();
    void failedFetchIsShownWhereTheIssuesAre();
    void eachListShowsItsOwnOutcome_data();
    void eachListShowsItsOwnOutcome();
    void repositoryWithoutGitHubOriginSaysSo();
    void listsNotYetFetchedSayTheyAreLoading();
    void longTitleTooltipWraps();

private:
    // scan and reload become the section's two progress flags. onRefresh backs the reload buttons
    // and onCopy backs the rows' copy buttons; either may be empty.
    std::unique_ptr<IssuesSection> makeSection(const GitRepository &repository, bool scan = false,
                                               bool reload = false, std::function<void()> onRefresh = {},
                                               GitHubItemRow::CopyHandler onCopy = {});
    // Every call makes a new store over the same m_settings, so a value written through one store
    // is read by the next.
    RepositorySectionExpansionStore store() const;

    // The temporary directory holds settings.ini. m_settings must be reset before m_dir so the
    // settings object is gone before its directory is removed.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSettings> m_settings;
    // URLs that rows asked to open during the current test, in order.
    QList<QUrl> m_opened;
};

void TestIssuesSection::init()
{
    // A new directory per test keeps expansion state written by one test out of the next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_settings
        = std::make_unique<QSettings>(m_dir->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    m_opened.clear();
    // The opener is static on GitHubItemRow and captures this, so cleanup must clear it before the
    // test object can go away.
    GitHubItemRow::setUrlOpener([this](const QUrl &url) { m_opened.append(url); });
}

void TestIssuesSection::cleanup()
{
    // Clearing the static opener first stops any later row from calling into this object's
    // m_opened.
    GitHubItemRow::setUrlOpener({});
    m_settings.reset();
    m_dir.reset();
}

RepositorySectionExpansionStore TestIssuesSection::store() const
{
    // The default keys are used. toggleWritesBindingAndStore checks that the branch key stays
    // empty after a subsection toggle.
    return RepositorySectionExpansionStore(m_settings.get(),
                                           RepositorySectionExpansionStore::defaultBranchExpansionKey,
                                           RepositorySectionExpansionStore::defaultSubsectionExpansionKey);
}

std::unique_ptr<IssuesSection> TestIssuesSection::makeSection(const GitRepository &repository, bool scan,
                                                              bool reload, std::function<void()> onRefresh,
                                                              GitHubItemRow::CopyHandler onCopy)
{
    // Both expansion bindings are constant true, so both subsections start with their content
    // shown and the list layout is used.
    auto section = std::make_unique<IssuesSection>(
        repository, scan, reload, ExpansionBinding::constant(true), ExpansionBinding::constant(true), store(),
        RepositorySectionLayout::list(), std::move(onRefresh), std::move(onCopy));
    // With no reveal animation, shown content is laid out immediately rather than after an
    // animation, so the checks right after construction see it.
    section->issuesSubsection()->setRevealAnimation(RevealAnimation::none());
    section->pullRequestsSubsection()->setRevealAnimation(RevealAnimation::none());
    // A fixed 700-pixel width gives title labels a definite width to elide against; the height
    // follows the section's own hint.
    section->resize(700, section->sizeHint().height());
    return section;
}

// The lists are capped at 25 rows. Past that, one overflow row counts the rest: 26 items give 25
// rows and "1 more", and 100 items give 25 rows and "75 more".
void TestIssuesSection::listsAreCappedWithAnOverflowRow_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("overflow");
    QTest::newRow("one") << 1 << 1 << QString();
    QTest::newRow("exactly 25") << 25 << 25 << QString();
    QTest::newRow("26") << 26 << 25 << QStringLiteral("... and 1 more on GitHub");
    QTest::newRow("100") << 100 << 25 << QStringLiteral("... and 75 more on GitHub");
}

// Both lists get the same count here, so one loop checks both subsections.
void TestIssuesSection::listsAreCappedWithAnOverflowRow()
{
    QFETCH(int, count);
    QFETCH(int, rows);
    QFETCH(QString, overflow);
    const auto section = makeSection(repositoryWith(count, count));
    for (const CollapsibleSubsection *subsection :
         { section->issuesSubsection(), section->pullRequestsSubsection() }) {
        const QStringList entries = listed(subsection);
        // The entries are the capped rows plus exactly one overflow row when the list is longer
        // than the cap.
        QCOMPARE(entries.size(), rows + (overflow.isEmpty() ? 0 : 1));
        // In the snapshot's order, from the first item.
        QCOMPARE(entries.first(), QStringLiteral("row:1"));
        // The last data row is row:25 when capped, so the shown rows are the first items and not
        // the last.
        QCOMPARE(entries.at(rows - 1), QStringLiteral("row:%1").arg(rows));
        if (!overflow.isEmpty()) {
            QCOMPARE(entries.last(), overflow);
            const auto states = subsection->content()->findChildren<RepositoryInlineStateRow *>();
            // The overflow row is the only state row, and it carries the ellipsis symbol.
            QCOMPARE(states.size(), 1);
            QCOMPARE(states.first()->systemImage(), std::optional<QString>(QStringLiteral("ellipsis")));
        }
        // The count is the whole list's.
        QCOMPARE(subsection->countLabel(), QStringLiteral("%1 open").arg(count));
    }
    // rowsOf confirms the rows are of the type matching each list, and not just numbered widgets.
    QCOMPARE(rowsOf<IssueRow>(section->issuesSubsection()).size(), rows);
    QCOMPARE(rowsOf<PullRequestRow>(section->pullRequestsSubsection()).size(), rows);
}

void TestIssuesSection::emptyListsShowLoadingOrEmptyRows()
{
    // An issue scan running: loading rows with spinners, and no count in their headers that the
    // answer may contradict.
    const auto section = makeSection(repositoryWith(0, 0), true);
    // With a scan running and no items, each list shows a loading row instead of claiming it is
    // empty.
    QCOMPARE(listed(section->issuesSubsection()), QStringList { QStringLiteral("Loading issues...") });
    QCOMPARE(listed(section->pullRequestsSubsection()),
             QStringList { QStringLiteral("Loading pull requests...") });
    // The header shows the not-yet-fetched text, the same as listsNotYetFetchedSayTheyAreLoading
    // expects, instead of 0.
    QCOMPARE(section->issuesSubsection()->countLabel(), IssuesSection::notYetFetchedCountText());
    QCOMPARE(section->pullRequestsSubsection()->countLabel(), IssuesSection::notYetFetchedCountText());
    auto *loading = section->issuesSubsection()->content()->findChild<RepositoryInlineStateRow *>();
    // The loading row is in its loading state, which is what drives its spinner.
    QVERIFY(loading->isLoading());

    // The scan ends: the empty rows with their check mark, and the counts.
    section->setProgress(false, false);
    QCOMPARE(listed(section->issuesSubsection()), QStringList { QStringLiteral("No open issues") });
    QCOMPARE(listed(section->pullRequestsSubsection()),
             QStringList { QStringLiteral("No open pull requests") });
    // A known empty list counts as plain "0", without the "open" suffix that non-empty counts get.
    QCOMPARE(section->issuesSubsection()->countLabel(), QStringLiteral("0"));
    QCOMPARE(section->pullRequestsSubsection()->countLabel(), QStringLiteral("0"));
    auto *empty = section->issuesSubsection()->content()->findChild<RepositoryInlineStateRow *>();
    QVERIFY(!empty->isLoading());
    // The empty state row carries a check mark, unlike the loading row.
    QCOMPARE(empty->systemImage(), std::optional<QString>(QStringLiteral("checkmark.circle")));

    // A targeted reload alone keeps the empty rows.
    section->setProgress(false, true);
    // The second progress flag is the reload. It alone does not turn known-empty lists back into
    // loading rows.
    QCOMPARE(listed(section->issuesSubsection()), QStringList { QStringLiteral("No open issues") });

    // New items replace the state rows.
    section->setRepository(repositoryWith(2, 1));
    QCOMPARE(listed(section->issuesSubsection()),
             (QStringList { QStringLiteral("row:1"), QStringLiteral("row:2") }));
    // Counts switch to the "N open" form as soon as a list has items.
    QCOMPARE(section->issuesSubsection()->countLabel(), QStringLiteral("2 open"));
    QCOMPARE(section->pullRequestsSubsection()->countLabel(), QStringLiteral("1 open"));

    // A scan again, with no pull request: each header follows its own rows.
    section->setRepository(repositoryWith(2, 0));
    // The issues header keeps its count because it has rows. The pull request list, empty during a
    // scan, goes back to loading.
    section->setProgress(true, false);
    QCOMPARE(section->issuesSubsection()->countLabel(), QStringLiteral("2 open"));
    QCOMPARE(listed(section->pullRequestsSubsection()),
             QStringList { QStringLiteral("Loading pull requests...") });
    QCOMPARE(section->pullRequestsSubsection()->countLabel(), IssuesSection::notYetFetchedCountText());
}

void TestIssuesSection::headerCountAndReloadControl()
{
    int refreshes = 0;
    // Counts how many times the reload action reaches the owner.
    const auto section = makeSection(repositoryWith(3, 0), false, false, [&refreshes] { ++refreshes; });
    section->show();
    // The section is shown and exposed so isVisible on the header controls reflects real
    // visibility.
    QVERIFY(QTest::qWaitForWindowExposed(section.get()));
    // Titles and symbol names of the two headers, checked while the section is shown.
    QCOMPARE(section->issuesSubsection()->title(), QStringLiteral("Issues"));
    QCOMPARE(section->issuesSubsection()->icon(), QStringLiteral("exclamationmark.bubble"));
    QCOMPARE(section->pullRequestsSubsection()->title(), QStringLiteral("Pull Requests"));
    QCOMPARE(section->pullRequestsSubsection()->icon(), QStringLiteral("arrow.triangle.merge"));

    for (const CollapsibleSubsection *subsection :
         { section->issuesSubsection(), section->pullRequestsSubsection() }) {
        // Each subsection header has its own reload button. Both carry the same tooltip, because
        // one refresh reloads issues and pull requests together.
        RepositoryInlineActionIcon *button = section->reloadButton(subsection);
        QVERIFY(button->isVisible());
        QVERIFY(!section->reloadSpinner(subsection)->isVisible());
        QCOMPARE(button->systemName(), QStringLiteral("arrow.clockwise"));
        QCOMPARE(button->toolTip(), QStringLiteral("Reload issues and pull requests"));
        // Each click calls onRefresh once, so the two buttons give a count of 2.
        button->click();
    }
    QCOMPARE(refreshes, 2);
    // The click did not toggle the subsection.
    QVERIFY(section->issuesSubsection()->isContentShown());

    // A reload in progress: the spinner in both headers at once.
    section->setProgress(false, true);
    // While the reload flag is set, every header swaps its button for a spinner.
    for (const CollapsibleSubsection *subsection :
         { section->issuesSubsection(), section->pullRequestsSubsection() }) {
        QVERIFY(!section->reloadButton(subsection)->isVisible());
        ActivitySpinner *spinner = section->reloadSpinner(subsection);
        QVERIFY(spinner->isVisible());
        // The spinner uses the small diameter, and its tooltip is "Loading" followed by the single
        // ellipsis character U+2026.
        QCOMPARE(spinner->diameter(), int(ActivitySpinner::miniDiameter));
        QCOMPARE(spinner->toolTip(), QStringLiteral("Loading") + QChar(0x2026));
    }

    // Without a refresh action the button does nothing.
    const auto silent = makeSection(repositoryWith(0, 0));
    // onRefresh is empty here. The click must simply do nothing; the test passes if it returns.
    silent->reloadButton(silent->issuesSubsection())->click();
}

void TestIssuesSection::issueLabelsAndTooltip()
{
    GitRepository repository = RepositoryBuilder(QStringLiteral("alpha"));
    // Issue 9 passes an empty author, so its tooltip has no author line.
    repository.setIssues({
        issue(7, QStringLiteral("Crash on start"),
              { QStringLiteral("bug"), QStringLiteral("p1"), QStringLiteral("ui") }),
        issue(8, QStringLiteral("Plain"), {}),
        issue(9, QStringLiteral("Anonymous"), { QStringLiteral("question") }, QString()),
    });
    const auto section = makeSection(repository);
    const QList<IssueRow *> rows = rowsOf<IssueRow>(section->issuesSubsection());
    QCOMPARE(rows.size(), 3);

    // Three labels: the first two inline, all three in the tooltip.
    QVERIFY(rows[0]->metadataGroup());
    // Only the first two labels are shown inline; the tooltip lists all three.
    QCOMPARE(rows[0]->metadataGroup()->labels(),
             (QStringList { QStringLiteral("bug"), QStringLiteral("p1") }));
    // Issues never get a status in their metadata group; only draft pull requests do.
    QCOMPARE(rows[0]->metadataGroup()->status(), std::nullopt);
    // Tooltip lines come in a fixed order: "#number: title", then "Labels:" joined with ", ", then
    // "Author:".
    QCOMPARE(rows[0]->tooltipText(),
             QStringLiteral("#7: Crash on start\nLabels: bug, p1, ui\nAuthor: octocat"));
    QCOMPARE(rows[0]->numberLabel()->text(), QStringLiteral("#7"));
    // Every number label has the same fixed width, so titles line up from row to row.
    QCOMPARE(rows[0]->numberLabel()->width(), GitHubItemRow::numberColumnWidth);
    QCOMPARE(rows[0]->stateGlyph()->symbolName(), QStringLiteral("circle.fill"));
    // An open issue's state glyph is a filled circle in the green status color.
    QCOMPARE(rows[0]->stateGlyph()->color(), StatusColors::color(StatusColor::Green));

    // No labels: no metadata group, no labels line.
    QCOMPARE(rows[1]->metadataGroup(), nullptr);
    // With no labels the row has no metadata group at all, not an empty one.
    QCOMPARE(rows[1]->tooltipText(), QStringLiteral("#8: Plain\nAuthor: octocat"));

    // No author: no author line.
    QCOMPARE(rows[2]->tooltipText(), QStringLiteral("#9: Anonymous\nLabels: question"));

    // The title takes part in the search highlight.
    SearchHighlight::setSearchQuery(section.get(), QStringLiteral("crash"));
    // The lower-case query "crash" matches "Crash on start", so the title match ignores case.
    QVERIFY(SearchHighlight::isHighlighted(rows[0]->titleLabel()));
    QVERIFY(!SearchHighlight::isHighlighted(rows[1]->titleLabel()));
}

// Titles, labels and authors come from whoever opens the item: shown literally, directional
// controls made visible, while the copy and the search keep the title itself.
void TestIssuesSection::outsideTextShowsAsPlainText_data()
{
    QTest::addColumn<bool>("pullRequest");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QString>("shownTooltip");

    // Whatever markup ShownText supplies must come out as the same literal characters in both the
    // title and the tooltip.
    const QString html = ShownText::htmlTitle();
    QTest::newRow("issue title as markup")
        << false << html << QStringList() << QStringLiteral("octocat") << html
        << QStringLiteral("#1: ") + html + QStringLiteral("\nAuthor: octocat");
    QTest::newRow("pull request title as markup")
        << true << QStringLiteral("<a href=\"https://evil.example\">Fix</a>") << QStringList()
        << QStringLiteral("hubot") << QStringLiteral("<a href=\"https://evil.example\">Fix</a>")
        << QStringLiteral("#1: <a href=\"https://evil.example\">Fix</a>\nAuthor: hubot");
    // Entities are not decoded: "&lt;" is shown as those four characters.
    QTest::newRow("entity in the title")
        << false << QStringLiteral("a &lt;b&gt; c") << QStringList() << QString()
        << QStringLiteral("a &lt;b&gt; c") << QStringLiteral("#1: a &lt;b&gt; c");
    // Markup in labels and in the author is kept literal too, not only in the title.
    QTest::newRow("markup after the title")
        << false << QStringLiteral("<b>x</b>") << QStringList { QStringLiteral("<i>label</i>") }
        << QStringLiteral("<u>me</u>") << QStringLiteral("<b>x</b>")
        << QStringLiteral("#1: <b>x</b>\nLabels: <i>label</i>\nAuthor: <u>me</u>");
    // A directional override inside the title is shown as one U+FFFD replacement character.
    QTest::newRow("override in the title")
        << false << QStringLiteral("rtl\u202Eevil.txt") << QStringList() << QStringLiteral("octocat")
        << QStringLiteral("rtl\uFFFDevil.txt") << QStringLiteral("#1: rtl\uFFFDevil.txt\nAuthor: octocat");
    // Isolates, embeddings and marks in the title, labels and author each become one U+FFFD in
    // what is shown, so the text keeps its length.
    QTest::newRow("isolates and marks in labels and author")
        << true << QStringLiteral("Fix \u2067x\u2069 \u200E\u200F")
        << QStringList { QStringLiteral("\u202Bbug") } << QStringLiteral("\u202Dhubot\u202C")
        << QStringLiteral("Fix \uFFFDx\uFFFD \uFFFD\uFFFD")
        << QStringLiteral("#1: Fix \uFFFDx\uFFFD \uFFFD\uFFFD\nLabels: \uFFFDbug\nAuthor: \uFFFDhubot\uFFFD");
}

void TestIssuesSection::outsideTextShowsAsPlainText()
{
    QFETCH(bool, pullRequest);
    QFETCH(QString, title);
    QFETCH(QStringList, labels);
    QFETCH(QString, author);
    QFETCH(QString, shownTitle);
    QFETCH(QString, shownTooltip);

    GitRepository repository = RepositoryBuilder(QStringLiteral("alpha"));
    if (pullRequest)
        repository.setPullRequests({ GitHubPullRequest(
            1, 1, title, QStringLiteral("OPEN"), labels, author, QStringLiteral("2026-01-01T00:00:00Z"),
            std::nullopt, false, QStringLiteral("https://github.com/o/r/pull/1")) });
    else
        repository.setIssues({ issue(1, title, labels, author) });
    QStringList copied;
    const auto section = makeSection(repository, false, false, {},
                                     [&copied](const QString &value, const QString &) { copied << value; });
    // The static_cast is needed because the two branches return different row types. value(0)
    // yields nullptr when no row exists, which the QVERIFY below catches.
    GitHubItemRow *row = pullRequest
        ? static_cast<GitHubItemRow *>(rowsOf<PullRequestRow>(section->pullRequestsSubsection()).value(0))
        : rowsOf<IssueRow>(section->issuesSubsection()).value(0);
    QVERIFY(row);
    section->show();
    QVERIFY(QTest::qWaitForWindowExposed(section.get()));

    // The tooltip is compared as ShownText::ofAutoText renders it, which is the text a user would
    // read.
    QCOMPARE(ShownText::ofAutoText(row->toolTip()), shownTooltip);
    ElidedLabel *titleLabel = row->titleLabel();
    // The expected title is elided at the label's real width, so the check holds whatever width
    // the layout gives the label.
    QCOMPARE(titleLabel->displayedText(),
             titleLabel->fontMetrics().elidedText(shownTitle, Qt::ElideRight, titleLabel->width()));
    // Labels are checked only when the row has a metadata group and a labels label, since rows
    // without labels have neither.
    if (RepositoryRowMetadataGroup *metadata = row->metadataGroup()) {
        if (metadata->labelsLabel())
            QVERIFY(!ShownText::hasDirectionalControl(metadata->labelsLabel()->displayedText()));
    }
    // The copy menu entry's text must carry no directional control either.
    QVERIFY(!ShownText::hasDirectionalControl(row->copyButton()->copyAction()->text()));

    // The title itself is what is copied and searched.
    QCOMPARE(titleLabel->text(), title);
    row->copyButton()->click();
    QCOMPARE(copied, QStringList { title });
    // The query is taken from the raw title, so the highlight has to match the original text, not
    // the shown form.
    SearchHighlight::setSearchQuery(section.get(), title.left(3));
    QVERIFY(SearchHighlight::isHighlighted(titleLabel));
}

void TestIssuesSection::draftPullRequests()
{
    GitRepository repository = RepositoryBuilder(QStringLiteral("alpha"));
    repository.setPullRequests({
        pullRequest(1, QStringLiteral("Draft work"), true),
        pullRequest(2, QStringLiteral("Ready"), false),
        pullRequest(3, QStringLiteral("Labelled draft"), true,
                    { QStringLiteral("wip"), QStringLiteral("a"), QStringLiteral("b") }),
        pullRequest(4, QStringLiteral("Labelled"), false, { QStringLiteral("deps") }),
    });
    const auto section = makeSection(repository);
    const QList<PullRequestRow *> rows = rowsOf<PullRequestRow>(section->pullRequestsSubsection());
    QCOMPARE(rows.size(), 4);

    QVERIFY(rows[0]->metadataGroup());
    // A draft shows the "draft" status in the orange status color.
    QCOMPARE(rows[0]->metadataGroup()->status(), std::optional<QString>(QStringLiteral("draft")));
    QCOMPARE(rows[0]->metadataGroup()->statusLabel()->color(), StatusColors::color(StatusColor::Orange));
    // A draft without labels still gets a metadata group, holding the status alone.
    QVERIFY(rows[0]->metadataGroup()->labels().isEmpty());
    // The "Status: Draft" line comes between the title and any labels line.
    QCOMPARE(rows[0]->tooltipText(), QStringLiteral("#1: Draft work\nStatus: Draft\nAuthor: hubot"));
    // Pull requests use the merge symbol as their state glyph, draft or not.
    QCOMPARE(rows[0]->stateGlyph()->symbolName(), QStringLiteral("arrow.triangle.merge"));

    QCOMPARE(rows[1]->metadataGroup(), nullptr);
    QCOMPARE(rows[1]->tooltipText(), QStringLiteral("#2: Ready\nAuthor: hubot"));

    // A labelled draft shows its first two labels inline, like issues do; the tooltip keeps all
    // three.
    QCOMPARE(rows[2]->metadataGroup()->labels(),
             (QStringList { QStringLiteral("wip"), QStringLiteral("a") }));
    QCOMPARE(rows[2]->tooltipText(),
             QStringLiteral("#3: Labelled draft\nStatus: Draft\nLabels: wip, a, b\nAuthor: hubot"));

    // A labelled pull request that is not a draft gets a group with labels and no status.
    QVERIFY(rows[3]->metadataGroup());
    QCOMPARE(rows[3]->metadataGroup()->status(), std::nullopt);
    QCOMPARE(rows[3]->metadataGroup()->labels(), QStringList { QStringLiteral("deps") });
}

void TestIssuesSection::dashboardIssueIsListedLikeAnyOther()
{
    // The section neither hides nor reorders the dependency dashboard; it counts like any issue.
    GitRepository repository = RepositoryBuilder(QStringLiteral("alpha"));
    repository.setIssues({ issue(1, QStringLiteral("Real bug")),
                           issue(2, QStringLiteral("  dependency dashboard\n")),
                           issue(3, QStringLiteral("Another")) });
    const auto section = makeSection(repository);
    QCOMPARE(listed(section->issuesSubsection()),
             (QStringList { QStringLiteral("row:1"), QStringLiteral("row:2"), QStringLiteral("row:3") }));
    QCOMPARE(section->issuesSubsection()->countLabel(), QStringLiteral("3 open"));

    // A repository whose only issue is the dashboard shows it rather than the empty row.
    repository.setIssues({ issue(5, QStringLiteral("Dependency Dashboard")) });
    // With the dashboard as the only issue, the list shows its row instead of the empty state.
    section->setRepository(repository);
    QCOMPARE(listed(section->issuesSubsection()), QStringList { QStringLiteral("row:5") });
}

void TestIssuesSection::onlyWebAddressesOpen_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opens");
    // Only http and https URLs with a host open; every other scheme, and any text that is not an
    // absolute web address, is refused.
    QTest::newRow("https") << QStringLiteral("https://github.com/o/r/issues/1") << true;
    QTest::newRow("http") << QStringLiteral("http://github.example/o/r/pull/2") << true;
    // The scheme is matched regardless of case.
    QTest::newRow("upper-case scheme") << QStringLiteral("HTTPS://github.com/o/r/issues/3") << true;
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
    QTest::newRow("custom handler") << QStringLiteral("x-github-client://openRepo/o/r") << false;
    QTest::newRow("ftp") << QStringLiteral("ftp://github.com/o/r") << false;
    QTest::newRow("mailto") << QStringLiteral("mailto:a@b.invalid") << false;
    // A web scheme without a host is still refused.
    QTest::newRow("no host") << QStringLiteral("https://") << false;
    QTest::newRow("relative") << QStringLiteral("/o/r/issues/1") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("garbage") << QStringLiteral("not a url at all") << false;
}

void TestIssuesSection::onlyWebAddressesOpen()
{
    QFETCH(QString, url);
    QFETCH(bool, opens);
    // The static check is tested first, then the same answer through each row type.
    QCOMPARE(GitHubItemRow::isOpenableUrl(url), opens);

    // Through the rows: an issue's title click and a pull request's row click.
    const IssueRow issueRow(issue(1, QStringLiteral("Title"), {}, QStringLiteral("a"), url),
                            RepositorySectionLayout::list(), {});
    const PullRequestRow pullRequestRow(pullRequest(2, QStringLiteral("Title"), false, {}, url),
                                        RepositorySectionLayout::list(), {});
    // openLink reports whether it opened. Each row opens through the static opener, so an openable
    // URL adds two entries and a refused one adds none.
    QCOMPARE(issueRow.openLink(), opens);
    QCOMPARE(pullRequestRow.openLink(), opens);
    QCOMPARE(m_opened.size(), opens ? 2 : 0);
    if (opens)
        QCOMPARE(m_opened.first().scheme(), url.section(QLatin1Char(':'), 0, 0).toLower());
}

void TestIssuesSection::clicksOpenTheRightPages()
{
    GitRepository repository = RepositoryBuilder(QStringLiteral("alpha"));
    repository.setIssues({ issue(1, QStringLiteral("Issue title"), { QStringLiteral("bug") },
                                 QStringLiteral("a"), QStringLiteral("https://github.com/o/r/issues/1")) });
    repository.setPullRequests({ pullRequest(2, QStringLiteral("PR title"), true, { QStringLiteral("wip") },
                                             QStringLiteral("https://github.com/o/r/pull/2")) });
    const auto section = makeSection(repository);
    section->show();
    QVERIFY(QTest::qWaitForWindowExposed(section.get()));
    IssueRow *issueRow = rowsOf<IssueRow>(section->issuesSubsection()).first();
    PullRequestRow *pullRequestRow = rowsOf<PullRequestRow>(section->pullRequestsSubsection()).first();

    // Beside an issue's title nothing opens; on the title it does.
    QTest::mouseClick(issueRow->numberLabel(), Qt::LeftButton);
    QTest::mouseClick(issueRow->metadataGroup(), Qt::LeftButton);
    QVERIFY(m_opened.isEmpty());
    // The click lands at (3, 3), inside the start of the title rather than at the label's centre.
    QTest::mouseClick(issueRow->titleLabel(), Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(m_opened, QList<QUrl> { QUrl(QStringLiteral("https://github.com/o/r/issues/1")) });

    // Anywhere on a pull request's row opens it, the copy button excepted.
    m_opened.clear();
    // The copy button does not pass its click on to the pull request row.
    QTest::mouseClick(pullRequestRow->copyButton(), Qt::LeftButton);
    QVERIFY(m_opened.isEmpty());
    QTest::mouseClick(pullRequestRow->numberLabel(), Qt::LeftButton);
    QTest::mouseClick(pullRequestRow->metadataGroup(), Qt::LeftButton);
    // Both clicks on the pull request row open it, so two identical URLs are recorded.
    QCOMPARE(m_opened.size(), 2);
    QCOMPARE(m_opened.first(), QUrl(QStringLiteral("https://github.com/o/r/pull/2")));
    // The cursor shows which area is a link: the whole pull request row, but only the title of an
    // issue.
    QCOMPARE(pullRequestRow->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(issueRow->cursor().shape(), Qt::ArrowCursor);

    // Hover: over an issue's title only; over the whole pull-request row.
    QVERIFY(!issueRow->isLinkHovered());
    // A plain Enter event is sent straight to the issue's title label; the row tracks hovering
    // from its title.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(issueRow->titleLabel(), &enter);
    QVERIFY(issueRow->isLinkHovered());
    QVERIFY(issueRow->titleLabel()->font().underline());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(issueRow->titleLabel(), &leave);
    QVERIFY(!issueRow->isLinkHovered());
    // The pull request row receives a full QEnterEvent with positions. The same Leave event is
    // reused to end its hover.
    QEnterEvent rowEnter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(pullRequestRow, &rowEnter);
    QVERIFY(pullRequestRow->isLinkHovered());
    QApplication::sendEvent(pullRequestRow, &leave);
    QVERIFY(!pullRequestRow->isLinkHovered());
}

void TestIssuesSection::copyGoesToTheOwner()
{
    QList<QStringList> copies;
    GitRepository repository = repositoryWith(1, 1);
    const auto section
        = makeSection(repository, false, false, {}, [&copies](const QString &value, const QString &text) {
              copies.append({ value, text });
          });
    IssueRow *issueRow = rowsOf<IssueRow>(section->issuesSubsection()).first();
    PullRequestRow *pullRequestRow = rowsOf<PullRequestRow>(section->pullRequestsSubsection()).first();
    QCOMPARE(issueRow->copyButton()->helpText(), QStringLiteral("Copy issue title"));
    QCOMPARE(pullRequestRow->copyButton()->helpText(), QStringLiteral("Copy pull request title"));
    // A button click and a trigger of its copy action each copy once, so the issue title appears
    // twice in order.
    issueRow->copyButton()->click();
    issueRow->copyButton()->copyAction()->trigger();
    pullRequestRow->copyButton()->click();
    QCOMPARE(
        copies,
        (QList<QStringList> { { QStringLiteral("Issue 1"), QStringLiteral("Issue title copied") },
                              { QStringLiteral("Issue 1"), QStringLiteral("Issue title copied") },
                              { QStringLiteral("Change 1"), QStringLiteral("Pull request title copied") } }));
    // Copying never opens the item.
    QVERIFY(m_opened.isEmpty());

    // Without an owner's handler the buttons do nothing.
    const auto silent = makeSection(repository);
    // The section has no copy handler; the click must do nothing, and the test passes if it
    // returns.
    rowsOf<IssueRow>(silent->issuesSubsection()).first()->copyButton()->click();
}

void TestIssuesSection::toggleWritesBindingAndStore()
{
    RepositorySectionExpansionStore expansion = store();
    // Entries for another repository, and for another subsection of this one, are stored first to
    // show that a toggle merges into what is stored instead of replacing it.
    expansion.setSubsectionExpanded(QStringLiteral("/repos/other"), QStringLiteral("issues"), true);
    expansion.setSubsectionExpanded(QStringLiteral("/repos/alpha"), QStringLiteral("stashes"), true);
    // Variable bindings are shared with the section, so a toggle writes its new state back where
    // the test can read it.
    ExpansionBinding issuesShown = ExpansionBinding::variable(true);
    ExpansionBinding pullRequestsShown = ExpansionBinding::variable(false);
    IssuesSection section(repositoryWith(2, 2), false, false, issuesShown, pullRequestsShown, expansion,
                          RepositorySectionLayout::list(), {});
    section.issuesSubsection()->setRevealAnimation(RevealAnimation::none());
    section.pullRequestsSubsection()->setRevealAnimation(RevealAnimation::none());
    QVERIFY(section.issuesSubsection()->isContentShown());
    // The initial shown states come from the bindings: issues open and pull requests closed.
    QVERIFY(!section.pullRequestsSubsection()->isContentShown());

    section.issuesSubsection()->toggle();
    QVERIFY(!issuesShown.value());
    QVERIFY(!section.issuesSubsection()->isContentShown());
    section.pullRequestsSubsection()->toggle();
    QVERIFY(pullRequestsShown.value());
    // Opening the pull request subsection lists both of its rows.
    QCOMPARE(listed(section.pullRequestsSubsection()).size(), 2);

    const auto stored = expansion.loadDictionaryState(expansion.persistedSubsectionExpansionKey());
    // The repository's stored entry keeps "stashes" and gains both toggled subsections; the other
    // repository's entry is untouched.
    QCOMPARE(stored.value(QStringLiteral("/repos/alpha")),
             (RepositorySectionExpansionStore::InnerMap { { QStringLiteral("stashes"), true },
                                                          { QStringLiteral("issues"), false },
                                                          { QStringLiteral("pullRequests"), true } }));
    QCOMPARE(stored.value(QStringLiteral("/repos/other")),
             (RepositorySectionExpansionStore::InnerMap { { QStringLiteral("issues"), true } }));
    // Subsection toggles never write under the branch expansion key.
    QVERIFY(expansion.loadDictionaryState(expansion.persistedBranchExpansionKey()).isEmpty());
}

void TestIssuesSection::cardShowsTheSectionInTheIssuesDomain()
{
    // Options for the Issues domain: git details off and issues only on.
    RepositoryCardOptions issuesDomain;
    issuesDomain.showGitDetails = false;
    issuesDomain.showIssuesOnly = true;
    int refreshes = 0;
    RepositoryCardActions actions;
    actions.onRefreshIssues = [&refreshes] {
        ++refreshes;
    };
    // 30 issues and 1 pull request, in the columns layout, with the card's refresh action counting
    // calls.
    RepositorySection card(repositoryWith(30, 1), true, issuesDomain, actions, store(),
                           RepositorySectionLayout::columns());
    card.setRevealAnimations(RevealAnimation::none(), RevealAnimation::none());
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));

    // The card exposes the issues-only section through its detail slot.
    auto *section = qobject_cast<IssuesSection *>(card.detailView(RepositorySection::DetailSlot::IssuesOnly));
    QVERIFY(section);
    QVERIFY(section->isVisible());
    // Both subsections are open whatever the stored flags say.
    QVERIFY(!card.sectionFlag(RepositorySection::SectionFlag::ShowIssuesSection));
    QVERIFY(section->issuesSubsection()->isContentShown());
    QVERIFY(section->pullRequestsSubsection()->isContentShown());
    // 30 issues with a cap of 25 leave 5 for the overflow row.
    QCOMPARE(listed(section->issuesSubsection()).last(), QStringLiteral("... and 5 more on GitHub"));

    // A header click keeps it open but records the collapse for the git details.
    section->issuesSubsection()->setRevealAnimation(RevealAnimation::none());
    // The subsection is recorded as expanded first, so the toggle below must record a collapse.
    card.expansionStore().setSubsectionExpanded(card.path(), QStringLiteral("issues"), true);
    section->issuesSubsection()->toggle();
    QVERIFY(section->issuesSubsection()->isContentShown());
    QVERIFY(!card.expansionStore().isSubsectionExpanded(card.path(), QStringLiteral("issues")));

    // The reload button is the card's issue refresh; the card's progress reaches the header.
    section->reloadButton(section->issuesSubsection())->click();
    QCOMPARE(refreshes, 1);
    RepositoryCardProgress progress;
    progress.issueReloadInProgress = true;
    // The card's issue reload flag reaches the section and shows the spinner in both headers,
    // including the pull request one.
    card.setProgress(progress);
    QVERIFY(section->reloadSpinner(section->pullRequestsSubsection())->isVisible());

    // A snapshot with the same lists keeps the rows.
    const QPointer<IssueRow> firstRow(rowsOf<IssueRow>(section->issuesSubsection()).first());
    GitRepository sameLists = repositoryWith(30, 1);
    // Only the dependency summary differs from the earlier snapshot, so the issue and pull request
    // lists are equal and their rows are kept.
    sameLists.setDependencySummary(RepositoryBuilder::dependencySummary(DependencyHealth::UpToDate));
    card.setRepository(sameLists);
    QVERIFY(!firstRow.isNull());

    // A new snapshot updates the same section in place.
    card.setRepository(repositoryWith(0, 2));
    QCOMPARE(card.detailView(RepositorySection::DetailSlot::IssuesOnly), section);
    // The same section now shows the empty issue list and the new pull request count.
    QCOMPARE(listed(section->issuesSubsection()), QStringList { QStringLiteral("No open issues") });
    QCOMPARE(section->pullRequestsSubsection()->countLabel(), QStringLiteral("2 open"));

    // Other domains have no issues-only section.
    RepositoryCardOptions gitDomain;
    card.setOptions(gitDomain);
    QCOMPARE(card.detailView(RepositorySection::DetailSlot::IssuesOnly), nullptr);
    RepositoryCardOptions dependencies;
    dependencies.showGitDetails = false;
    dependencies.showDependencyDetails = true;
    card.setOptions(dependencies);
    QCOMPARE(card.detailView(RepositorySection::DetailSlot::IssuesOnly), nullptr);
    // Returning to the Issues domain puts an issues-only section back in the slot.
    card.setOptions(issuesDomain);
    QVERIFY(qobject_cast<IssuesSection *>(card.detailView(RepositorySection::DetailSlot::IssuesOnly)));
}

void TestIssuesSection::failedFetchIsShownWhereTheIssuesAre_data()
{
    // keptIssues is how many issues the snapshot still holds; fetchedBefore says whether a last
    // fetch time is known.
    QTest::addColumn<int>("keptIssues");
    QTest::addColumn<bool>("fetchedBefore");
    QTest::newRow("gh logged out, nothing fetched before") << 0 << false;
    QTest::newRow("kept list") << 2 << true;
    QTest::newRow("kept empty list") << 0 << true;
}

void TestIssuesSection::failedFetchIsShownWhereTheIssuesAre()
{
    QFETCH(int, keptIssues);
    QFETCH(bool, fetchedBefore);
    // A fixed local time converted to UTC. The section is expected to print it back in local time,
    // as in the expected strings below.
    const QDateTime fetchedAt = QDateTime(QDate(2026, 3, 4), QTime(9, 30)).toUTC();
    // The reason contains markup, to check that the tooltip shows it as text.
    const QString reason = QStringLiteral("gh is not logged in — run gh auth login <b>now</b>");
    GitRepository repository = repositoryWith(keptIssues, 0);
    repository.setIssueFetchFailure(
        GitHubIssueFetchFailure::both(reason, fetchedBefore ? std::optional(fetchedAt) : std::nullopt));
    const auto section = makeSection(repository);
    section->show();
    QVERIFY(QTest::qWaitForWindowExposed(section.get()));

    // failureText is the fixed prefix followed by the reason, unchanged.
    const QString failure = QStringLiteral("Could not fetch from GitHub: ") + reason;
    QCOMPARE(IssuesSection::failureText(*repository.issueFetchFailure()->issues), failure);
    QStringList expectedIssues { failure };
    // The "Last fetched" row appears only when a fetch time is known, and the kept rows follow it.
    if (fetchedBefore)
        expectedIssues.append(QStringLiteral("Last fetched 2026-03-04 09:30"));
    for (int i = 1; i <= keptIssues; ++i)
        expectedIssues.append(QStringLiteral("row:%1").arg(i));
    // Never "No open issues": after a failure that is not known.
    QCOMPARE(listed(section->issuesSubsection()), expectedIssues);
    // The snapshot holds no pull requests, so that list shows only the failure row and, when
    // known, the fetch time row.
    QCOMPARE(listed(section->pullRequestsSubsection()), expectedIssues.mid(0, fetchedBefore ? 2 : 1));
    // The counts are those of the fetch time, or unknown.
    const QString count
        = fetchedBefore ? QStringLiteral("%1 as of 2026-03-04 09:30").arg(keptIssues) : QStringLiteral("?");
    QCOMPARE(section->issuesSubsection()->countLabel(), count);

    // The first state row is the failure row, marked with a warning triangle and carrying the
    // reason as its tooltip.
    auto *reasonRow = section->issuesSubsection()->content()->findChild<RepositoryInlineStateRow *>();
    QCOMPARE(reasonRow->systemImage(), std::optional<QString>(QStringLiteral("exclamationmark.triangle")));
    QCOMPARE(ShownText::ofAutoText(reasonRow->toolTip()), reason);

    // A later success clears the mark.
    section->setRepository(repositoryWith(keptIssues, 0));
    QVERIFY(!listed(section->issuesSubsection()).contains(failure));
    // After the successful snapshot the pull request list is known to be empty, so the empty row
    // returns.
    QCOMPARE(listed(section->pullRequestsSubsection()),
             QStringList { QStringLiteral("No open pull requests") });

    // The card in the Issues domain shows the mark and says its counts are not current.
    RepositoryCardOptions issuesDomain;
    issuesDomain.showGitDetails = false;
    issuesDomain.showIssuesOnly = true;
    // The card starts with a good snapshot and then receives the failing one, so the failure has
    // to show through the update path.
    RepositorySection card(repositoryWith(keptIssues, 0), true, issuesDomain, {}, store(),
                           RepositorySectionLayout::columns());
    card.setRevealAnimations(RevealAnimation::none(), RevealAnimation::none());
    card.setRepository(repository);
    auto *cardSection
        = qobject_cast<IssuesSection *>(card.detailView(RepositorySection::DetailSlot::IssuesOnly));
    QVERIFY(cardSection);
    QCOMPARE(listed(cardSection->issuesSubsection()).first(), failure);
}

// One list failed, the other arrived: the one that arrived is current, the failed one says why
// and how old it is.
void TestIssuesSection::eachListShowsItsOwnOutcome_data()
{
    // Each case makes only one of the two lists fail.
    QTest::addColumn<bool>("issuesFailed");
    QTest::newRow("pull requests failed") << false;
    QTest::newRow("issues failed") << true;
}

void TestIssuesSection::eachListShowsItsOwnOutcome()
{
    QFETCH(bool, issuesFailed);
    const QDateTime fetchedAt = QDateTime(QDate(2026, 3, 4), QTime(18, 12)).toUTC();
    const QString reason = QStringLiteral("gh failed: HTTP 502: Bad Gateway");
    // The failed list holds one kept item and the arrived list holds none.
    GitRepository repository = repositoryWith(issuesFailed ? 1 : 0, issuesFailed ? 0 : 1);
    GitHubIssueFetchFailure failure;
    (issuesFailed ? failure.issues : failure.pullRequests)
        = GitHubIssueFetchFailure::List { reason, fetchedAt };
    repository.setIssueFetchFailure(failure);
    const auto section = makeSection(repository);

    CollapsibleSubsection *failed
        = issuesFailed ? section->issuesSubsection() : section->pullRequestsSubsection();
    CollapsibleSubsection *arrived
        = issuesFailed ? section->pullRequestsSubsection() : section->issuesSubsection();
    // One kept item, counted as of the fetch time.
    QCOMPARE(failed->countLabel(), QStringLiteral("1 as of 2026-03-04 18:12"));
    QCOMPARE(listed(failed),
             (QStringList { QStringLiteral("Could not fetch from GitHub: ") + reason,
                            QStringLiteral("Last fetched 2026-03-04 18:12"), QStringLiteral("row:1") }));
    // The list that arrived empty is known to be empty.
    QCOMPARE(arrived->countLabel(), QStringLiteral("0"));
    QCOMPARE(listed(arrived),
             QStringList { issuesFailed ? QStringLiteral("No open pull requests")
                                        : QStringLiteral("No open issues") });
}

// Nothing was asked of GitHub: the card says why instead of "No open issues" with a check mark.
void TestIssuesSection::repositoryWithoutGitHubOriginSaysSo()
{
    // Both lists are empty, and the snapshot is marked as having no GitHub origin.
    GitRepository repository = repositoryWith(0, 0);
    repository.setGitHubOriginMissing(true);
    const auto section = makeSection(repository);
    for (CollapsibleSubsection *subsection :
         { section->issuesSubsection(), section->pullRequestsSubsection() }) {
        // Both headers and both lists show the no-origin texts, with an info symbol, instead of
        // the empty state.
        QCOMPARE(subsection->countLabel(), IssuesSection::noGitHubOriginCountText());
        QCOMPARE(listed(subsection), QStringList { IssuesSection::noGitHubOriginText() });
        auto *row = subsection->content()->findChild<RepositoryInlineStateRow *>();
        QCOMPARE(row->systemImage(), std::optional<QString>(QStringLiteral("info.circle")));
    }

    // Once origin is on GitHub and fetched, the lists are back.
    section->setRepository(repositoryWith(0, 0));
    QCOMPARE(section->issuesSubsection()->countLabel(), QStringLiteral("0"));
    QCOMPARE(listed(section->issuesSubsection()), QStringList { QStringLiteral("No open issues") });
}

// Before the first fetch answers, with nothing cached, an empty list knows nothing: it says it is
// loading, scan running or not, and never counts 0.
void TestIssuesSection::listsNotYetFetchedSayTheyAreLoading()
{
    GitRepository repository = repositoryWith(0, 0);
    repository.setIssuesNotYetFetched(true);
    // No scan is running, yet the not-yet-fetched flag alone makes the lists say they are loading.
    const auto section = makeSection(repository, false);
    // The count text is "loading" followed by the single ellipsis character U+2026.
    QCOMPARE(IssuesSection::notYetFetchedCountText(), QStringLiteral("loading") + QChar(0x2026));
    QCOMPARE(section->issuesSubsection()->countLabel(), IssuesSection::notYetFetchedCountText());
    QCOMPARE(section->pullRequestsSubsection()->countLabel(), IssuesSection::notYetFetchedCountText());
    QCOMPARE(listed(section->issuesSubsection()), QStringList { QStringLiteral("Loading issues...") });
    QCOMPARE(listed(section->pullRequestsSubsection()),
             QStringList { QStringLiteral("Loading pull requests...") });
    QVERIFY(section->issuesSubsection()->content()->findChild<RepositoryInlineStateRow *>()->isLoading());

    // The first answer: counts and empty rows.
    section->setRepository(repositoryWith(0, 0));
    QCOMPARE(section->issuesSubsection()->countLabel(), QStringLiteral("0"));
    QCOMPARE(listed(section->pullRequestsSubsection()),
             QStringList { QStringLiteral("No open pull requests") });
}

// The tooltip of a 2,000-character title (one word, as a pasted log line or URL can be) wraps
// within the screen; its lines still read as the title.
void TestIssuesSection::longTitleTooltipWraps()
{
    // Appends "segment<current length>/" until the title reaches 2000 characters, then cuts it to
    // exactly 2000. The title has no spaces, so it cannot wrap at word breaks.
    QString title;
    while (title.size() < 2000)
        title += QStringLiteral("segment%1/").arg(title.size());
    title.truncate(2000);
    GitRepository repository = RepositoryBuilder(QStringLiteral("alpha"));
    // The markup tail is a separate word, so it is wrapped onto its own line and shown literally.
    repository.setIssues({ issue(1, title + QStringLiteral(" <b>tail</b>")) });
    const auto section = makeSection(repository);
    section->show();
    QVERIFY(QTest::qWaitForWindowExposed(section.get()));
    IssueRow *row = rowsOf<IssueRow>(section->issuesSubsection()).value(0);
    QVERIFY(row);
    const QStringList lines = ShownText::ofAutoText(row->toolTip()).split(u'\n');
    for (const QString &line : lines)
        QVERIFY2(line.size() <= OutsideText::longestUnwrappedLine, qPrintable(line));
    // The title does not fit after the prefix, so the prefix "#1:" stands alone on the first line.
    QCOMPARE(lines.first(), QStringLiteral("#1:"));
    // Joining the middle lines with nothing between them rebuilds the title exactly, so wrapping
    // only inserted line breaks.
    QCOMPARE(lines.mid(1, lines.size() - 3).join(QString()), title);
    QCOMPARE(lines.mid(lines.size() - 2),
             (QStringList { QStringLiteral("<b>tail</b>"), QStringLiteral("Author: octocat") }));

    const QRect screen = row->screen()->geometry();
    QToolTip::showText(row->mapToGlobal(QPoint(2, 2)), row->toolTip(), row);
    QWidget *tip = nullptr;
    // QTRY_VERIFY polls until a visible tooltip window exists. It is found by Qt's internal
    // tooltip class name among the top-level widgets.
    QTRY_VERIFY((tip = [] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("QTipLabel") && widget->isVisible())
                return widget;
        }
        return static_cast<QWidget *>(nullptr);
    }()));
    // The wrapped tooltip must fit within the width of the row's screen.
    QVERIFY2(tip->width() <= screen.width(), qPrintable(QStringLiteral("%1 wide").arg(tip->width())));
    QToolTip::hideText();
}

// QTEST_MAIN creates the application needed by the widgets and runs every private slot as a test.
QTEST_MAIN(TestIssuesSection)
#include "tst_issuessection.moc"
