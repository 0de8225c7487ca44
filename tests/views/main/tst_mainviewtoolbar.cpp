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
};

QUORVANE_TEST_MAIN(TestMainViewToolbar)
#include "tst_mainviewtoolbar.moc"
