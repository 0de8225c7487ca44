/*
 * Builds a real MainViewToolbar inside the header bar from makeHeaderBar and checks how it lays
 * out and how it behaves with the keyboard and mouse. The layout checks cover unelided pill
 * titles, every control whole inside the viewport with one or two rows and no horizontal
 * scrolling, a scroll bar only when too narrow, and a re-layout after a title change. The input
 * checks cover tab order and focus rings, key activation, and where focus goes after a click. Each
 * test creates the toolbar with new and keeps only the returned QScrollArea in a unique_ptr. Tests
 * wait for exposure or activation before measuring or checking focus, because geometry and focus
 * settle only once the window is shown.
 */
#include "common/KeyboardPress.h"
#include "common/TestHome.h"
#include "views/main/MainViewToolbar.h"
#include "views/main/ToolbarControls.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// Returns the nine controls in tab order. The search field is the composite widget here, not its
// line edit, so containment and overlap are measured on its full size.
QList<QWidget *> everyControl(MainViewToolbar *toolbar)
{
    return { toolbar->viewSwitchButton(), toolbar->equalizeButton(), toolbar->sortButton(),
             toolbar->scanButton(),       toolbar->awakeButton(),    toolbar->settingsButton(),
             toolbar->filterControl(),    toolbar->domainControl(),  toolbar->searchField() };
}

// Whether `control` shows whole: inside each of its parents up to `top`, and visible.
bool showsWhole(QWidget *control, QWidget *top)
{
    // Walks from the control up to top, adding each widget's pos so the rect is in the parent's
    // coordinates, then requires the parent's rect to contain it. For example, a 30x20 control at
    // (10,5) in a 120-wide parent at (100,0) passes as (10,5,30,20), then is checked as
    // (110,5,30,20) one level up. Reaching a widget with no parent before top fails. If control is
    // top, the loop never runs and only visibility counts.
    if (!control->isVisible())
        return false;
    QRect rect = control->rect();
    for (QWidget *widget = control; widget != top; widget = widget->parentWidget()) {
        rect.translate(widget->pos());
        if (!widget->parentWidget() || !widget->parentWidget()->rect().contains(rect))
            return false;
    }
    return true;
}

std::unique_ptr<QScrollArea> shownActiveBar(MainViewToolbar *toolbar, int width)
{
    // Same setup as the layout tests plus activateWindow, which the focus and key tests need.
    // Callers still wait with qWaitForWindowActive before sending keys.
    std::unique_ptr<QScrollArea> bar(MainViewToolbar::makeHeaderBar(toolbar));
    bar->resize(width, 46);
    bar->show();
    bar->activateWindow();
    return bar;
}

} // namespace

class TestMainViewToolbar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The pills are sized for their titles; none may end up elided in a bar wide enough.
    void pillsShowTheirWholeTitles()
    {
        auto *toolbar = new MainViewToolbar;
        std::unique_ptr<QScrollArea> bar(MainViewToolbar::makeHeaderBar(toolbar));
        bar->resize(1600, 46);
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        const QList<ToolbarPillButton *> pills = toolbar->findChildren<ToolbarPillButton *>();
        // Requiring at least five pills stops the loop from passing vacuously if findChildren
        // finds none.
        QVERIFY(pills.size() >= 5);
        for (ToolbarPillButton *pill : pills)
            QCOMPARE(pill->displayedTitle(), pill->text());
    }

    // The main window opens defaultWindowWidth wide: every control of its header shows whole there.
    void everyControlShowsAtTheDefaultWindowWidth()
    {
        auto *toolbar = new MainViewToolbar;
        std::unique_ptr<QScrollArea> bar(MainViewToolbar::makeHeaderBar(toolbar));
        bar->resize(MainViewToolbar::defaultWindowWidth, 46);
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        auto *search = toolbar->findChild<QWidget *>(QStringLiteral("search"));
        QVERIFY(search);
        // Mapping into the viewport gives the visible position, so a toolbar wider than the
        // viewport or scrolled puts the search field outside the viewport rect.
        const QRect shown = QRect(search->mapTo(bar->viewport(), QPoint(0, 0)), search->size());
        QVERIFY2(bar->viewport()->rect().contains(shown),
                 qPrintable(QStringLiteral("search at %1..%2 in a %3 wide bar")
                                .arg(shown.left())
                                .arg(shown.right())
                                .arg(bar->viewport()->width())));
    }

    // Laptop widths (the popover's narrowest is 760): every control lies whole inside the bar,
    // nothing to scroll to; one row where it fits, two below.
    void everyControlIsInReachOnSmallScreens_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("rows");
        // Every laptop width up to 1366 expects two rows. Only defaultWindowWidth expects one.
        QTest::newRow("popover at its narrowest") << 760 << 2;
        QTest::newRow("800") << 800 << 2;
        QTest::newRow("1024") << 1024 << 2;
        QTest::newRow("1280") << 1280 << 2;
        QTest::newRow("1366") << 1366 << 2;
        QTest::newRow("default window") << int(MainViewToolbar::defaultWindowWidth) << 1;
    }

    void everyControlIsInReachOnSmallScreens()
    {
        QFETCH(int, width);
        QFETCH(int, rows);
        auto *toolbar = new MainViewToolbar;
        std::unique_ptr<QScrollArea> bar(MainViewToolbar::makeHeaderBar(toolbar));
        bar->resize(width, 46);
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        QCOMPARE(toolbar->rowCount(), rows);
        // A maximum of 0 means there is nothing to scroll. The bar being hidden means it takes no
        // height from the viewport.
        QCOMPARE(bar->horizontalScrollBar()->maximum(), 0);
        QVERIFY(!bar->horizontalScrollBar()->isVisible());
        // The bar must have grown past its set 46 to hold the toolbar with at least 16 pixels to
        // spare.
        QVERIFY(bar->height() >= toolbar->height() + 16);
        const QRect viewport = bar->viewport()->rect();
        // The viewport check catches controls pushed past the bar's edge. showsWhole also catches
        // a hidden control or one clipped by an intermediate parent.
        for (QWidget *control : everyControl(toolbar)) {
            const QRect shown(control->mapTo(bar->viewport(), QPoint(0, 0)), control->size());
            QVERIFY2(viewport.contains(shown),
                     qPrintable(QStringLiteral("%1 at %2..%3 x %4..%5 in a %6 x %7 bar")
                                    .arg(control->objectName())
                                    .arg(shown.left())
                                    .arg(shown.right())
                                    .arg(shown.top())
                                    .arg(shown.bottom())
                                    .arg(viewport.width())
                                    .arg(viewport.height())));
            QVERIFY2(showsWhole(control, bar->viewport()),
                     qPrintable(control->objectName()
                                + QStringLiteral(" %1,%2 %3x%4 in %5x%6")
                                      .arg(control->x())
                                      .arg(control->y())
                                      .arg(control->width())
                                      .arg(control->height())
                                      .arg(control->parentWidget()->width())
                                      .arg(control->parentWidget()->height())));
        }
        // No control overlaps another.
        const QList<QWidget *> controls = everyControl(toolbar);
        // Each pair is checked once in toolbar coordinates: 9 controls give 36 pairs.
        for (int i = 0; i < controls.size(); ++i) {
            for (int j = i + 1; j < controls.size(); ++j) {
                const QRect a(controls[i]->mapTo(toolbar, QPoint(0, 0)), controls[i]->size());
                const QRect b(controls[j]->mapTo(toolbar, QPoint(0, 0)), controls[j]->size());
                QVERIFY2(!a.intersects(b),
                         qPrintable(controls[i]->objectName() + u' ' + controls[j]->objectName()));
            }
        }
        // With two rows the search field may shrink, but never below minimumSearchFieldWidth. With
        // one row it must have its full searchFieldWidth.
        const int searchWidth = toolbar->searchField()->width();
        QVERIFY(searchWidth >= MainViewToolbar::minimumSearchFieldWidth);
        QVERIFY(searchWidth <= MainViewToolbar::searchFieldWidth);
        if (rows == 1)
            QCOMPARE(searchWidth, MainViewToolbar::searchFieldWidth);
    }

    // Narrower than even two rows: the row scrolls, and a scroll bar says so.
    void aTooNarrowBarShowsItsScrollBar()
    {
        auto *toolbar = new MainViewToolbar;
        std::unique_ptr<QScrollArea> bar(MainViewToolbar::makeHeaderBar(toolbar));
        // 500 is narrower than the narrowest two-row case of 760, so even two rows cannot hold
        // every control.
        bar->resize(500, 46);
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        QVERIFY(bar->horizontalScrollBar()->isVisible());
        QVERIFY(bar->horizontalScrollBar()->maximum() > 0);
        // Measured on the viewport, since the visible scroll bar takes height from the bar itself.
        QVERIFY(bar->viewport()->height() >= toolbar->height() + 16);

        // Wide again: one row, no scroll bar, the bar back to 46.
        bar->resize(MainViewToolbar::defaultWindowWidth, 46);
        // Re-layout after a resize arrives through events, so QTRY waits for it. The bar must also
        // shrink back to exactly 46 once one row fits again.
        QTRY_COMPARE(toolbar->rowCount(), 1);
        QVERIFY(!bar->horizontalScrollBar()->isVisible());
        QCOMPARE(bar->height(), 46);
    }

    // A title that changes width (the view switch's) re-arranges the row.
    void aNewTitleRearrangesTheRow()
    {
        auto *toolbar = new MainViewToolbar;
        std::unique_ptr<QScrollArea> bar(MainViewToolbar::makeHeaderBar(toolbar));
        bar->resize(MainViewToolbar::defaultWindowWidth, 46);
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        QCOMPARE(toolbar->rowCount(), 1);
        // Only the title changes, with no resize, so the toolbar must react to the pill's new
        // width on its own. The second QTRY waits until the pill shows the long title unelided,
        // and the search field must still be in view.
        toolbar->viewSwitchButton()->setTitle(QStringLiteral("A much longer title than the toolbar expects"));
        QTRY_COMPARE(toolbar->rowCount(), 2);
        QTRY_COMPARE(toolbar->viewSwitchButton()->displayedTitle(), toolbar->viewSwitchButton()->title());
        const QRect shown(toolbar->searchField()->mapTo(bar->viewport(), QPoint(0, 0)),
                          toolbar->searchField()->size());
        QVERIFY(bar->viewport()->rect().contains(shown));
    }

    // Tab visits every control left to right, row by row, each shown and marked while it has the
    // focus, then comes back to the first; the bar around them is no stop of its own.
    void tabVisitsEveryControlAsItReads_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("search");
        QTest::newRow("one row") << 1600 << QString();
        QTest::newRow("two rows") << 760 << QString();
        // Non-empty search text makes the clear button an extra tab stop after the line edit.
        QTest::newRow("with a search to clear") << 1600 << QStringLiteral("abc");
    }

    void tabVisitsEveryControlAsItReads()
    {
        QFETCH(int, width);
        QFETCH(QString, search);
        auto *toolbar = new MainViewToolbar;
        std::unique_ptr<QScrollArea> bar = shownActiveBar(toolbar, width);
        QVERIFY(QTest::qWaitForWindowActive(bar.get()));
        toolbar->setSearchText(search);
        QList<QWidget *> expected {
            toolbar->viewSwitchButton(), toolbar->equalizeButton(), toolbar->sortButton(),
            toolbar->scanButton(),       toolbar->awakeButton(),    toolbar->settingsButton(),
            toolbar->filterControl(),    toolbar->domainControl(),  toolbar->searchField()->lineEdit()
        };
        if (!search.isEmpty())
            expected.append(toolbar->searchField()->clearButton());

        // The window gave the first control its focus unmarked; the keyboard brings it back.
        toolbar->viewSwitchButton()->clearFocus();
        // TabFocusReason marks this focus as coming from the keyboard, so the first control must
        // draw its ring.
        toolbar->viewSwitchButton()->setFocus(Qt::TabFocusReason);
        QList<QWidget *> visited { QApplication::focusWidget() };
        // One Tab per expected control leaves visited one longer than expected, its last entry
        // being the first control again, so the tab chain wraps.
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            QVERIFY2(focused->isVisible() && !focused->size().isEmpty(), focused->metaObject()->className());
            // The line edit and the clear button are exempt from the ring check; every pill-style
            // control must draw one while focused.
            if (focused != toolbar->searchField()->lineEdit()
                && focused != toolbar->searchField()->clearButton())
                QVERIFY2(KeyboardPress::drawsFocusRing(focused), qPrintable(focused->objectName()));
            QTest::keyClick(focused, Qt::Key_Tab);
            visited.append(QApplication::focusWidget());
        }
        QCOMPARE(visited, expected + QList<QWidget *> { toolbar->viewSwitchButton() });
        // Settings was passed on the way round, so its ring must be gone once it loses the focus.
        QVERIFY(!KeyboardPress::drawsFocusRing(toolbar->settingsButton()));

        // Backtab goes the other way.
        QTest::keyClick(toolbar->viewSwitchButton(), Qt::Key_Backtab);
        // Backtab from the first control wraps to the last stop, which is the line edit or, with
        // search text, the clear button.
        QCOMPARE(QApplication::focusWidget(), expected.last());
    }

    // Space, Enter and Return press the focused button like a click.
    void keysPressTheFocusedButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        // Five buttons times three keys give 15 rows. The names are object names, looked up with
        // findChild. Sort, filter and domain are not covered here.
        for (const char *name : { "viewSwitch", "equalize", "scan", "awake", "settings" }) {
            QTest::addRow("%s Space", name) << QString::fromLatin1(name) << int(Qt::Key_Space);
            QTest::addRow("%s Return", name) << QString::fromLatin1(name) << int(Qt::Key_Return);
            QTest::addRow("%s Enter", name) << QString::fromLatin1(name) << int(Qt::Key_Enter);
        }
    }

    void keysPressTheFocusedButton()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        auto *toolbar = new MainViewToolbar;
        std::unique_ptr<QScrollArea> bar = shownActiveBar(toolbar, 1600);
        QVERIFY(QTest::qWaitForWindowActive(bar.get()));
        auto *pill = toolbar->findChild<ToolbarPillButton *>(button);
        QVERIFY(pill);
        QSignalSpy clicked(pill, &QAbstractButton::clicked);
        pill->setFocus(Qt::TabFocusReason);
        // The key travels as an int column and is cast back to Qt::Key here.
        QTest::keyClick(pill, Qt::Key(key));
        // Exactly one click per key press.
        QCOMPARE(clicked.count(), 1);
    }

    // A click presses a button without taking the focus from the search field, and leaves no ring.
    void aClickLeavesTheFocusWhereItWas()
    {
        auto *toolbar = new MainViewToolbar;
        std::unique_ptr<QScrollArea> bar = shownActiveBar(toolbar, 1600);
        QVERIFY(QTest::qWaitForWindowActive(bar.get()));
        QLineEdit *edit = toolbar->searchField()->lineEdit();
        // Clicking the line edit gives it the focus that the button click must then leave alone.
        QTest::mouseClick(edit, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), edit);
        // Counted on the toolbar's scanClicked, so the test also covers the button being wired to
        // that signal.
        QSignalSpy clicked(toolbar, &MainViewToolbar::scanClicked);
        QTest::mouseClick(toolbar->scanButton(), Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(QApplication::focusWidget(), edit);
        QVERIFY(!KeyboardPress::drawsFocusRing(toolbar->scanButton()));
    }

    // Scan turns itself off while it scans, and Qt hands its focus on to the next button. The
    // ring goes along when the keyboard pressed it, and shows nowhere after a click.
    void aButtonThatTurnsItselfOffHandsOnTheRingOnlyFromTheKeyboard_data()
    {
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("click") << false;
        QTest::newRow("Space") << true;
    }

    void aButtonThatTurnsItselfOffHandsOnTheRingOnlyFromTheKeyboard()
    {
        QFETCH(bool, keyboard);
        auto *toolbar = new MainViewToolbar;
        std::unique_ptr<QScrollArea> bar = shownActiveBar(toolbar, 1600);
        QVERIFY(QTest::qWaitForWindowActive(bar.get()));
        ToolbarPillButton *scan = toolbar->scanButton();
        // Disabling scan from its own click handler mimics a scan starting. Disabling the focused
        // widget makes Qt move the focus on, here to the awake button.
        connect(toolbar, &MainViewToolbar::scanClicked, scan, [scan] { scan->setEnabled(false); });
        scan->setFocus(Qt::TabFocusReason);
        // Focus given with TabFocusReason shows the ring before the press, so the test sees
        // whether the ring follows the focus.
        QVERIFY(KeyboardPress::drawsFocusRing(scan));
        if (keyboard)
            QTest::keyClick(scan, Qt::Key_Space);
        else
            QTest::mouseClick(scan, Qt::LeftButton);
        QVERIFY(!scan->isEnabled());
        QCOMPARE(QApplication::focusWidget(), toolbar->awakeButton());
        // The awake button draws the ring only when a key did the press; after a mouse click it
        // shows none.
        QCOMPARE(KeyboardPress::drawsFocusRing(toolbar->awakeButton()), keyboard);
    }
};

QUORVANE_TEST_MAIN(TestMainViewToolbar)
#include "tst_mainviewtoolbar.moc"
