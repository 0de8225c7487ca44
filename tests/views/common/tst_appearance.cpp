/*
 * Qt Test suite for the app's dark look. It checks the root backdrop chrome, card panels and
 * groups, row highlights, the app style's controls and the contrast of text. The helpers in the
 * anonymous namespace either render a chrome widget onto an image and read back pixels, or blend
 * colours with ContrastRatio, to produce the solid backgrounds the contrast rows compare text
 * against. Each `_data` slot fills rows that its matching test reads with QFETCH. QtTest runs the
 * slots in declaration order, so the three that apply QuorvaneStyle to the whole application run
 * after all the others have finished.
 */
#include "common/ContrastRatio.h"
#include "common/TestHome.h"
#include "services/core/AppConfiguration.h"
#include "views/card/RepositoryHeaderSummaryText.h"
#include "views/common/QuorvaneAppearance.h"
#include "views/common/QuorvaneStyle.h"
#include "views/common/RepoDataRowChrome.h"
#include "views/common/RepoRootChrome.h"
#include "views/common/RepoRoundedChrome.h"
#include "views/common/StatusColors.h"
#include "views/main/ToolbarControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOption>
#include <QVBoxLayout>
#include <QtTest>
#include <qtestspontaneevent.h>

#include <cmath>
#include <functional>
#include <memory>
#include <tuple>

namespace {

// What `widget` paints of its own and of its children, on a transparent image.
QImage paintedAlone(QWidget *widget)
{
    // Premultiplied ARGB keeps whatever alpha the widget paints, and the transparent fill means
    // any nonzero alpha read back comes from the widget itself.
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Passing only DrawChildren leaves out QWidget::DrawWindowBackground, so an autofilled
    // background is not drawn and only the widget's own painting reaches the image.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Empty content with a fixed size, so the chrome's size hints and layout in the row and panel
// tests follow only from the numbers given here.
QWidget *fixedBox(int width, int height)
{
    auto *box = new QWidget;
    box->setFixedSize(width, height);
    return box;
}

// Turns the wheel by `notches` over the middle of `control` as the window system does: the
// event goes to the widget under the pointer and then up its parents until one takes it.
void turnWheel(QWidget *control, int notches)
{
    const QPoint middle = control->rect().center();
    // childAt returns the deepest child under the point, such as a spin box's inner editor, and
    // the event starts there as a real wheel event would.
    QWidget *target = control->childAt(middle) ? control->childAt(middle) : control;
    const QPointF local = target->mapFrom(control, middle);
    // One notch is 120 units of angle delta, and a negative y turns the wheel down; for example, 2
    // notches give (0, -240).
    QWheelEvent event(local, target->mapToGlobal(local), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // The event is marked spontaneous and passed to qApp->notify directly, so it goes through the
    // same application-level handling as window-system input.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(target, &event);
}

// The top row of a root chrome at `opacity` over black, where its shade is lightest: the
// lightest backdrop a window or popover draws without a compositor. Over another colour: what a
// compositor shows of the translucent window over what lies behind it (no blur on Linux).
QColor backdrop(qreal opacity, const QColor &behind = Qt::black)
{
    // The chrome is unparented and owned by the unique_ptr, so rendering it changes no other
    // window.
    std::unique_ptr<RepoRootChrome> chrome(repoRootChrome(nullptr, opacity, false, false));
    chrome->resize(100, 100);
    QImage image(chrome->size(), QImage::Format_ARGB32_Premultiplied);
    // Filling with an opaque `behind` before rendering composites the translucent chrome over it,
    // so the pixel read back is opaque; secondaryTextReads relies on that.
    image.fill(behind);
    chrome->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixelColor(50, 0);
}

// A card's panel drawn over `under`, in the middle.
QColor cardPanel(const QColor &under)
{
    // With radius 10 on a 100x100 panel, the pixel at (50, 50) lies well away from the rounded
    // corners and the outline, so it is the flat fill over `under`.
    std::unique_ptr<RepoRoundedChrome> panel(repoPanelChrome(nullptr, 10));
    panel->resize(100, 100);
    QImage image(panel->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(under);
    panel->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixelColor(50, 50);
}

QColor toolbarControl(bool hovered)
{
    // The toolbar control's white fill, at the opacity ToolbarChrome gives for the hovered or
    // resting state, composited over the bar material.
    return ContrastRatio::blended(
        QColor::fromRgbF(1, 1, 1, float(ToolbarChrome::fillOpacity(false, hovered))),
        QuorvaneAppearance::barMaterial());
}

// The status bar's strip over the window backdrop.
QColor statusStrip()
{
    // A white strip at alpha 10 of 255 over the backdrop at 0.78, the opacity the root tests label
    // as the window default.
    return ContrastRatio::blended(QColor(255, 255, 255, 10), backdrop(0.78));
}

int expectedAlpha(qreal opacity)
{
    // Rounds to the nearest 8-bit alpha: 0.78 gives 198.9 and so 199, and 0.045 gives 11.475 and
    // so 11.
    return int(std::lround(opacity * 255));
}

} // namespace

class TestAppearance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tintBase();
    void clampedOpacity_data();
    void clampedOpacity();

    void rootPaintsTintAndShade_data();
    void rootPaintsTintAndShade();
    void rootConfiguresItsHostWindow();
    void rootFollowsItsTreeIntoAWindow();
    void rootLeavesTheHostAloneWhenAsked();

    void panelAndGroup();
    void flatGroupIsTheContent();

    void rowHighlights_data();
    void rowHighlights();
    void rowHoverAndActive();
    void rowPaintsItsHighlight();
    void rowLayout_data();
    void rowLayout();

    void secondaryTextReads_data();
    void secondaryTextReads();
    void secondaryTextReadsOverAnyDesktopByDefault_data();
    void secondaryTextReadsOverAnyDesktopByDefault();

    // These set the app's style, so they come last.
    void wheelScrollsPastUnfocusedValueControls_data();
    void wheelScrollsPastUnfocusedValueControls();
    void darkControlsShowTheirEdges();
    void placeholderTextReads();
};

// The app is always drawn dark, so the dark backgrounds are the only ones.
void TestAppearance::secondaryTextReads_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    // Each backdrop is rendered over black, so every entry is an opaque colour.
    const QList<std::pair<const char *, QColor>> backgrounds = {
        { "window backdrop", backdrop(0.78) },
        { "popover backdrop", backdrop(0.55) },
        { "opaque backdrop", backdrop(1.0) },
        { "card", cardPanel(backdrop(0.78)) },
        { "card in popover", cardPanel(backdrop(0.55)) },
        { "status bar", statusStrip() },
        { "toolbar", QuorvaneAppearance::barMaterial() },
    };
    for (const auto &[name, background] : backgrounds) {
        // Each background gets two rows, one for the secondary label and one for the tertiary
        // label, named for example "tertiary on card".
        QTest::addRow("secondary on %s", name) << StatusColors::secondaryLabel() << background;
        QTest::addRow("tertiary on %s", name) << StatusColors::tertiaryLabel() << background;
    }
    // The toolbar's captions and unselected pills and segments are secondary.
    QTest::newRow("secondary on a toolbar control")
        << StatusColors::secondaryLabel() << toolbarControl(false);
    QTest::newRow("secondary on a hovered toolbar control")
        << StatusColors::secondaryLabel() << toolbarControl(true);
}

void TestAppearance::secondaryTextReads()
{
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    // The background must be fully composited; only the text colour may be translucent, which is
    // why the failure message shows it blended.
    QCOMPARE(background.alpha(), 255);
    const double contrast = ContrastRatio::of(text, background);
    // A ratio of 4.5:1 is the usual minimum for small text.
    QVERIFY2(contrast >= 4.5,
             qPrintable(QStringLiteral("%1 over %2: %3")
                            .arg(ContrastRatio::blended(text, background).name(), background.name())
                            .arg(contrast)));
}

// With a compositor the desktop or another window shows through the backdrop and through the
// letters themselves. At the default opacities small secondary text still reads whatever lies
// behind: the same colour behind the letters and beside them, or a dark line of text behind
// the letters on a white page.
void TestAppearance::secondaryTextReadsOverAnyDesktopByDefault_data()
{
    QTest::addColumn<QColor>("letter");
    QTest::addColumn<QColor>("beside");
    // A default-constructed configuration supplies the default opacities. The lambdas below
    // capture it by reference, which holds because they are only called before this function
    // returns.
    const AppConfiguration defaults;
    const QColor white(Qt::white);
    const QColor grey(128, 128, 128);
    const QColor black(Qt::black);
    // Each surface is a function of what lies behind it, because with a compositor the translucent
    // backdrop takes on the colour of the desktop.
    const QList<std::pair<const char *, std::function<QColor(const QColor &)>>> surfaces = {
        { "window",
          [&](const QColor &behind) {
              return backdrop(defaults.appBackdropOpacity, behind);
          } },
        { "card in the window",
          [&](const QColor &behind) {
              return cardPanel(backdrop(defaults.appBackdropOpacity, behind));
          } },
        { "status bar",
          [&](const QColor &behind) {
              return ContrastRatio::blended(QColor(255, 255, 255, 10),
                                            backdrop(defaults.appBackdropOpacity, behind));
          } },
        { "popup",
          [&](const QColor &behind) {
              return backdrop(defaults.popoverBackdropOpacity, behind);
          } },
        { "card in the popup",
          [&](const QColor &behind) {
              return cardPanel(backdrop(defaults.popoverBackdropOpacity, behind));
          } },
    };
    const QList<std::pair<const char *, QColor>> texts = {
        { "secondary", StatusColors::secondaryLabel() },
        { "tertiary", StatusColors::tertiaryLabel() },
        { "card summary", RepositoryHeaderSummaryText().color() },
    };
    // Each entry gives the colour under the letters and the colour beside them. For example, "dark
    // text on white" puts black under the letters and white around them.
    const QList<std::tuple<const char *, QColor, QColor>> behinds = {
        { "white", white, white },
        { "grey", grey, grey },
        { "black", black, black },
        { "dark text on white", black, white },
        { "dark text on grey", black, grey },
    };
    for (const auto &[surfaceName, surface] : surfaces) {
        for (const auto &[textName, text] : texts) {
            // The summary is drawn only in a card's header.
            if (text == texts.last().second && !QByteArray(surfaceName).startsWith("card"))
                continue;
            for (const auto &[behindName, underLetter, underGround] : behinds) {
                // The letter is the text over the surface as it looks above `underLetter`; the
                // neighbour is the same surface above `underGround`. Both come out opaque because
                // the surface renders over an opaque colour.
                QTest::addRow("%s on the %s over %s", textName, surfaceName, behindName)
                    << ContrastRatio::blended(text, surface(underLetter)) << surface(underGround);
            }
        }
    }
}

void TestAppearance::secondaryTextReadsOverAnyDesktopByDefault()
{
    QFETCH(QColor, letter);
    QFETCH(QColor, beside);
    // Both colours are already composited, so the ratio is taken between them directly.
    const double contrast = ContrastRatio::between(letter, beside);
    QVERIFY2(contrast >= 4.5,
             qPrintable(QStringLiteral("%1 beside %2: %3").arg(letter.name(), beside.name()).arg(contrast)));
}

void TestAppearance::tintBase()
{
    const QColor &tint = QuorvaneAppearance::appBackdropTintBase();
    QCOMPARE(tint.spec(), QColor::Rgb);
    // QColor keeps 16 bits per component.
    const float step = 1.0f / 65535;
    QVERIFY(std::abs(tint.redF() - 0.05f) <= step);
    QVERIFY(std::abs(tint.greenF() - 0.052f) <= step);
    QVERIFY(std::abs(tint.blueF() - 0.05f) <= step);
    QCOMPARE(tint.alphaF(), 1.0f);
    // The same address on a second call shows the tint is one shared object, so a reference to it
    // stays valid.
    QCOMPARE(&QuorvaneAppearance::appBackdropTintBase(), &tint);
}

void TestAppearance::clampedOpacity_data()
{
    QTest::addColumn<qreal>("opacity");
    QTest::addColumn<qreal>("expected");
    // Out-of-range values clamp to [0, 1]. NaN gives 0 and positive infinity gives 1.
    QTest::newRow("below 0") << -0.3 << 0.0;
    QTest::newRow("inside") << 0.78 << 0.78;
    QTest::newRow("above 1") << 1.5 << 1.0;
    QTest::newRow("not a number") << qQNaN() << 0.0;
    QTest::newRow("infinite") << qInf() << 1.0;
}

void TestAppearance::clampedOpacity()
{
    QFETCH(qreal, opacity);
    QFETCH(qreal, expected);
    QCOMPARE(QuorvaneAppearance::clampedOpacity(opacity), expected);
}

void TestAppearance::rootPaintsTintAndShade_data()
{
    QTest::addColumn<qreal>("opacity");
    QTest::addColumn<qreal>("drawn");
    // `drawn` is the clamped opacity. backdropOpacity must report it, and the tint's alpha must
    // match it.
    QTest::newRow("window default") << 0.78 << 0.78;
    QTest::newRow("popup default") << 0.55 << 0.55;
    QTest::newRow("below 0") << -0.3 << 0.0;
    QTest::newRow("above 1") << 1.5 << 1.0;
}

void TestAppearance::rootPaintsTintAndShade()
{
    QFETCH(qreal, opacity);
    QFETCH(qreal, drawn);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout reparents the chrome to `window`, which then owns it and its content.
    auto *chrome = repoRootChrome(new QWidget, opacity, true, true);
    layout->addWidget(chrome);
    // A height of 201 makes rows 0, 100 and 200 the exact top, middle and bottom.
    window.resize(300, 201);
    QCOMPARE(chrome->backdropOpacity(), drawn);

    const QImage image = window.grab().toImage();
    // The middle row lies where the shade is clear: the tint alone.
    const QColor middle = image.pixelColor(150, 100);
    // The tint's alpha at the middle row equals the opacity, within one level; for example, 0.55
    // gives 140.
    QVERIFY2(std::abs(middle.alpha() - expectedAlpha(drawn)) <= 1,
             qPrintable(QString::number(middle.alpha())));
    if (drawn > 0) {
        // The tint base is 0.05, 0.052 and 0.05, which scale to about 12.75, 13.3 and 12.75 and
        // round to 13. pixelColor un-premultiplies, so the colour reads about the same at any
        // alpha above 0, and the tolerance of 2 absorbs rounding at low alpha.
        QVERIFY(std::abs(middle.red() - 13) <= 2);
        QVERIFY(std::abs(middle.green() - 13) <= 2);
        QVERIFY(std::abs(middle.blue() - 13) <= 2);
    }

    // The shade still shows over a fully transparent tint: light at the top, dark at the bottom.
    const QColor top = image.pixelColor(150, 0);
    const QColor bottom = image.pixelColor(150, 200);
    if (drawn == 0) {
        // With no tint, the top is white at 0.045 (alpha 11) and the bottom is black at 0.14
        // (alpha 36).
        QVERIFY(std::abs(top.alpha() - expectedAlpha(0.045)) <= 1);
        QCOMPARE(top.red(), 255);
        QVERIFY(std::abs(bottom.alpha() - expectedAlpha(0.14)) <= 1);
        QCOMPARE(bottom.red(), 0);
    } else {
        QVERIFY(top.lightness() > middle.lightness());
        // The bottom must be darker than the middle unless the middle is already black, where
        // nothing can be darker.
        QVERIFY(bottom.lightness() < middle.lightness() || middle.lightness() == 0);
    }
}

void TestAppearance::rootConfiguresItsHostWindow()
{
    QWidget window;
    // Autofill starts on so that the test can see the chrome turn it off.
    window.setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(&window);
    auto *chrome = repoRootChrome(nullptr, 0.78, true, true);
    QVERIFY(!window.testAttribute(Qt::WA_TranslucentBackground));
    layout->addWidget(chrome);
    // The host is changed as soon as the chrome gets a parent, before anything is shown.
    QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(!window.autoFillBackground());
    QVERIFY(chrome->installsGlassMaterial());

    // Applied again whenever the chrome is shown.
    window.setAttribute(Qt::WA_TranslucentBackground, false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));
}

void TestAppearance::rootFollowsItsTreeIntoAWindow()
{
    // Put into a container first, the container into the window afterwards.
    auto *container = new QWidget;
    auto *inner = new QVBoxLayout(container);
    // The layout parents the chrome to `container`, so `container` owns it. The arguments are
    // true, false, which differs from the other root tests.
    inner->addWidget(repoRootChrome(nullptr, 0.78, true, false));

    QWidget window;
    QVERIFY(!window.testAttribute(Qt::WA_TranslucentBackground));
    container->setParent(&window);
    // Reparenting an ancestor is enough: the chrome finds its new top-level window through the
    // container.
    QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));

    // And on into another window.
    QWidget other;
    window.setParent(&other);
    QVERIFY(other.testAttribute(Qt::WA_TranslucentBackground));
    // `other` is declared after `window`, so it is destroyed first. Still a child of `other`,
    // `window` would then be deleted by its parent and again as a stack object.
    window.setParent(nullptr);
}

void TestAppearance::rootLeavesTheHostAloneWhenAsked()
{
    QWidget window;
    window.setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // With false, false the chrome neither makes the host translucent nor turns off its autofill.
    auto *chrome = repoRootChrome(nullptr, 0.55, false, false);
    layout->addWidget(chrome);
    window.resize(200, 101);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!window.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(window.autoFillBackground());
    QVERIFY(!chrome->configuresHostWindow());

    // The window's own background shows under the tint.
    QCOMPARE(window.grab().toImage().pixelColor(100, 50).alpha(), 255);
}

void TestAppearance::panelAndGroup()
{
    std::unique_ptr<RepoRoundedChrome> panel(repoPanelChrome(fixedBox(100, 60), 10));
    panel->resize(100, 60);
    QCOMPARE(panel->radius(), 10.0);
    const QImage panelImage = paintedAlone(panel.get());
    const QColor inside = panelImage.pixelColor(50, 30);
    // The panel fills at 0.56 alpha (143 of 255) with a near-neutral dark grey.
    QVERIFY(std::abs(inside.alpha() - expectedAlpha(0.56)) <= 1);
    QVERIFY(std::abs(inside.red() - 33) <= 2);
    QVERIFY(std::abs(inside.green() - 33) <= 2);
    QVERIFY(std::abs(inside.blue() - 31) <= 2);
    // Rounded corners; a faint light outline along the edges.
    QCOMPARE(panelImage.pixelColor(0, 0).alpha(), 0);
    // The pixel at (0, 30) is halfway down the left edge, where the outline is drawn.
    const QColor edge = panelImage.pixelColor(0, 30);
    QVERIFY(edge.alpha() > inside.alpha());
    QVERIFY(edge.red() > inside.red());

    std::unique_ptr<RepoRoundedChrome> group(repoGroupChrome(fixedBox(100, 60), 8));
    group->resize(100, 60);
    const QImage groupImage = paintedAlone(group.get());
    const QColor groupInside = groupImage.pixelColor(50, 30);
    // The group is white at 0.035, which rounds to alpha 9.
    QVERIFY(std::abs(groupInside.alpha() - expectedAlpha(0.035)) <= 1);
    QCOMPARE(groupInside.red(), 255);
    QCOMPARE(groupImage.pixelColor(0, 0).alpha(), 0);
    // No outline.
    QCOMPARE(groupImage.pixelColor(0, 30), groupInside);
}

void TestAppearance::flatGroupIsTheContent()
{
    QWidget parent;
    auto *content = fixedBox(40, 20);
    content->setParent(&parent);
    // The flat group returns its content unchanged: there is no wrapper, and the content keeps its
    // parent and size.
    QCOMPARE(repoFlatGroupChrome(content), content);
    QCOMPARE(content->parentWidget(), &parent);
    QCOMPARE(content->size(), QSize(40, 20));
}

void TestAppearance::rowHighlights_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<qreal>("fill");
    QTest::addColumn<qreal>("outline");
    QTest::newRow("idle") << false << false << 0.0 << 0.0;
    // Hovering gives a fill of 0.045 and an outline of 0.055. Being active gives 0.055 for both,
    // with or without hover, so active takes precedence.
    QTest::newRow("hovered") << false << true << 0.045 << 0.055;
    QTest::newRow("active") << true << false << 0.055 << 0.055;
    QTest::newRow("active and hovered") << true << true << 0.055 << 0.055;
}

void TestAppearance::rowHighlights()
{
    QFETCH(bool, active);
    QFETCH(bool, hovered);
    QFETCH(qreal, fill);
    QFETCH(qreal, outline);
    QCOMPARE(RepoDataRowChrome::highlightFor(active, hovered),
             (RepoDataRowChrome::Highlight { fill, outline }));
}

void TestAppearance::rowHoverAndActive()
{
    // The arguments are content, left padding, right padding, least height and initial active
    // state, as rowLayout and the `active` row below show.
    std::unique_ptr<RepoDataRowChrome> row(repoDataRowChrome(fixedBox(50, 10), 8, 8, 28, false));
    QCOMPARE(row->fadeDuration(), 120);
    QVERIFY(!row->isHovered());
    QCOMPARE(row->shownHighlight(), RepoDataRowChrome::highlightFor(false, false));

    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(row.get(), &enter);
    QVERIFY(row->isHovered());
    // The target changes at once, but with the 120 ms fade the shown highlight is still the idle
    // one right after the event.
    QCOMPARE(row->targetHighlight(), RepoDataRowChrome::highlightFor(false, true));
    // It fades in rather than switching at once.
    QCOMPARE(row->shownHighlight(), RepoDataRowChrome::highlightFor(false, false));

    // A fade duration of 0 makes later changes show at once, so the following checks read them
    // without waiting.
    row->setFadeDuration(0);
    row->setActive(true);
    QVERIFY(row->isActive());
    QCOMPARE(row->shownHighlight(), RepoDataRowChrome::highlightFor(true, true));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row.get(), &leave);
    QVERIFY(!row->isHovered());
    QCOMPARE(row->shownHighlight(), RepoDataRowChrome::highlightFor(true, false));
    row->setActive(false);
    // A default Highlight is the idle one, with fill 0 and outline 0.
    QCOMPARE(row->shownHighlight(), RepoDataRowChrome::Highlight {});

    // An active row shows its highlight from the start.
    std::unique_ptr<RepoDataRowChrome> active(repoDataRowChrome(nullptr, 0, 0, 20, true));
    QCOMPARE(active->shownHighlight(), RepoDataRowChrome::highlightFor(true, false));
}

void TestAppearance::rowPaintsItsHighlight()
{
    // An 80x10 content with 10 px of padding on each side; the row is resized to 100x30, its least
    // height.
    std::unique_ptr<RepoDataRowChrome> row(repoDataRowChrome(fixedBox(80, 10), 10, 10, 30, false));
    row->resize(100, 30);
    row->setFadeDuration(0);
    // The point (5, 15) lies in the left padding, outside the content. When idle, nothing is
    // painted there.
    QCOMPARE(paintedAlone(row.get()).pixelColor(5, 15).alpha(), 0);

    // Hovering lights the whole padded rectangle, also where the content is not.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(row.get(), &enter);
    QImage image = paintedAlone(row.get());
    QVERIFY(std::abs(image.pixelColor(5, 15).alpha() - expectedAlpha(0.045)) <= 1);
    // The point (50, 0) is the top edge of the padded rectangle, beyond the 10 px content, and it
    // is lit as well.
    QVERIFY(image.pixelColor(50, 0).alpha() > 0);

    row->setActive(true);
    image = paintedAlone(row.get());
    // The active fill of 0.055 gives alpha 14.
    QVERIFY(std::abs(image.pixelColor(5, 15).alpha() - expectedAlpha(0.055)) <= 1);
}

void TestAppearance::rowLayout_data()
{
    QTest::addColumn<int>("contentHeight");
    QTest::addColumn<int>("rowHeight");
    // The least height is 28. A content 10 high is centred at y = (28 - 10) / 2 = 9, and a content
    // 40 high sets the height itself at y = 0.
    QTest::newRow("shorter content grows to the least height") << 10 << 28;
    QTest::newRow("taller content keeps its height") << 40 << 40;
}

void TestAppearance::rowLayout()
{
    QFETCH(int, contentHeight);
    QFETCH(int, rowHeight);
    auto *content = fixedBox(50, contentHeight);
    std::unique_ptr<RepoDataRowChrome> row(repoDataRowChrome(content, 12, 8, 28, false));
    // The width is 12 + 50 + 8 = 70, the left padding plus the content plus the right padding; no
    // vertical padding is added.
    QCOMPARE(row->sizeHint(), QSize(70, rowHeight));
    QCOMPARE(row->minimumSizeHint().height(), rowHeight);
    row->resize(row->sizeHint());
    // activate places the content now, instead of on a later event, so its geometry can be read at
    // once.
    row->layout()->activate();
    QCOMPARE(content->geometry(), QRect(12, (rowHeight - contentHeight) / 2, 50, contentHeight));
}

void TestAppearance::wheelScrollsPastUnfocusedValueControls_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("slider") << QStringLiteral("slider");
    QTest::newRow("combo box") << QStringLiteral("combo");
    QTest::newRow("spin box") << QStringLiteral("spin");
}

void TestAppearance::wheelScrollsPastUnfocusedValueControls()
{
    QFETCH(QString, kind);
    // The style is applied to the whole app before the controls are created, so they are built
    // under it.
    QuorvaneStyle::apply(*qApp);
    QWidget *control = nullptr;
    std::function<int()> value;
    if (kind == QLatin1String("slider")) {
        auto *slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 100);
        slider->setValue(50);
        control = slider;
        value = [slider] {
            return slider->value();
        };
    } else if (kind == QLatin1String("combo")) {
        auto *combo = new QComboBox;
        combo->addItems(
            { QStringLiteral("5"), QStringLiteral("15"), QStringLiteral("30"), QStringLiteral("60") });
        // The combo starts at index 1, so a wheel step up or down would change the index.
        combo->setCurrentIndex(1);
        control = combo;
        value = [combo] {
            return combo->currentIndex();
        };
    } else {
        auto *spin = new QSpinBox;
        spin->setRange(0, 100);
        spin->setValue(50);
        control = spin;
        value = [spin] {
            return spin->value();
        };
    }
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    // Holds the focus the window gives its first control.
    auto *field = new QLineEdit;
    column->addWidget(field);
    // The spacings put the control 300 px down and make the content much taller than the 400 px
    // viewport, so the bar has a range to scroll.
    column->addSpacing(300);
    column->addWidget(control);
    column->addSpacing(1500);
    QScrollArea scroll;
    scroll.setWidget(content);
    scroll.setWidgetResizable(true);
    scroll.resize(300, 400);
    scroll.show();
    scroll.activateWindow();
    // The window must be active before setFocus takes effect, and the line edit's focus makes sure
    // the control starts without it.
    QVERIFY(QTest::qWaitForWindowActive(&scroll));
    field->setFocus();
    QScrollBar *bar = scroll.verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QVERIFY(!control->hasFocus());

    // Without focus the wheel scrolls the pane and leaves the value.
    const int before = value();
    turnWheel(control, 2);
    QCOMPARE(value(), before);
    // Any nonzero scroll value shows that the wheel reached the scroll area.
    QVERIFY(bar->value() > 0);
    QVERIFY(!control->hasFocus());

    // Focused by a click, it still hands the wheel on: the wheel passing over a control just
    // used on the way down the pane is not meant for it.
    control->setFocus(Qt::MouseFocusReason);
    QVERIFY(control->hasFocus());
    // Scrolling back to 0 lets the next check see fresh movement. turnWheel aims at the control's
    // own rect, so it still targets the control.
    bar->setValue(0);
    turnWheel(control, 2);
    QCOMPARE(value(), before);
    QVERIFY(bar->value() > 0);

    // Reached from the keyboard, the control takes the wheel and the pane stays.
    field->setFocus();
    control->setFocus(Qt::TabFocusReason);
    QVERIFY(control->hasFocus());
    const int scrolled = bar->value();
    turnWheel(control, 1);
    QVERIFY(value() != before);
    // One notch changes the value, and the pane stays exactly where it was.
    QCOMPARE(bar->value(), scrolled);
}

void TestAppearance::darkControlsShowTheirEdges()
{
    QuorvaneStyle::apply(*qApp);
    const QColor window = qApp->palette().color(QPalette::Window);
    // The largest difference in grey level, from 0 to 255, between any pixel of the image and the
    // background.
    const auto contrast = [](const QImage &image, const QColor &background) {
        int most = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                most = std::max(most, std::abs(qGray(pixel.rgb()) - qGray(background.rgb())));
            }
        }
        return most;
    };

    // An unchecked box has a frame that stands out from the window.
    QCheckBox box;
    box.resize(box.sizeHint());
    QStyleOptionButton option;
    option.initFrom(&box);
    option.state |= QStyle::State_Off;
    option.rect = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    // The image reaches from the origin to the far corner of the indicator rect, so an offset rect
    // still fits. It is opaque and filled with the window colour first.
    QImage indicator(option.rect.size() + QSize(option.rect.x(), option.rect.y()), QImage::Format_RGB32);
    indicator.fill(window);
    {
        QPainter painter(&indicator);
        box.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, &box);
    }
    // Some pixel of the frame must differ from the window by at least 80 grey levels.
    QVERIFY2(contrast(indicator, window) >= 80, qPrintable(QString::number(contrast(indicator, window))));

    // A scroll bar is dark: its track stays near the window, its handle is a lighter bar.
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 1000);
    bar.setPageStep(100);
    bar.resize(bar.sizeHint().width(), 300);
    QImage barImage(bar.size(), QImage::Format_RGB32);
    barImage.fill(window);
    bar.render(&barImage);
    // Counts pixels whose grey level is above 160; none may be that bright.
    int lightPixels = 0;
    for (int y = 0; y < barImage.height(); ++y) {
        for (int x = 0; x < barImage.width(); ++x)
            lightPixels += qGray(barImage.pixel(x, y)) > 160 ? 1 : 0;
    }
    QCOMPARE(lightPixels, 0);
    // At value 0 the handle sits at the top, so a point 4 px from the bottom and centred across
    // the bar lies on the track.
    const QRgb track = barImage.pixel(barImage.width() / 2, barImage.height() - 4);
    QVERIFY(std::abs(qGray(track) - qGray(window.rgb())) < 16);

    // A push button leaves room on both sides of its title.
    QPushButton button(QStringLiteral("Save Bridge Credentials"));
    const int title = button.fontMetrics().horizontalAdvance(button.text());
    // The button must be at least 24 px wider than its title, which is room for 12 px on each
    // side.
    QVERIFY2(button.sizeHint().width() - title >= 2 * 12,
             qPrintable(QStringLiteral("%1 for a title of %2").arg(button.sizeHint().width()).arg(title)));
}

void TestAppearance::placeholderTextReads()
{
    QuorvaneStyle::apply(*qApp);
    const QPalette palette = qApp->palette();
    const QColor placeholder = palette.color(QPalette::PlaceholderText);
    // The search field's prompt on its control, at rest and hovered, and a field on the window.
    for (const QColor &background : { toolbarControl(false), toolbarControl(true),
                                      palette.color(QPalette::Base), palette.color(QPalette::Window) }) {
        const double contrast = ContrastRatio::of(placeholder, background);
        QVERIFY2(
            contrast >= 4.5,
            qPrintable(
                QStringLiteral("%1 over %2: %3").arg(placeholder.name(), background.name()).arg(contrast)));
    }
}

QUORVANE_TEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
