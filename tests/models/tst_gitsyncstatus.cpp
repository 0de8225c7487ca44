/*
 * Data-driven tests define how GitSyncStatus renders its badge and optional summary text, and how
 * its equality and hashing treat the upstream name, kind and counts. They also define which remote
 * branches and worktrees GitReferenceVisibility filters out. Each _data slot builds rows of inputs
 * and expected outputs, and QtTest feeds them to the slot of the same name through QFETCH and
 * QTEST. The tests share no state, and every row builds its statuses through the named factory
 * functions or the default constructor.
 */
#include "common/TestHome.h"
#include "models/GitReferenceVisibility.h"
#include "models/GitSyncStatus.h"

#include <QSet>
#include <QtTest>

class TestGitSyncStatus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void labels_data();
    void labels();
    void equality_data();
    void equality();
    void visibleRemoteBranches_data();
    void visibleRemoteBranches();
    void visibleWorktreesKeepLinkedNonBareOnly();
};

void TestGitSyncStatus::labels_data()
{
    QTest::addColumn<GitSyncStatus>("status");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QString>("summary"); // null: no summary label

    const QString origin = QStringLiteral("origin/main");
    // The up to date, no upstream and unknown rows expect a null summary, so summaryLabel must
    // return an empty optional for them. Upstream gone still gets a summary.
    QTest::newRow("up to date") << GitSyncStatus::upToDate(origin) << "Up to date" << QString();
    QTest::newRow("ahead 1, no plural") << GitSyncStatus::ahead(origin, 1) << "Ahead 1"
                                        << "ahead 1";
    QTest::newRow("behind 40") << GitSyncStatus::behind(origin, 40) << "Behind 40"
                               << "behind 40";
    // Diverged puts the ahead count before the behind count, marked with up and down arrows. The
    // badge leaves out the parentheses that the summary uses.
    QTest::newRow("diverged") << GitSyncStatus::diverged(origin, 3, 12)
                              << QStringLiteral("Diverged 3\u2191 12\u2193")
                              << QStringLiteral("diverged (3\u2191 12\u2193)");
    QTest::newRow("no upstream") << GitSyncStatus::noUpstream() << "No upstream" << QString();
    QTest::newRow("upstream gone") << GitSyncStatus::upstreamGone(origin) << "Upstream gone"
                                   << "upstream gone";
    QTest::newRow("unknown") << GitSyncStatus::unknown() << "Unknown" << QString();
    // A default-constructed status must render exactly like unknown().
    QTest::newRow("default is unknown") << GitSyncStatus() << "Unknown" << QString();
}

void TestGitSyncStatus::labels()
{
    QFETCH(GitSyncStatus, status);
    QFETCH(QString, summary);
    QTEST(status.badgeValue(), "badge");
    // Checking has_value first keeps the dereference below from touching an empty optional.
    QCOMPARE(status.summaryLabel().has_value(), !summary.isNull());
    if (!summary.isNull())
        QCOMPARE(*status.summaryLabel(), summary);
}

void TestGitSyncStatus::equality_data()
{
    QTest::addColumn<GitSyncStatus>("a");
    QTest::addColumn<GitSyncStatus>("b");
    QTest::addColumn<bool>("equal");

    const QString origin = QStringLiteral("origin/main");
    const QString upstream = QStringLiteral("upstream/main");
    QTest::newRow("same up to date") << GitSyncStatus::upToDate(origin) << GitSyncStatus::upToDate(origin)
                                     << true;
    QTest::newRow("other upstream") << GitSyncStatus::upToDate(origin) << GitSyncStatus::upToDate(upstream)
                                    << false;
    // Neither noUpstream nor unknown carries an upstream name, yet they still differ, so the kind
    // itself takes part in equality.
    QTest::newRow("no upstream vs unknown")
        << GitSyncStatus::noUpstream() << GitSyncStatus::unknown() << false;
    QTest::newRow("ahead vs behind same count")
        << GitSyncStatus::ahead(origin, 2) << GitSyncStatus::behind(origin, 2) << false;
    QTest::newRow("ahead counts differ")
        << GitSyncStatus::ahead(origin, 2) << GitSyncStatus::ahead(origin, 3) << false;
    // Swapping the ahead and behind counts must break equality, so the two counts are compared by
    // position.
    QTest::newRow("diverged swapped")
        << GitSyncStatus::diverged(origin, 1, 2) << GitSyncStatus::diverged(origin, 2, 1) << false;
    QTest::newRow("diverged same") << GitSyncStatus::diverged(origin, 1, 2)
                                   << GitSyncStatus::diverged(origin, 1, 2) << true;
}

void TestGitSyncStatus::equality()
{
    QFETCH(GitSyncStatus, a);
    QFETCH(GitSyncStatus, b);
    QFETCH(bool, equal);
    QCOMPARE(a == b, equal);
    // A QSet checks that hashing agrees with operator==: two equal values must collapse into one
    // entry.
    QCOMPARE(QSet<GitSyncStatus>({ a, b }).size(), equal ? 1 : 2);
}

void TestGitSyncStatus::visibleRemoteBranches_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("visible");

    // A name whose last path component is exactly main, master or HEAD is dropped, and so is a
    // bare remote name with no slash. A longer component such as mainline is kept.
    QTest::newRow("default branches and bare remote dropped")
        << QStringList { "origin/main", "origin/feature", "origin/master",
                         "origin/HEAD", "origin",         "upstream/mainline" }
        << QStringList { "origin/feature", "upstream/mainline" };
    // Matching is on the whole last component and is case-sensitive. main-menu, xmain and Main
    // survive, while feature/main is dropped because its last component is main.
    QTest::newRow("only a whole last component counts")
        << QStringList { "origin/feature/main-menu", "origin/feature/main", "origin/xmain", "origin/Main" }
        << QStringList { "origin/feature/main-menu", "origin/xmain", "origin/Main" };
    QTest::newRow("order kept") << QStringList { "b/z", "a/y", "c/x" } << QStringList { "b/z", "a/y", "c/x" };
    QTest::newRow("empty") << QStringList {} << QStringList {};
}

void TestGitSyncStatus::visibleRemoteBranches()
{
    QFETCH(QStringList, names);
    QTEST(GitReferenceVisibility::visibleRemoteBranches(names), "visible");
}

void TestGitSyncStatus::visibleWorktreesKeepLinkedNonBareOnly()
{
    const FileChange change(QStringLiteral("M"), QStringLiteral("a"));
    const GitWorktree main(QStringLiteral("/r"), QStringLiteral("main"), QStringLiteral("h1"), false, false,
                           true, { change });
    const GitWorktree linkedB(QStringLiteral("/r-b"), QStringLiteral("b"), QStringLiteral("h2"), false, false,
                              false);
    const GitWorktree bare(QStringLiteral("/r.git"), std::nullopt, std::nullopt, true, false, false);
    const GitWorktree bareMain(QStringLiteral("/s.git"), std::nullopt, std::nullopt, true, false, true);
    const GitWorktree linkedA(QStringLiteral("/r-a"), std::nullopt, QStringLiteral("h3"), false, true, false,
                              { change });

    // By these rows, any worktree whose fourth or sixth constructor argument is true is dropped:
    // main, bare and bareMain. A true fifth argument or a pending change does not exclude linkedA.
    const QList<GitWorktree> visible
        = GitReferenceVisibility::visibleWorktrees({ main, linkedB, bare, bareMain, linkedA });
    // linkedB stays ahead of linkedA because the output keeps input order rather than sorting by
    // path.
    QCOMPARE(visible, (QList<GitWorktree> { linkedB, linkedA }));
}

QUORVANE_TEST_GUILESS_MAIN(TestGitSyncStatus)
#include "tst_gitsyncstatus.moc"
