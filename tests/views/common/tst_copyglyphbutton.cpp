/*
 * Tests RepositoryInlineActionIcon, an 18 px rounded-square icon whose glyph and background
 * colours change on hover with a fade, and CopyGlyphButton, which draws doc.on.doc and calls its
 * copy callback. The callback runs on a click inside the rounded square or from the button's
 * single context-menu action. Hover is driven by events sent straight to the widget through the
 * helpers below, so the state can be checked on the next line. The last test pairs the button with
 * CopyToastPresenter using real 10 ms timers.
 */
#include "common/TestHome.h"
#include "views/common/CopyGlyphButton.h"
#include "views/common/CopyToastPresenter.h"
#include "views/common/RepositoryInlineActionIcon.h"
#include "views/common/StatusColors.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QtTest>

namespace {

void sendEnter(QWidget *widget, QPointF pos)
{
    // sendEvent delivers the event synchronously; both the window and screen positions are the
    // widget position mapped to global coordinates.
    QEnterEvent event(pos, widget->mapToGlobal(pos), widget->mapToGlobal(pos));
    QCoreApplication::sendEvent(widget, &event);
}

void sendLeave(QWidget *widget)
{
    // A Leave event carries no position.
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

void sendMove(QWidget *widget, QPointF pos)
{
    // No buttons are held, so this is a plain hover move.
    QMouseEvent event(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

class TestCopyGlyphButton : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void iconIsAnEighteenPixelSquare();
    void hoverRaisesTheIcon();
    void hoverFollowsTheRoundedSquare();
    void hoverFades();
    void clickCallsOnCopyOnce();
    void contextMenuItemCallsOnCopy_data();
    void contextMenuItemCallsOnCopy();
    void copyButtonWithPresenterCopiesToClipboard();
};

void TestCopyGlyphButton::iconIsAnEighteenPixelSquare()
{
    RepositoryInlineActionIcon icon(QStringLiteral("arrow.clockwise"), Qt::red);
    QCOMPARE(icon.size(), QSize(18, 18));
    QCOMPARE(icon.sizeHint(), QSize(18, 18));
    QCOMPARE(icon.systemName(), QStringLiteral("arrow.clockwise"));
    QVERIFY(!icon.isHovered());
    QCOMPARE(icon.shownHoverAmount(), 0.0);
    QVERIFY(icon.text().isEmpty());
}

void TestCopyGlyphButton::hoverRaisesTheIcon()
{
    const QColor color(200, 100, 50);
    RepositoryInlineActionIcon icon(QStringLiteral("arrow.clockwise"), color);
    // A fade of 0 makes shownHoverAmount jump straight to its target.
    icon.setFadeDuration(0);
    QColor resting = color;
    // At rest the glyph is the given colour at 62% alpha over a fully transparent background.
    resting.setAlphaF(0.62f);
    QCOMPARE(icon.targetGlyphColor(), resting);
    QCOMPARE(icon.targetBackgroundColor().alpha(), 0);

    sendEnter(&icon, QPointF(9, 9));
    QVERIFY(icon.isHovered());
    QCOMPARE(icon.targetGlyphColor(), color);
    // On hover the glyph takes its full colour over white at 7% alpha.
    QCOMPARE(icon.targetBackgroundColor(), QColor::fromRgbF(1, 1, 1, 0.07f));
    QCOMPARE(icon.shownHoverAmount(), 1.0);

    sendLeave(&icon);
    QVERIFY(!icon.isHovered());
    QCOMPARE(icon.shownHoverAmount(), 0.0);

    // A new icon starts un-hovered.
    RepositoryInlineActionIcon again(QStringLiteral("arrow.clockwise"), color);
    QVERIFY(!again.isHovered());
}

void TestCopyGlyphButton::hoverFollowsTheRoundedSquare()
{
    RepositoryInlineActionIcon icon(QStringLiteral("doc.on.doc"), Qt::white);
    icon.setFadeDuration(0);
    // Over a spot the glyph leaves transparent, still inside the square: hovered.
    sendEnter(&icon, QPointF(2, 9));
    QVERIFY(icon.isHovered());
    // The outer corner lies outside the rounded shape.
    sendMove(&icon, QPointF(0.3, 0.3));
    QVERIFY(!icon.isHovered());
    sendMove(&icon, QPointF(16, 9));
    QVERIFY(icon.isHovered());
}

void TestCopyGlyphButton::hoverFades()
{
    RepositoryInlineActionIcon icon(QStringLiteral("doc.on.doc"), Qt::white);
    // The default fade is 120 ms, so right after entering, the hover amount is still below 1.
    QCOMPARE(RepositoryInlineActionIcon::fadeMilliseconds, 120);
    sendEnter(&icon, QPointF(9, 9));
    QVERIFY(icon.isHovered());
    QVERIFY(icon.shownHoverAmount() < 1.0);
    // The shorter fade applies once leaving and entering again restarts the animation.
    icon.setFadeDuration(10);
    sendLeave(&icon);
    sendEnter(&icon, QPointF(9, 9));
    QTRY_COMPARE(icon.shownHoverAmount(), 1.0);
}

void TestCopyGlyphButton::clickCallsOnCopyOnce()
{
    int copies = 0;
    CopyGlyphButton button(QStringLiteral("main"), QStringLiteral("Copy branch name"),
                           [&copies] { ++copies; });
    button.show();
    // The button is shown and exposed first so that QTest::mouseClick reaches a real window.
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QCOMPARE(button.systemName(), QStringLiteral("doc.on.doc"));
    QCOMPARE(button.color(), StatusColors::secondaryLabel());
    QCOMPARE(button.toolTip(), QStringLiteral("Copy branch name"));

    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(9, 9));
    QCOMPARE(copies, 1);
    // Inside the square where the glyph draws nothing: still a click.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, 9));
    QCOMPARE(copies, 2);
    // The very corner is outside the rounded square (a null point would mean the centre here).
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(0, 1));
    QCOMPARE(copies, 2);
}

void TestCopyGlyphButton::contextMenuItemCallsOnCopy_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << QStringLiteral("v1.2.0") << QStringLiteral("Copy \"v1.2.0\"");
    // The title wraps the reference in plain double quotes; quotes inside it are left as they are.
    QTest::newRow("quotes and spaces")
        << QStringLiteral("say \"hi\" now") << QStringLiteral("Copy \"say \"hi\" now\"");
    QTest::newRow("ampersand") << QStringLiteral("a&b") << QStringLiteral("Copy \"a&b\"");
    // An empty reference still gives a title, with nothing between the quotes.
    QTest::newRow("empty") << QString() << QStringLiteral("Copy \"\"");
}

void TestCopyGlyphButton::contextMenuItemCallsOnCopy()
{
    QFETCH(QString, reference);
    QFETCH(QString, title);
    int copies = 0;
    CopyGlyphButton button(reference, QStringLiteral("Copy"), [&copies] { ++copies; });
    QCOMPARE(CopyGlyphButton::contextMenuTitle(reference), title);
    QCOMPARE(button.contextMenuPolicy(), Qt::ActionsContextMenu);
    // The copy action is the button's only action, so the context menu has exactly one item.
    QCOMPARE(button.actions(), QList<QAction *> { button.copyAction() });
    // Shown as written: an ampersand is doubled so it is not taken for a shortcut mark.
    QString shown = title;
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QCOMPARE(button.copyAction()->text(), shown);

    // Triggering the action calls the same callback as a click.
    button.copyAction()->trigger();
    QCOMPARE(copies, 1);
}

void TestCopyGlyphButton::copyButtonWithPresenterCopiesToClipboard()
{
    QWidget host;
    host.resize(300, 200);
    // The 10 ms delays are real timers, which QTRY waits on below.
    CopyToastPresenter presenter(&host, { 10, 10, 0 });
    // The button is a child of host, so host deletes it.
    auto *button = new CopyGlyphButton(
        QStringLiteral("origin/feature"), QStringLiteral("Copy remote branch name"),
        [&presenter] {
            presenter.copyToClipboard(QStringLiteral("origin/feature"),
                                      QStringLiteral("Remote branch copied"));
        },
        &host);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(9, 9));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("origin/feature"));
    QCOMPARE(presenter.message(), std::optional(QStringLiteral("Remote branch copied")));
    // The message clears only once both real timer steps have run.
    QTRY_VERIFY(!presenter.message());
}

QUORVANE_TEST_MAIN(TestCopyGlyphButton)
#include "tst_copyglyphbutton.moc"
