#include "common/TestHome.h"
#include "views/common/SymbolIcons.h"

#include <QApplication>
#include <QTest>

namespace {

int pixelsOfColour(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).rgba() == colour.rgba())
                ++count;
        }
    }
    return count;
}

} // namespace

class TestSymbolIcons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statusSymbolsAreDrawnInTheirTint_data()
    {
        QTest::addColumn<QString>("name");
        // Every name GitRepository::statusIcon() returns.
        for (const char *name :
             { "checkmark.circle.fill", "exclamationmark.triangle.fill", "exclamationmark.octagon.fill",
               "pencil.circle.fill", "arrow.up.circle.fill", "arrow.down.circle.fill",
               "arrow.left.arrow.right.circle.fill" })
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void statusSymbolsAreDrawnInTheirTint()
    {
        QFETCH(QString, name);
        QVERIFY(SymbolIcons::isKnown(name));
        const QColor orange(255, 149, 0);
        const QIcon icon = SymbolIcons::icon(name, orange);
        QVERIFY(!icon.isNull());
        for (const qreal scale : { 1.0, 2.0 }) {
            const QImage image = icon.pixmap(QSize(32, 32), scale).toImage();
            QCOMPARE(image.size(), QSize(32, 32) * scale);
            // A solid body in the tint with a white glyph on it.
            QVERIFY(pixelsOfColour(image, orange) > image.width() * image.height() / 4);
            QVERIFY(pixelsOfColour(image, Qt::white) > 0);
        }
        // Each symbol has its own picture.
        for (const QString &other : SymbolIcons::knownNames()) {
            if (other != name)
                QVERIFY(SymbolIcons::icon(other, orange).pixmap(32, 32).toImage()
                        != icon.pixmap(32, 32).toImage());
        }
    }

    void disabledIconIsFainter()
    {
        const QIcon icon = SymbolIcons::icon(QStringLiteral("checkmark.circle.fill"), Qt::green);
        const QImage normal = icon.pixmap(QSize(32, 32), 1.0, QIcon::Normal).toImage();
        const QImage disabled = icon.pixmap(QSize(32, 32), 1.0, QIcon::Disabled).toImage();
        // A point of the circle above the check mark.
        QCOMPARE(qAlpha(normal.pixel(16, 6)), 255);
        QVERIFY(qAlpha(disabled.pixel(16, 6)) < 128);
    }

    void untintedIconsUseThePaletteText()
    {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::WindowText, QColor(10, 200, 30));
        QApplication::setPalette(palette);
        const QImage image
            = SymbolIcons::icon(QStringLiteral("arrow.up.circle.fill")).pixmap(32, 32).toImage();
        QVERIFY(pixelsOfColour(image, QColor(10, 200, 30)) > 0);
    }

    void unknownNamesGiveNoIcon()
    {
        QVERIFY(!SymbolIcons::isKnown(QStringLiteral("no.such.symbol")));
        QVERIFY(SymbolIcons::icon(QStringLiteral("no.such.symbol")).isNull());
    }

    void themeBackedSymbolsAlwaysHaveAPicture()
    {
        // With or without an icon theme on the machine.
        const QIcon icon = SymbolIcons::icon(QStringLiteral("arrow.clockwise"), Qt::red);
        QVERIFY(!icon.isNull());
        QVERIFY(!icon.pixmap(24, 24).isNull());
    }
};

QUORVANE_TEST_MAIN(TestSymbolIcons)
#include "tst_symbolicons.moc"
