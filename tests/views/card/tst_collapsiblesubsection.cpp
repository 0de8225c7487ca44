/*
 * Tests CollapsibleSubsection, a header whose content widget is built on demand, and two row
 * widgets used in the same card: RepositoryInlineStateRow and RepositoryRowMetadataGroup. The
 * expansion state lives outside the widget, in an ExpansionBinding that is either a getter and
 * setter pair or a constant. The content comes from a factory whose calls CountingFactory counts,
 * so the tests can show when content is built and rebuilt. Slots that check geometry, visibility
 * or animation show the widget and wait for it to be exposed; pure formatting checks skip that
 * step. Each data-driven slot pairs a _data table with the test that fetches from it.
 */
#include "common/TestHome.h"
#include "views/card/CollapsibleSubsection.h"
#include "views/card/InlineRow.h"
#include "views/common/ActivitySpinner.h"
#include "views/common/ElidedLabel.h"
#include "views/common/SymbolGlyph.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// A factory that counts its calls.
struct CountingFactory
{
    // Kept in a shared_ptr so the count outlives the struct. tapFadesContentOut passes the factory
    // of a temporary CountingFactory, and the closure's own copy keeps the counter alive.
    std::shared_ptr<int> calls = std::make_shared<int>(0);

    CollapsibleSubsection::ContentFactory factory() const
    {
        // Captures the shared pointer by value rather than this, so every closure made here
        // increments the same counter, even after the CountingFactory is gone.
        return [calls = calls] {
            ++*calls;
            // The text carries the running call number, so the second build gives "row 2". The
            // label is created with no parent.
            return new QLabel(QStringLiteral("row %1").arg(*calls));
        };
    }
};

} // namespace

class TestCollapsibleSubsection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countLabel_data();
    void countLabel();
    void collapsedShowsOnlyTheHeader();
    void headerClickTogglesThroughTheBinding();
    void constantBindingIgnoresClicks();
    void accessoryTakesItsOwnClicks();
    void reloadAndNewFactory();
    void tapFadesContentOut();
    void headerHover();

    void inlineRowIndicator_data();
    void inlineRowIndicator();
    void inlineRowLinesUpWithTheTextColumn();

    void metadataGroup_data();
    void metadataGroup();
    void metadataLabelsAreCutStatusIsNot();
};

// Rows pin the format: the digits, then a space and the suffix only when one is engaged. An
// engaged but empty suffix still adds the space ("2 "), while nullopt gives just the digits ("0").
void TestCollapsibleSubsection::countLabel_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<std::optional<QString>>("suffix");
    QTest::addColumn<QString>("label");
    QTest::newRow("zero, no suffix") << 0 << std::optional<QString>() << "0";
    QTest::newRow("suffix") << 3 << std::optional<QString>(QStringLiteral("open")) << "3 open";
    QTest::newRow("empty suffix keeps the blank") << 2 << std::optional<QString>(QString()) << "2 ";
    QTest::newRow("zero with suffix") << 0 << std::optional<QString>(QStringLiteral("more")) << "0 more";
}

void TestCollapsibleSubsection::countLabel()
{
    QFETCH(int, count);
    QFETCH(std::optional<QString>, suffix);
    QFETCH(QString, label);
    // The static formatter is checked first. The instance must then agree both after construction
    // and after setCount, so both paths produce one format.
    QCOMPARE(CollapsibleSubsection::countLabel(count, suffix), label);
    CollapsibleSubsection subsection(QStringLiteral("Tags"), QStringLiteral("tag"), count, suffix,
                                     ExpansionBinding::variable(false), nullptr, {});
    QCOMPARE(subsection.countLabel(), label);
    // Bumps the count with the same suffix, so the "suffix" row goes from 3 "open" to "4 open".
    subsection.setCount(count + 1, suffix);
    QCOMPARE(subsection.countLabel(), CollapsibleSubsection::countLabel(count + 1, suffix));
}

// The binding starts false, so nothing ever asks the factory for content. content() stays null and
// the call count stays 0, which shows that content is built lazily.
void TestCollapsibleSubsection::collapsedShowsOnlyTheHeader()
{
    CountingFactory content;
    CollapsibleSubsection subsection(QStringLiteral("Remote"), QStringLiteral("network"), 4, std::nullopt,
                                     ExpansionBinding::variable(false), nullptr, content.factory());
    subsection.show();
    QVERIFY(QTest::qWaitForWindowExposed(&subsection));
    QVERIFY(!subsection.isExpanded());
    QVERIFY(!subsection.isContentShown());
    QCOMPARE(subsection.content(), nullptr);
    // chevron.right marks the collapsed state and chevron.down the expanded one throughout these
    // tests.
    QCOMPARE(subsection.chevronSymbol(), QStringLiteral("chevron.right"));
    QCOMPARE(*content.calls, 0);
}

void TestCollapsibleSubsection::headerClickTogglesThroughTheBinding()
{
    // The setter records every value written, so the test can see that a header click writes the
    // negated value through the binding instead of flipping state inside the widget.
    bool stored = false;
    QList<bool> writes;
    const ExpansionBinding binding { [&stored] { return stored; },
                                     [&stored, &writes](bool value) {
                                         writes.append(value);
                                         stored = value;
                                     } };
    CountingFactory content;
    CollapsibleSubsection subsection(QStringLiteral("Stashes"), QStringLiteral("tray.full"), 1, std::nullopt,
                                     binding, nullptr, content.factory());
    // With no animation, showing and hiding complete inside mouseClick, so the assertions below
    // need no waiting.
    subsection.setRevealAnimation(RevealAnimation::none());
    subsection.show();
    QVERIFY(QTest::qWaitForWindowExposed(&subsection));
    // Created after show, so only the two clicks below are counted as changes.
    QSignalSpy shown(&subsection, &CollapsibleSubsection::contentShownChanged);

    QTest::mouseClick(subsection.header(), Qt::LeftButton);
    QCOMPARE(writes, QList<bool> { true });
    QVERIFY(subsection.isContentShown());
    QCOMPARE(subsection.chevronSymbol(), QStringLiteral("chevron.down"));
    QCOMPARE(*content.calls, 1);
    // The content is built on the first expansion, once, and is visible right after the click.
    QVERIFY(subsection.content()->isVisible());
    // The content follows the header 4 pixels below it.
    QCOMPARE(subsection.content()->y(), subsection.header()->geometry().bottom() + 1 + 4);

    // A second click writes false. The list of writes now holds both values in click order.
    QTest::mouseClick(subsection.header(), Qt::LeftButton);
    QCOMPARE(writes, (QList<bool> { true, false }));
    QVERIFY(!subsection.isContentShown());
    QCOMPARE(subsection.chevronSymbol(), QStringLiteral("chevron.right"));
    // Collapsing does not call the factory again, so the count stays at 1.
    QCOMPARE(*content.calls, 1);
    // One change per click: expand, then collapse.
    QCOMPARE(shown.count(), 2);
}

// A constant(true) binding expands the subsection from the start. A click must neither rebuild nor
// replace the content, so the pointer is the same before and after and the factory has run once.
void TestCollapsibleSubsection::constantBindingIgnoresClicks()
{
    CountingFactory content;
    CollapsibleSubsection subsection(QStringLiteral("Issues"), QStringLiteral("exclamationmark.circle"), 2,
                                     std::nullopt, ExpansionBinding::constant(true), nullptr,
                                     content.factory());
    subsection.setRevealAnimation(RevealAnimation::none());
    subsection.show();
    QVERIFY(QTest::qWaitForWindowExposed(&subsection));
    QWidget *built = subsection.content();
    QVERIFY(built);
    QTest::mouseClick(subsection.header(), Qt::LeftButton);
    QCOMPARE(subsection.content(), built);
    QCOMPARE(subsection.chevronSymbol(), QStringLiteral("chevron.down"));
    QCOMPARE(*content.calls, 1);
}

// The accessory button is reparented into the header. Its click must reach its own handler and
// must not reach the header, so the subsection stays collapsed.
void TestCollapsibleSubsection::accessoryTakesItsOwnClicks()
{
    auto *reload = new QPushButton(QStringLiteral("Reload"));
    int reloads = 0;
    // Uses this as the context object, so the connection ends when either the button or the test
    // object is destroyed.
    connect(reload, &QPushButton::clicked, this, [&reloads] { ++reloads; });
    CollapsibleSubsection subsection(QStringLiteral("Pull Requests"), QStringLiteral("arrow.triangle.pull"),
                                     0, std::nullopt, ExpansionBinding::variable(false), reload, {});
    subsection.show();
    QVERIFY(QTest::qWaitForWindowExposed(&subsection));
    QCOMPARE(reload->parentWidget(), subsection.header());
    QTest::mouseClick(reload, Qt::LeftButton);
    QCOMPARE(reloads, 1);
    QVERIFY(!subsection.isContentShown());
}

// The binding's getter reads stored, which the test changes directly, bypassing the setter.
void TestCollapsibleSubsection::reloadAndNewFactory()
{
    bool stored = false;
    const ExpansionBinding binding { [&stored] { return stored; },
                                     [&stored](bool value) {
                                         stored = value;
                                     } };
    CountingFactory content;
    CollapsibleSubsection subsection(QStringLiteral("Tags"), QStringLiteral("tag"), 1, std::nullopt, binding,
                                     nullptr, content.factory());
    // Changing the value behind the widget's back has no effect on its own; isContentShown stays
    // false until reloadFromBinding pulls the new value in.
    stored = true;
    QVERIFY(!subsection.isContentShown());
    subsection.reloadFromBinding();
    QVERIFY(subsection.isContentShown());
    QCOMPARE(*content.calls, 1);

    // A QPointer goes null when its widget is deleted, which lets the test detect that the first
    // content was destroyed.
    const QPointer<QWidget> first = subsection.content();
    CountingFactory replacement;
    // Swapping the factory while the content is shown deletes the old content and builds new
    // content from the replacement at once; the replacement has been called once.
    subsection.setContentFactory(replacement.factory());
    QVERIFY(first.isNull());
    QVERIFY(subsection.isContentShown());
    QCOMPARE(*replacement.calls, 1);
}

// With a 20 ms ease-in-out reveal, toggle changes the state and the chevron at once, but the old
// content is deleted only later. QTRY_VERIFY polls until the QPointer goes null.
void TestCollapsibleSubsection::tapFadesContentOut()
{
    CollapsibleSubsection subsection(QStringLiteral("Tags"), QStringLiteral("tag"), 1, std::nullopt,
                                     ExpansionBinding::variable(true), nullptr, CountingFactory().factory());
    subsection.setRevealAnimation(RevealAnimation::easeInOut(20));
    subsection.show();
    QVERIFY(QTest::qWaitForWindowExposed(&subsection));
    const QPointer<QWidget> content = subsection.content();
    subsection.toggle();
    QVERIFY(!subsection.isContentShown());
    QCOMPARE(subsection.chevronSymbol(), QStringLiteral("chevron.right"));
    QTRY_VERIFY(content.isNull());

    // Expanding again builds fresh content immediately, because the old widget has already been
    // deleted.
    subsection.toggle();
    QVERIFY(subsection.content());
    // Polls until the new content has no graphics effect left on it, so the reveal leaves the
    // widget with no effect attached.
    QTRY_COMPARE(subsection.content()->graphicsEffect(), nullptr);
}

// No window is shown here. Enter and Leave events are sent straight to the header instead of
// moving a real cursor, and the hover flag follows each event.
void TestCollapsibleSubsection::headerHover()
{
    CollapsibleSubsection subsection(QStringLiteral("Tags"), QStringLiteral("tag"), 1, std::nullopt,
                                     ExpansionBinding::variable(false), nullptr, {});
    QVERIFY(!subsection.isHeaderHovered());
    // The local, scene and global positions are all (2, 2); only the event type matters here.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(subsection.header(), &enter);
    QVERIFY(subsection.isHeaderHovered());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(subsection.header(), &leave);
    QVERIFY(!subsection.isHeaderHovered());
}

// Loading takes priority over an image. A row gets a spinner whenever isLoading is true, otherwise
// an icon only when a system image is given, and otherwise no indicator.
void TestCollapsibleSubsection::inlineRowIndicator_data()
{
    QTest::addColumn<std::optional<QString>>("systemImage");
    QTest::addColumn<bool>("isLoading");
    QTest::addColumn<QString>("indicator");

    QTest::newRow("loading ignores the image")
        << std::optional<QString>(QStringLiteral("tray")) << true << "spinner";
    QTest::newRow("loading") << std::optional<QString>() << true << "spinner";
    QTest::newRow("icon") << std::optional<QString>(QStringLiteral("tray")) << false << "icon";
    QTest::newRow("nothing") << std::optional<QString>() << false << "none";
}

void TestCollapsibleSubsection::inlineRowIndicator()
{
    QFETCH(std::optional<QString>, systemImage);
    QFETCH(bool, isLoading);
    QFETCH(QString, indicator);
    RepositoryInlineStateRow row(QStringLiteral("Loading issues…"), RepositorySectionLayout::list(),
                                 systemImage, isLoading);
    QCOMPARE(row.text(), QStringLiteral("Loading issues…"));
    QCOMPARE(row.spinner() != nullptr, indicator == QLatin1String("spinner"));
    QCOMPARE(row.icon() != nullptr, indicator == QLatin1String("icon"));
    // indicator() is null only in the "none" case, so it returns whichever of the spinner or icon
    // was created.
    QCOMPARE(row.indicator() == nullptr, indicator == QLatin1String("none"));
    if (row.icon())
        QCOMPARE(row.icon()->symbolName(), *systemImage);
    row.adjustSize();
    // After adjustSize every indicator case ends up 22 pixels high, so loading, icon and plain
    // rows stack evenly.
    QCOMPARE(row.height(), 22);
}

void TestCollapsibleSubsection::inlineRowLinesUpWithTheTextColumn()
{
    // Both rows share one list layout, so their text columns can be compared directly.
    const RepositorySectionLayout layout = RepositorySectionLayout::list();
    RepositoryInlineStateRow plain(QStringLiteral("No stashes"), layout);
    RepositoryInlineStateRow withIcon(QStringLiteral("3 more"), layout, QStringLiteral("ellipsis"));
    for (RepositoryInlineStateRow *row : { &plain, &withIcon }) {
        // Given a 400 by 22 size, the height the row takes after adjustSize, so the layout sets
        // the child positions before they are read.
        row->resize(400, 22);
        row->show();
        QVERIFY(QTest::qWaitForWindowExposed(row));
    }
    // Leading inset, chevron slot, spacing 6.
    const int textStart = int(layout.rowLeadingInset + layout.rowChevronSlotWidth + 6);
    // For example, an inset of 10 and a chevron slot of 14 would put the plain row's text at 30.
    QCOMPARE(plain.textLabel()->x(), textStart);
    // Then the indicator slot (icon slot + 10) and spacing 6.
    QCOMPARE(withIcon.icon()->x(), textStart);
    // The indicator slot is the icon slot width plus 10, so an icon slot of 16 gives a 26 pixel
    // wide icon.
    QCOMPARE(withIcon.icon()->width(), int(layout.rowPrimaryIconSlotWidth + 10));
    // The text follows the indicator after the same spacing of 6. With the numbers above, it
    // starts at 30 + 26 + 6 = 62.
    QCOMPARE(withIcon.textLabel()->x(), textStart + int(layout.rowPrimaryIconSlotWidth + 10) + 6);
}

// A status label exists whenever the status is engaged, even when it is empty. The labels are
// joined with ", ", and their label widget exists only when that join is non-empty: one empty
// label gives nothing, while two give ", ".
void TestCollapsibleSubsection::metadataGroup_data()
{
    QTest::addColumn<std::optional<QString>>("status");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<bool>("showsStatus");
    QTest::addColumn<QString>("labelsText");

    QTest::newRow("nothing") << std::optional<QString>() << QStringList() << false << QString();
    QTest::newRow("empty status is shown")
        << std::optional<QString>(QString()) << QStringList() << true << QString();
    QTest::newRow("status and labels") << std::optional<QString>(QStringLiteral("draft"))
                                       << QStringList { "bug", "ui" } << true << "bug, ui";
    QTest::newRow("one empty label: none")
        << std::optional<QString>() << QStringList { QString() } << false << QString();
    QTest::newRow("two empty labels: the separator")
        << std::optional<QString>() << QStringList { QString(), QString() } << false << ", ";
}

void TestCollapsibleSubsection::metadataGroup()
{
    QFETCH(std::optional<QString>, status);
    QFETCH(QStringList, labels);
    QFETCH(bool, showsStatus);
    QFETCH(QString, labelsText);
    // The columns layout supplies metadataColumnWidth, which the group uses as both its width and
    // its minimum width.
    const RepositorySectionLayout layout = RepositorySectionLayout::columns();
    RepositoryRowMetadataGroup group(status, Qt::green, labels, layout);
    QCOMPARE(group.width(), int(layout.metadataColumnWidth));
    QCOMPARE(group.minimumWidth(), int(layout.metadataColumnWidth));
    QCOMPARE(group.statusLabel() != nullptr, showsStatus);
    if (showsStatus)
        QCOMPARE(group.statusLabel()->text(), *status);
    // No labels label is created when the joined text is empty, and an empty expected text stands
    // for that case.
    QCOMPARE(group.labelsLabel() != nullptr, !labelsText.isEmpty());
    if (group.labelsLabel())
        QCOMPARE(group.labelsLabel()->text(), labelsText);
}

// Four long labels cannot fit in the column, so the labels text is cut with a trailing U+2026
// ellipsis. The status keeps its full text and at least its preferred width.
void TestCollapsibleSubsection::metadataLabelsAreCutStatusIsNot()
{
    const RepositorySectionLayout layout = RepositorySectionLayout::columns();
    const QStringList labels { QStringLiteral("enhancement"), QStringLiteral("needs discussion"),
                               QStringLiteral("good first issue"), QStringLiteral("help wanted") };
    RepositoryRowMetadataGroup group(QStringLiteral("changes requested"), Qt::red, labels, layout);
    group.show();
    QVERIFY(QTest::qWaitForWindowExposed(&group));
    QCOMPARE(group.statusLabel()->displayedText(), QStringLiteral("changes requested"));
    // The status is never squeezed below its size hint; the labels take all the shrinking.
    QVERIFY(group.statusLabel()->width() >= group.statusLabel()->sizeHint().width());
    const QString shown = group.labelsLabel()->displayedText();
    QVERIFY(shown.endsWith(QChar(0x2026)));
    // QRect::right() is inclusive, so a right edge of width() - 1 is the last pixel inside the
    // group.
    QVERIFY(group.labelsLabel()->geometry().right() < group.width());
    // Flush with the trailing edge.
    QCOMPARE(group.labelsLabel()->geometry().right(), group.width() - 1);
}

QUORVANE_TEST_MAIN(TestCollapsibleSubsection)
#include "tst_collapsiblesubsection.moc"
