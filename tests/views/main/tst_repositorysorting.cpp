/*
 * Checks the repository sorting helpers: parsing of date-time text, the latest issue activity of a
 * repository, the two issue scores, the order each sort mode gives and the pairwise comparators.
 * Each `_data` method fills a QTest table whose rows the matching slot reads back with QFETCH.
 * Repositories come from RepositoryBuilder, and the `names` helper turns a sorted list into its
 * names so that one QStringList holds the expected order. For rows in the git domain, `orders`
 * also runs the full filter-and-sort pipeline, so both paths must give the same order.
 */
#include "common/RepositoryBuilder.h"
#include "common/TestHome.h"
#include "views/main/RepositoryFiltering.h"
#include "views/main/RepositorySorting.h"

#include <QtTest>

using namespace MainViewModes;
using namespace RepositorySorting;

// These declarations let the types serve as QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(MainViewModes::SortMode)
Q_DECLARE_METATYPE(MainViewModes::DomainMode)
Q_DECLARE_METATYPE(GitRepository)

namespace {

using R = RepositoryBuilder;

// Keeps the input order, so the result shows exactly how the list was sorted.
QStringList names(const QList<GitRepository> &repos)
{
    QStringList result;
    for (const GitRepository &repo : repos)
        result.append(repo.name());
    return result;
}

// Makes `real` issues with distinct titles, `dashboard` issues all titled "Dependency Dashboard"
// and `pullRequests` pull requests, all given only a title, so the scores can weigh each kind
// apart.
R withIssues(const QString &name, int real, int dashboard, int pullRequests)
{
    R repo(name);
    for (int i = 0; i < real; ++i)
        repo.issue(QStringLiteral("Issue %1").arg(i));
    for (int i = 0; i < dashboard; ++i)
        repo.issue(QStringLiteral("Dependency Dashboard"));
    for (int i = 0; i < pullRequests; ++i)
        repo.pullRequest(QStringLiteral("PR %1").arg(i));
    return repo;
}

} // namespace

class TestRepositorySorting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseInternetDateTime_data();
    void parseInternetDateTime();
    void latestActivity_data();
    void latestActivity();
    void scores();
    void orders_data();
    void orders();
    void comparatorsAgreeWithTheSort();
};

void TestRepositorySorting::parseInternetDateTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("msecsSinceEpoch");
    // The reference instant for every valid row: 12:00+02:00 less two hours and 05:30-04:30 plus
    // four and a half hours both land on 10:00 UTC.
    const qint64 tenUtc = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
    QTest::newRow("Z") << QStringLiteral("2024-05-01T10:00:00Z") << true << tenUtc;
    QTest::newRow("offset with colon") << QStringLiteral("2024-05-01T12:00:00+02:00") << true << tenUtc;
    QTest::newRow("negative offset") << QStringLiteral("2024-05-01T05:30:00-04:30") << true << tenUtc;
    QTest::newRow("offset without colon") << QStringLiteral("2024-05-01T12:00:00+0200") << true << tenUtc;
    // From here on each row is text the parser must refuse; the msecs column is then ignored.
    QTest::newRow("fractional seconds") << QStringLiteral("2024-05-01T10:00:00.123Z") << false << qint64(0);
    QTest::newRow("no zone") << QStringLiteral("2024-05-01T10:00:00") << false << qint64(0);
    QTest::newRow("date only") << QStringLiteral("2024-05-01") << false << qint64(0);
    QTest::newRow("no seconds") << QStringLiteral("2024-05-01T10:00Z") << false << qint64(0);
    QTest::newRow("blank instead of T") << QStringLiteral("2024-05-01 10:00:00Z") << false << qint64(0);
    QTest::newRow("month 13") << QStringLiteral("2024-13-01T10:00:00Z") << false << qint64(0);
    QTest::newRow("surrounding blank") << QStringLiteral(" 2024-05-01T10:00:00Z") << false << qint64(0);
    QTest::newRow("empty") << QString() << false << qint64(0);
    QTest::newRow("garbage") << QStringLiteral("yesterday") << false << qint64(0);
}

void TestRepositorySorting::parseInternetDateTime()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, msecsSinceEpoch);
    const std::optional<QDateTime> date = RepositorySorting::parseInternetDateTime(text);
    QCOMPARE(date.has_value(), valid);
    // The instant is only checked when a value is expected, since the optional is empty otherwise.
    if (valid)
        QCOMPARE(date->toMSecsSinceEpoch(), msecsSinceEpoch);
}

void TestRepositorySorting::latestActivity_data()
{
    QTest::addColumn<GitRepository>("repo");
    QTest::addColumn<QString>("expected"); // empty: no date

    QTest::newRow("nothing") << R("r").build() << QString();
    // The fourth builder argument is the updatedAt text; it decides the date even though the
    // createdAt of June 1 is later.
    QTest::newRow("updatedAt wins over a later createdAt")
        << R("r").issue("a", {}, "2024-06-01T00:00:00Z", QStringLiteral("2024-05-01T10:00:00Z")).build()
        << QStringLiteral("2024-05-01T10:00:00Z");
    QTest::newRow("createdAt without updatedAt")
        << R("r").pullRequest("p", {}, "2024-04-30T23:00:00Z").build()
        << QStringLiteral("2024-04-30T23:00:00Z");
    // An empty or unreadable updatedAt does not fall back to createdAt, so the repository counts
    // as undated.
    QTest::newRow("empty updatedAt hides createdAt")
        << R("r").issue("a", {}, "2024-05-01T10:00:00Z", QStringLiteral("")).build() << QString();
    QTest::newRow("unreadable updatedAt hides createdAt")
        << R("r").issue("a", {}, "2024-05-01T10:00:00Z", QStringLiteral("soon")).build() << QString();
    // Fractional seconds fail as in the parser rows, so this createdAt gives no date at all.
    QTest::newRow("fractional seconds do not count")
        << R("r").issue("a", {}, "2024-05-01T10:00:00.123Z").build() << QString();
    // The dashboard issue counts for activity here even though the scores weigh it apart from real
    // issues.
    QTest::newRow("latest over issues, dashboard and pull requests")
        << R("r")
               .issue("a", {}, "2024-05-01T10:00:00Z")
               .issue("Dependency Dashboard", {}, "2024-05-03T10:00:00Z")
               .pullRequest("p", {}, "2024-05-02T10:00:00Z")
               .build()
        << QStringLiteral("2024-05-03T10:00:00Z");
    // 12:30+02:00 is 10:30 UTC, half an hour after the pull request, so it wins.
    QTest::newRow("offsets compare as points in time") << R("r")
                                                              .issue("a", {}, "2024-05-01T12:30:00+02:00")
                                                              .pullRequest("p", {}, "2024-05-01T10:00:00Z")
                                                              .build()
                                                       << QStringLiteral("2024-05-01T10:30:00Z");
}

void TestRepositorySorting::latestActivity()
{
    QFETCH(GitRepository, repo);
    QFETCH(QString, expected);
    const std::optional<QDateTime> latest = latestIssueActivityDate(repo);
    // An empty expected string marks the rows where no date must come back.
    if (expected.isEmpty()) {
        QVERIFY(!latest);
    } else {
        QVERIFY(latest);
        // Comparison is by instant, so the zone in which the result is held does not matter.
        QCOMPARE(latest->toMSecsSinceEpoch(),
                 QDateTime::fromString(expected, Qt::ISODate).toMSecsSinceEpoch());
    }
}

void TestRepositorySorting::scores()
{
    const GitRepository repo = withIssues("r", 2, 3, 4);
    // Priority weighs pull requests ×1000, real issues ×100 and dashboards ×1, giving 4000+200+3;
    // most-issues weighs real issues ×100, pull requests ×10 and dashboards ×1, giving 200+40+3.
    QCOMPARE(issuePriorityScore(repo), qint64(4 * 1000 + 2 * 100 + 3));
    QCOMPARE(mostIssuesScore(repo), qint64(2 * 100 + 4 * 10 + 3));
}

void TestRepositorySorting::orders_data()
{
    QTest::addColumn<QList<GitRepository>>("input");
    QTest::addColumn<SortMode>("sort");
    QTest::addColumn<DomainMode>("domain");
    QTest::addColumn<QStringList>("expected");

    const auto list = [](std::initializer_list<R> repos) {
        QList<GitRepository> result;
        for (const R &repo : repos)
            result.append(repo.build());
        return result;
    };

    // Name order ignores case: "Beta" falls between "alpha" and "gamma".
    QTest::newRow("name") << list({ R("gamma"), R("Beta"), R("alpha") }) << SortMode::Name << DomainMode::Git
                          << QStringList { "alpha", "Beta", "gamma" };
    // All three spellings of "app" tie on name and stay in input order whatever their paths, which
    // shows the sort is stable.
    QTest::newRow("name ties keep input order")
        << list({ R("app", "/x/2"), R("App", "/x/1"), R("Zed"), R("APP", "/x/3") }) << SortMode::Name
        << DomainMode::Git << QStringList { "app", "App", "APP", "Zed" };

    // b and a2 are clean, c has a changed file and a has a stash; DirtyFirst puts a and c first
    // and CleanFirst puts a2 and b first, each group ordered by name.
    const auto attentionInput = [&list] {
        return list({ R("b"), R("c").changes({ "f" }), R("a").stashCount(1), R("a2") });
    };
    QTest::newRow("dirty first") << attentionInput() << SortMode::DirtyFirst << DomainMode::Git
                                 << QStringList { "a", "c", "a2", "b" };
    QTest::newRow("clean first") << attentionInput() << SortMode::CleanFirst << DomainMode::Git
                                 << QStringList { "a2", "b", "a", "c" };
    // Attention is judged in the domain given: in the issues domain nobody needs attention.
    QTest::newRow("dirty first, issues domain") << attentionInput() << SortMode::DirtyFirst
                                                << DomainMode::Issues << QStringList { "a", "a2", "b", "c" };

    // One pull request scores 1000 and nine issues score 900.
    QTest::newRow("issue priority: one pull request beats nine issues")
        << list({ withIssues("nine", 9, 0, 0), withIssues("one-pr", 0, 0, 1) }) << SortMode::IssuePriority
        << DomainMode::Issues << QStringList { "one-pr", "nine" };
    // Ten issues score 1000, the same as one pull request, so the name puts "a-ten" first.
    QTest::newRow("issue priority: ten issues tie with one pull request, then by name")
        << list({ withIssues("z-pr", 0, 0, 1), withIssues("a-ten", 10, 0, 0) }) << SortMode::IssuePriority
        << DomainMode::Issues << QStringList { "a-ten", "z-pr" };
    // Scores of 100, 1 and 0.
    QTest::newRow("issue priority: a real issue beats the dashboard")
        << list({ withIssues("dash", 0, 1, 0), withIssues("real", 1, 0, 0), R("none") })
        << SortMode::IssuePriority << DomainMode::Issues << QStringList { "real", "dash", "none" };
    // Both score 200; b's latest activity on May 2 is later than a's on May 1.
    QTest::newRow("issue priority: equal scores by later activity")
        << list({ R("a").issue("x", {}, "2024-05-01T10:00:00Z").issue("y", {}, "2024-05-01T10:00:00Z"),
                  R("b").issue("x", {}, "2024-05-02T10:00:00Z").issue("y") })
        << SortMode::IssuePriority << DomainMode::Issues << QStringList { "b", "a" };
    // Equal scores and no dates leave only the name.
    QTest::newRow("issue priority: equal scores, no dates, by name")
        << list({ R("b").issue("x").issue("y"), R("a").issue("x").issue("y") }) << SortMode::IssuePriority
        << DomainMode::Issues << QStringList { "a", "b" };

    // One issue scores 100 and nine pull requests 90.
    QTest::newRow("most issues: one issue beats nine pull requests")
        << list({ withIssues("nine-prs", 0, 0, 9), withIssues("one", 1, 0, 0) }) << SortMode::MostIssues
        << DomainMode::Issues << QStringList { "one", "nine-prs" };
    // One pull request scores 10 and nine dashboards 9.
    QTest::newRow("most issues: one pull request beats nine dashboards")
        << list({ withIssues("dash", 0, 9, 0), withIssues("pr", 0, 0, 1) }) << SortMode::MostIssues
        << DomainMode::Issues << QStringList { "pr", "dash" };

    // The issue's updatedAt of May 1 beats the pull request's April 30 although its createdAt is
    // earlier; the undated repository goes last.
    QTest::newRow("recently updated")
        << list({ R("none"), R("pr").pullRequest("p", {}, "2024-04-30T23:00:00Z"),
                  R("issue").issue("i", {}, "2024-04-01T00:00:00Z", QStringLiteral("2024-05-01T10:00:00Z")) })
        << SortMode::RecentlyUpdated << DomainMode::Issues << QStringList { "issue", "pr", "none" };
    // The fractional date is unreadable, so "frac" joins the undated between "alpha" and "zeta",
    // all after the 2020 date.
    QTest::newRow("recently updated: fractional seconds sort among the undated by name")
        << list({ R("zeta"), R("frac").issue("i", {}, "2024-05-01T10:00:00.123Z"), R("alpha"),
                  R("dated").issue("i", {}, "2020-01-01T00:00:00Z") })
        << SortMode::RecentlyUpdated << DomainMode::Issues
        << QStringList { "dated", "alpha", "frac", "zeta" };
    // 12:00+02:00 equals 10:00Z, so the tie goes to the name.
    QTest::newRow("recently updated: the same instant in two zones, by name")
        << list({ R("b").issue("i", {}, "2024-05-01T12:00:00+02:00"),
                  R("a").issue("i", {}, "2024-05-01T10:00:00Z") })
        << SortMode::RecentlyUpdated << DomainMode::Issues << QStringList { "a", "b" };
}

void TestRepositorySorting::orders()
{
    QFETCH(QList<GitRepository>, input);
    QFETCH(SortMode, sort);
    QFETCH(DomainMode, domain);
    QFETCH(QStringList, expected);
    QCOMPARE(names(sortedRepos(input, sort, domain)), expected);
    // The full pipeline with "All" in the git domain sorts the same way.
    if (domain == DomainMode::Git)
        QCOMPARE(
            names(RepositoryFiltering::filterAndSortRepos(input, domain, FilterMode::All, QString(), sort)),
            expected);
}

void TestRepositorySorting::comparatorsAgreeWithTheSort()
{
    const GitRepository pr = withIssues("pr", 0, 0, 1);
    const GitRepository nine = withIssues("nine", 9, 0, 0);
    // Each comparator returns true when its first argument goes first: priority favours the pull
    // request (1000 against 900), most-issues the nine issues (900 against 10).
    QVERIFY(compareIssuePriority(pr, nine));
    QVERIFY(!compareIssuePriority(nine, pr));
    QVERIFY(compareMostIssues(nine, pr));
    QVERIFY(!compareMostIssues(pr, nine));

    const GitRepository dated = R("z").issue("i", {}, "2024-05-01T10:00:00Z");
    const GitRepository undated = R("a");
    // A dated repository goes before an undated one by recency, while name order puts "a" before
    // "z" whatever the dates.
    QVERIFY(compareRecentlyUpdated(dated, undated));
    QVERIFY(!compareRecentlyUpdated(undated, dated));
    QVERIFY(compareByName(undated, dated));

    // Irreflexive in every mode, as a stable sort needs.
    for (SortMode sort : allSortModes()) {
        // Each mode is tried in the Combined domain, and a repository must never go before itself.
        for (const GitRepository &repo : { pr, nine, dated, undated })
            QVERIFY(!goesBefore(repo, repo, sort, DomainMode::Combined));
    }
}

QUORVANE_TEST_GUILESS_MAIN(TestRepositorySorting)

#include "tst_repositorysorting.moc"
