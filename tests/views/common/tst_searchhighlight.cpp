/*
 * Tests SearchHighlight. It matches text against a query case-insensitively but with diacritics
 * kept distinct. It builds escaped rich text and QTextLayout ranges that tint the whole text on
 * any match. It also tints labels registered through highlightIfSearchMatch, using the query set
 * on their nearest ancestor that has one. The labels fill a black window background, so a tint
 * shows up as the colour of an empty corner pixel.
 */
#include "common/TestHome.h"
#include "views/common/SearchHighlight.h"

#include <QApplication>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The colour at a spot of the label where no glyph is drawn.
QColor emptyCornerColor(QLabel &label)
{
    // The label is rendered off screen, so its colours can be checked without a visible window.
    const QImage image = label.grab().toImage();
    // The pixel two in from the bottom-right is away from the top-left-aligned text.
    return image.pixelColor(image.width() - 2, image.height() - 2);
}

QLabel *makeLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Without the fill the black window colour would not be painted, and the corner would not show
    // the background.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::black);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

class TestSearchHighlight : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matches_data();
    void matches();
    void richTextIsEscapedAndTintedAsAWhole_data();
    void richTextIsEscapedAndTintedAsAWhole();
    void formatRanges();
    void widgetFollowsTheQueryOfItsRoot();
    void tintFillsTheWholeFrameEvenWhenTheMatchIsCutOff();
    void widgetMovedUnderAnotherRootUsesItsQuery();
};

void TestSearchHighlight::matches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("tinted");
    // The rows show that an empty query never matches, that a blank is matched like any other
    // character, and that a query with a leading blank is not trimmed.
    QTest::newRow("empty query") << QStringLiteral("feature/login") << QString() << false;
    QTest::newRow("other letter case") << QStringLiteral("feature/login") << QStringLiteral("LOGIN") << true;
    QTest::newRow("diacritics differ") << QStringLiteral("résumé.txt") << QStringLiteral("resume") << false;
    QTest::newRow("same diacritics, other case")
        << QStringLiteral("résumé.txt") << QStringLiteral("RÉSUMÉ") << true;
    QTest::newRow("blank in text") << QStringLiteral("Crash on launch") << QStringLiteral(" ") << true;
    QTest::newRow("blank, text without one") << QStringLiteral("main") << QStringLiteral(" ") << false;
    QTest::newRow("query not trimmed") << QStringLiteral("main") << QStringLiteral(" main") << false;
    QTest::newRow("empty text") << QString() << QStringLiteral("a") << false;
}

void TestSearchHighlight::matches()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(bool, tinted);
    QCOMPARE(SearchHighlight::matches(text, query), tinted);
}

void TestSearchHighlight::richTextIsEscapedAndTintedAsAWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("tinted");
    QTest::newRow("markup in a match")
        << QStringLiteral("<b>fix</b> & \"quote\" 'it'") << QStringLiteral("FIX") << true;
    QTest::newRow("markup without match")
        << QStringLiteral("<img src=x onerror=alert(1)>") << QStringLiteral("zzz") << false;
    QTest::newRow("entity-looking text") << QStringLiteral("a &amp; b") << QStringLiteral("&amp;") << true;
}

void TestSearchHighlight::richTextIsEscapedAndTintedAsAWhole()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(bool, tinted);
    // The returned markup must hold the text escaped, so the raw tags must not appear in it.
    const QString rich = SearchHighlight::highlightedRichText(text, query);
    QVERIFY(!rich.contains(QStringLiteral("<b>")));
    QVERIFY(!rich.contains(QStringLiteral("<img")));

    QTextDocument document;
    document.setHtml(rich);
    // Reading the HTML back gives the original characters, which shows that the markup was escaped
    // and not interpreted.
    QCOMPARE(document.toPlainText(), text);
    // Every character has the same background: the tint when matching, none otherwise.
    const QTextBlock block = document.firstBlock();
    int covered = 0;
    // The fragment lengths are summed so that the check covers every character of the block.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        covered += fragment.length();
        const QBrush background = fragment.charFormat().background();
        if (tinted)
            QCOMPARE(background.color(), SearchHighlight::highlightColor());
        else
            QCOMPARE(background.style(), Qt::NoBrush);
    }
    QCOMPARE(covered, text.size());
}

void TestSearchHighlight::formatRanges()
{
    QVERIFY(SearchHighlight::highlightRanges(QStringLiteral("main"), QString()).isEmpty());
    QVERIFY(SearchHighlight::highlightRanges(QStringLiteral("main"), QStringLiteral("dev")).isEmpty());
    const QList<QTextLayout::FormatRange> ranges
        = SearchHighlight::highlightRanges(QStringLiteral("feature/main"), QStringLiteral("MAIN"));
    // There is one range over all 12 characters of "feature/main", not only over "main" at offset
    // 8.
    QCOMPARE(ranges.size(), 1);
    QCOMPARE(ranges.first().start, 0);
    QCOMPARE(ranges.first().length, 12);
    QCOMPARE(ranges.first().format.background().color(), SearchHighlight::highlightColor());
    QCOMPARE(SearchHighlight::highlightColor().alphaF(), 0.4f);
}

void TestSearchHighlight::widgetFollowsTheQueryOfItsRoot()
{
    QWidget root;
    auto *card = new QWidget(&root);
    auto *layout = new QVBoxLayout(card);
    QLabel *branch = makeLabel(QStringLiteral("feature/login"), card);
    QLabel *tag = makeLabel(QStringLiteral("v1.2.3"), card);
    // This label is never registered, so it stays untinted even though its text matches.
    QLabel *plain = makeLabel(QStringLiteral("feature/login"), card); // not decorated
    layout->addWidget(branch);
    layout->addWidget(tag);
    layout->addWidget(plain);
    SearchHighlight::highlightIfSearchMatch(branch, branch->text());
    SearchHighlight::highlightIfSearchMatch(tag, tag->text());
    root.resize(300, 200);
    root.show();

    // No search text anywhere yet.
    QCOMPARE(SearchHighlight::searchQuery(branch), QString());
    QVERIFY(!SearchHighlight::isHighlighted(branch));
    const QColor untinted = emptyCornerColor(*branch);
    QCOMPARE(untinted, QColor(Qt::black));

    // Setting the query on the root updates the registered descendants at once, without a call per
    // label.
    SearchHighlight::setSearchQuery(&root, QStringLiteral("LOGIN"));
    QCOMPARE(SearchHighlight::searchQuery(branch), QStringLiteral("LOGIN"));
    QVERIFY(SearchHighlight::isHighlighted(branch));
    QVERIFY(!SearchHighlight::isHighlighted(tag));
    QVERIFY(!SearchHighlight::isHighlighted(plain));
    const QColor tinted = emptyCornerColor(*branch);
    // Over black the tint reads with red above 80, green above 70 and blue below 20, while the
    // unregistered and non-matching labels stay black.
    QVERIFY2(tinted.red() > 80 && tinted.green() > 70 && tinted.blue() < 20, qPrintable(tinted.name()));
    QCOMPARE(emptyCornerColor(*tag), QColor(Qt::black));
    QCOMPARE(emptyCornerColor(*plain), QColor(Qt::black));

    // A new text for the same widget replaces the old one.
    SearchHighlight::highlightIfSearchMatch(branch, QStringLiteral("main"));
    QVERIFY(!SearchHighlight::isHighlighted(branch));
    QCOMPARE(emptyCornerColor(*branch), QColor(Qt::black));

    // Clearing the search clears every tint.
    SearchHighlight::highlightIfSearchMatch(branch, QStringLiteral("feature/login"));
    // An empty query removes the tint even from a label whose text matched.
    SearchHighlight::setSearchQuery(&root, QString());
    QVERIFY(!SearchHighlight::isHighlighted(branch));
    QCOMPARE(emptyCornerColor(*branch), QColor(Qt::black));
}

void TestSearchHighlight::tintFillsTheWholeFrameEvenWhenTheMatchIsCutOff()
{
    QWidget root;
    QLabel *label = makeLabel(QStringLiteral("a very long branch name that ends in needle"), &root);
    // At 40 px wide the matching word is clipped, but the whole text still decides the tint.
    label->setGeometry(0, 0, 40, 30); // far too narrow: "needle" is not visible
    SearchHighlight::highlightIfSearchMatch(label, label->text());
    SearchHighlight::setSearchQuery(&root, QStringLiteral("Needle"));
    root.resize(100, 50);
    root.show();
    QVERIFY(SearchHighlight::isHighlighted(label));
    const QImage image = label->grab().toImage();
    // Two opposite corners are both tinted, so the fill covers the whole frame, not only the
    // visible text.
    for (const QPoint &corner : { QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1) }) {
        const QColor color = image.pixelColor(corner);
        QVERIFY2(color.red() > 80 && color.blue() < 20, qPrintable(color.name()));
    }
}

void TestSearchHighlight::widgetMovedUnderAnotherRootUsesItsQuery()
{
    QWidget outer;
    QWidget inner(&outer);
    QWidget elsewhere;
    SearchHighlight::setSearchQuery(&outer, QStringLiteral("alpha"));
    SearchHighlight::setSearchQuery(&inner, QStringLiteral("beta"));

    QLabel *label = makeLabel(QStringLiteral("alpha"), &elsewhere);
    SearchHighlight::highlightIfSearchMatch(label, label->text());
    // The elsewhere widget has no query, so nothing matches.
    QVERIFY(!SearchHighlight::isHighlighted(label));

    // The nearest root wins.
    label->setParent(&inner);
    QCOMPARE(SearchHighlight::searchQuery(label), QStringLiteral("beta"));
    QVERIFY(!SearchHighlight::isHighlighted(label));
    // Under outer, the query "alpha" matches the label's text, and the tint updates on reparenting
    // alone.
    label->setParent(&outer);
    QVERIFY(SearchHighlight::isHighlighted(label));
    label->setParent(&elsewhere);
    QVERIFY(!SearchHighlight::isHighlighted(label));
}

QUORVANE_TEST_MAIN(TestSearchHighlight)

#include "tst_searchhighlight.moc"
