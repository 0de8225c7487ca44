#include "common/TestHome.h"
#include "views/main/MainViewToolbar.h"
#include "views/main/ToolbarControls.h"

#include <QApplication>
#include <QScrollArea>
#include <QTest>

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
        QVERIFY(pills.size() >= 5);
        for (ToolbarPillButton *pill : pills)
            QCOMPARE(pill->displayedTitle(), pill->text());
    }

    // The main window opens 1200 wide: every control of its header shows whole there.
    void everyControlShowsAtTheDefaultWindowWidth()
    {
        auto *toolbar = new MainViewToolbar;
        std::unique_ptr<QScrollArea> bar(MainViewToolbar::makeHeaderBar(toolbar));
        bar->resize(MainViewToolbar::defaultWindowWidth, 46);
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        auto *search = toolbar->findChild<QWidget *>(QStringLiteral("search"));
        QVERIFY(search);
        const QRect shown = QRect(search->mapTo(bar->viewport(), QPoint(0, 0)), search->size());
        QVERIFY2(bar->viewport()->rect().contains(shown),
                 qPrintable(QStringLiteral("search at %1..%2 in a %3 wide bar")
                                .arg(shown.left())
                                .arg(shown.right())
                                .arg(bar->viewport()->width())));
    }
};

QUORVANE_TEST_MAIN(TestMainViewToolbar)
#include "tst_mainviewtoolbar.moc"
