/*
 * Checks the MainViewModes enums and free functions: the order and text of each mode list, the
 * starting modes, the icon names per sort order, the view toggle, which sort orders each domain
 * offers, and how a stored sort choice turns into the one in effect. Data-driven slots fill rows
 * in their _data companions, and QFETCH then reads one row per run. effectiveSortMode is checked
 * against a table and also against availableSortModes, so the two functions must agree for every
 * domain and stored mode.
 */
#include "common/TestHome.h"
#include "views/main/MainViewModes.h"

#include <QtTest>

using namespace MainViewModes;

// Lets QTest::addColumn and QFETCH carry these enums in data rows. FilterMode and ViewMode are
// never used as columns, so they are not declared.
Q_DECLARE_METATYPE(MainViewModes::DomainMode)
Q_DECLARE_METATYPE(MainViewModes::SortMode)

class TestMainViewModes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void casesLabelsAndOrder();
    void initialValues();
    void sortSymbols();
    void viewSwitch();
    void availableSortModes_data();
    void availableSortModes();
    void effectiveSortMode_data();
    void effectiveSortMode();
    void effectiveSortModeNeverForgetsTheStoredChoice();
};

// Each label must equal its raw value, and the collected lists pin the order of every all*Modes
// list, so reordering an enum list or renaming a mode fails here.
void TestMainViewModes::casesLabelsAndOrder()
{
    QStringList domains;
    for (DomainMode mode : allDomainModes()) {
        domains.append(rawValue(mode));
        QCOMPARE(label(mode), rawValue(mode));
    }
    QCOMPARE(domains, QStringList({ "Git", "Issues", "Deps", "Combined" }));

    QStringList filters;
    for (FilterMode mode : allFilterModes()) {
        filters.append(rawValue(mode));
        QCOMPARE(label(mode), rawValue(mode));
    }
    QCOMPARE(filters, QStringList({ "All", "Needs" }));

    QStringList sorts;
    for (SortMode mode : allSortModes()) {
        sorts.append(rawValue(mode));
        QCOMPARE(label(mode), rawValue(mode));
    }
    QCOMPARE(sorts,
             QStringList({ "Name", "Clean First", "Dirty First", "Issue Priority", "Most Issues",
                           "Recently Updated" }));

    // ViewMode has no all-list to walk, and its raw values are lowercase, unlike the capitalised
    // labels above.
    QCOMPARE(rawValue(ViewMode::List), QStringLiteral("list"));
    QCOMPARE(rawValue(ViewMode::Columns), QStringLiteral("columns"));
}

void TestMainViewModes::initialValues()
{
    QCOMPARE(initialDomainMode, DomainMode::Git);
    QCOMPARE(initialFilterMode, FilterMode::Dirty);
    // The filter starts as "Needs", not "All".
    QCOMPARE(label(initialFilterMode), QStringLiteral("Needs"));
    QCOMPARE(initialSortMode, SortMode::DirtyFirst);
    QCOMPARE(initialViewMode, ViewMode::Columns);
}

void TestMainViewModes::sortSymbols()
{
    // Symbol names follow allSortModes order one for one, so reordering the sort modes means
    // reordering this list too.
    QStringList symbols;
    for (SortMode mode : allSortModes())
        symbols.append(symbolName(mode));
    QCOMPARE(symbols,
             QStringList({ "textformat.abc", "checkmark.circle", "exclamationmark.triangle",
                           "exclamationmark.bubble", "number.circle", "clock" }));
}

void TestMainViewModes::viewSwitch()
{
    // The toggle names where a click leads, not the current layout.
    QCOMPARE(viewSwitchTitle(ViewMode::List), QStringLiteral("Columns"));
    QCOMPARE(viewSwitchSymbolName(ViewMode::List), QStringLiteral("rectangle.split.3x1"));
    QCOMPARE(viewSwitchHelp(ViewMode::List), QStringLiteral("Switch to column view"));
    QCOMPARE(viewSwitchTitle(ViewMode::Columns), QStringLiteral("Masonry"));
    QCOMPARE(viewSwitchSymbolName(ViewMode::Columns), QStringLiteral("list.bullet"));
    QCOMPARE(viewSwitchHelp(ViewMode::Columns), QStringLiteral("Switch to list view"));
    // toggled flips between the two layouts, so applying it twice returns the starting mode.
    QCOMPARE(toggled(ViewMode::List), ViewMode::Columns);
    QCOMPARE(toggled(ViewMode::Columns), ViewMode::List);
}

// Git, dependencies and combined share the three repository orders. Issues offers its three issue
// orders first and keeps Name last. Labels are compared as lists, so order matters as well as
// membership.
void TestMainViewModes::availableSortModes_data()
{
    QTest::addColumn<DomainMode>("domain");
    QTest::addColumn<QStringList>("expected");
    const QStringList repoOrders { "Name", "Clean First", "Dirty First" };
    QTest::newRow("git") << DomainMode::Git << repoOrders;
    QTest::newRow("issues") << DomainMode::Issues
                            << QStringList { "Issue Priority", "Most Issues", "Recently Updated", "Name" };
    QTest::newRow("dependencies") << DomainMode::Dependencies << repoOrders;
    QTest::newRow("combined") << DomainMode::Combined << repoOrders;
}

void TestMainViewModes::availableSortModes()
{
    QFETCH(DomainMode, domain);
    QFETCH(QStringList, expected);
    QStringList labels;
    for (SortMode mode : MainViewModes::availableSortModes(domain))
        labels.append(label(mode));
    QCOMPARE(labels, expected);
}

// The table expands to 6 stored modes times 4 domains, which is 24 rows named like "Clean First in
// Issues". Name stays Name everywhere. In issues, a repository order gives IssuePriority.
// Elsewhere, an issue order gives DirtyFirst.
void TestMainViewModes::effectiveSortMode_data()
{
    QTest::addColumn<DomainMode>("domain");
    QTest::addColumn<SortMode>("stored");
    QTest::addColumn<SortMode>("expected");

    // Each stored mode with its effect in the issues domain and in the three other domains.
    const struct
    {
        SortMode stored;
        SortMode inIssues;
        SortMode elsewhere;
    } table[] = {
        { SortMode::Name, SortMode::Name, SortMode::Name },
        { SortMode::CleanFirst, SortMode::IssuePriority, SortMode::CleanFirst },
        { SortMode::DirtyFirst, SortMode::IssuePriority, SortMode::DirtyFirst },
        { SortMode::IssuePriority, SortMode::IssuePriority, SortMode::DirtyFirst },
        { SortMode::MostIssues, SortMode::MostIssues, SortMode::DirtyFirst },
        { SortMode::RecentlyUpdated, SortMode::RecentlyUpdated, SortMode::DirtyFirst },
    };
    for (const auto &row : table) {
        for (DomainMode domain : allDomainModes()) {
            QTest::addRow("%s in %s", qPrintable(rawValue(row.stored)), qPrintable(rawValue(domain)))
                << domain << row.stored << (domain == DomainMode::Issues ? row.inIssues : row.elsewhere);
        }
    }
}

void TestMainViewModes::effectiveSortMode()
{
    QFETCH(DomainMode, domain);
    QFETCH(SortMode, stored);
    QFETCH(SortMode, expected);
    QCOMPARE(MainViewModes::effectiveSortMode(domain, stored), expected);
    // Whatever the table says, the effective mode must also be one the domain offers, which
    // catches a table row that disagrees with availableSortModes.
    QVERIFY(
        MainViewModes::availableSortModes(domain).contains(MainViewModes::effectiveSortMode(domain, stored)));
}

// effectiveSortMode only maps and never replaces the stored choice. CleanFirst gives IssuePriority
// in issues, yet the same stored CleanFirst comes back unchanged in git, so switching domains back
// restores the user's order.
void TestMainViewModes::effectiveSortModeNeverForgetsTheStoredChoice()
{
    // The worked examples: the initial mode, Name everywhere, a repository order across the
    // issues domain and an issue order across the combined domain.
    QCOMPARE(MainViewModes::effectiveSortMode(DomainMode::Issues, initialSortMode), SortMode::IssuePriority);
    QCOMPARE(MainViewModes::effectiveSortMode(DomainMode::Git, initialSortMode), SortMode::DirtyFirst);
    for (DomainMode domain : allDomainModes())
        QCOMPARE(MainViewModes::effectiveSortMode(domain, SortMode::Name), SortMode::Name);
    QCOMPARE(MainViewModes::effectiveSortMode(DomainMode::Issues, SortMode::CleanFirst),
             SortMode::IssuePriority);
    QCOMPARE(MainViewModes::effectiveSortMode(DomainMode::Git, SortMode::CleanFirst), SortMode::CleanFirst);
    QCOMPARE(MainViewModes::effectiveSortMode(DomainMode::Combined, SortMode::RecentlyUpdated),
             SortMode::DirtyFirst);
    QCOMPARE(MainViewModes::effectiveSortMode(DomainMode::Issues, SortMode::RecentlyUpdated),
             SortMode::RecentlyUpdated);
}

QUORVANE_TEST_GUILESS_MAIN(TestMainViewModes)

#include "tst_mainviewmodes.moc"
