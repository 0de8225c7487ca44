/*
 * Tests SymbolIcons, which draws named symbols as QIcons in a tint colour, and checks that every
 * symbol name the application's sources use is known and draws visible pixels. The source scan is
 * a small bracket-aware text parser. bracketed cuts out the text up to a matching closing bracket,
 * splitArguments splits at top-level commas, and literalsIn pulls out the contents of string
 * literals. symbolNamesInSources combines them for three kinds of use and maps each name to a file
 * that uses it.
 */
#include "common/TestHome.h"
#include "views/common/SymbolIcons.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// Colours are compared as exact RGBA values, so antialiased edge pixels are not counted.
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

// Any pixel with nonzero alpha counts, so even a faint glyph passes.
bool hasInk(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

// `source` from `open` (just after an opening bracket) up to its matching closing bracket.
QString bracketed(const QString &source, qsizetype open, QChar opening, QChar closing)
{
    // depth starts at 1 because the opening bracket is already consumed. For example, with open
    // just after the '(' in f("a)", b), the result is "a)", b, since the bracket inside the string
    // is skipped.
    int depth = 1;
    bool inString = false;
    for (qsizetype i = open; i < source.size(); ++i) {
        const QChar c = source.at(i);
        if (inString) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                inString = false;
        } else if (c == u'"') {
            inString = true;
        } else if (c == opening) {
            ++depth;
        } else if (c == closing && --depth == 0) {
            return source.mid(open, i - open);
        }
    }
    // With no matching close the result is empty, the same as an empty bracket pair.
    return {};
}

// The top-level comma-separated arguments of an argument list.
QStringList splitArguments(const QString &arguments)
{
    // All three bracket kinds share one depth. For example, a, f(b, c), "d,e" gives three items,
    // with their leading spaces kept.
    QStringList result;
    int depth = 0;
    bool inString = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QChar c = arguments.at(i);
        if (inString) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                inString = false;
        } else if (c == u'"') {
            inString = true;
        } else if (c == u'(' || c == u'{' || c == u'[') {
            ++depth;
        } else if (c == u')' || c == u'}' || c == u']') {
            --depth;
        } else if (c == u',' && depth == 0) {
            result.append(arguments.mid(start, i - start));
            start = i + 1;
        }
    }
    // The last piece is always appended, so empty input gives one empty string.
    result.append(arguments.mid(start));
    return result;
}

QStringList literalsIn(const QString &code)
{
    // A literal is a quote, then any run of non-quote characters or backslash pairs, then a quote;
    // the capture keeps the escapes as written.
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    QStringList result;
    for (const QRegularExpressionMatch &match : literal.globalMatch(code))
        result.append(match.captured(1));
    return result;
}

// Every symbol name the application's sources use, with the files that use them:
// - literals given to the functions and widgets that take a symbol name, at that argument;
// - literals returned by functions whose name says they give a symbol or an icon;
// - in the views, every literal shaped like a dotted symbol name ("arrow.up.circle.fill"),
//   wherever it stands (elsewhere such literals name D-Bus services, hosts and files).
QHash<QString, QString> symbolNamesInSources(const QString &root)
{
    struct Sink
    {
        // callee is the function or type name as written in a call; argument is the zero-based
        // position holding the symbol name.
        const char *callee;
        int argument;
    };
    static const Sink sinks[] = {
        { "SymbolIcons::icon", 0 },
        { "SymbolGlyph", 0 },
        { "setSymbolName", 0 },
        { "setSymbol", 0 },
        { "RepositoryInlineActionIcon", 0 },
        { "RepositoryHeaderActionIcon", 0 },
        { "RepositoryHeaderStatusIcon", 0 },
        { "setSystemImage", 0 },
        { "domainPill", 0 },
        { "ToolbarPillButton", 1 },
        { "CollapsibleSubsection", 1 },
        { "RepositoryInlineStateRow", 2 },
    };
    // This matches the head of a QString function whose name contains Symbol, symbol, Icon or
    // icon, ending just after the opening brace, so bracketed can cut out the body.
    static const QRegularExpression symbolFunction(QStringLiteral(
        R"(\bQString\s+(?:\w+::)*\w*(?:[Ss]ymbol|[Ii]con)\w*\s*\([^;{]*\)\s*(?:const\s*)?\{)"));
    // Dotted lower-case words; a leading digit or "v" and a digit is a version, not a symbol.
    static const QRegularExpression dotted(QStringLiteral(R"(^(?!v?\d)[a-z][a-z0-9]*(\.[a-z0-9]+)+$)"));
    // Dotted literals that name other things.
    static const QSet<QString> notSymbols
        = { QStringLiteral("github.com"), QStringLiteral("www.github.com"), QStringLiteral("index.lock") };

    QHash<QString, QString> names;
    QDirIterator files(root, { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // The file that defines the symbols is skipped, so only names used elsewhere are
        // collected.
        if (path.endsWith(QLatin1String("/SymbolIcons.cpp")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString source = QString::fromUtf8(file.readAll());
        // Each name keeps one path; a later file overwrites an earlier one, so the report shows
        // the last file found.
        const auto add = [&](const QString &name) {
            names.insert(name, path);
        };

        for (const Sink &sink : sinks) {
            // The lookbehind rejects an identifier character or colon before the callee, so
            // "setSymbol" is not found inside "Foo::setSymbol(". The \s*\( also stops it matching
            // the start of "setSymbolName(".
            const QRegularExpression call(QStringLiteral(R"((?<![\w:])%1\s*\()")
                                              .arg(QRegularExpression::escape(QLatin1String(sink.callee))));
            for (const QRegularExpressionMatch &match : call.globalMatch(source)) {
                const QStringList arguments
                    = splitArguments(bracketed(source, match.capturedEnd(), u'(', u')'));
                // A call with too few arguments contributes nothing.
                if (sink.argument < arguments.size()) {
                    for (const QString &name : literalsIn(arguments.at(sink.argument)))
                        add(name);
                }
            }
        }
        for (const QRegularExpressionMatch &match : symbolFunction.globalMatch(source)) {
            const QString body = bracketed(source, match.capturedEnd(), u'{', u'}');
            // Only each return expression up to its semicolon is searched for literals.
            static const QRegularExpression returned(QStringLiteral(R"(\breturn\b([^;]*);)"));
            for (const QRegularExpressionMatch &statement : returned.globalMatch(body)) {
                for (const QString &name : literalsIn(statement.captured(1)))
                    add(name);
            }
        }
        for (const QString &literal : literalsIn(source)) {
            // Only files under a views directory contribute bare dotted literals.
            if (path.contains(QLatin1String("/views/")) && dotted.match(literal).hasMatch()
                && !notSymbols.contains(literal))
                add(literal);
        }
    }
    // An empty literal is not a name.
    names.remove(QString());
    return names;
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
        // At scale 2 the pixmap is 64x64 device pixels, so the checks run at both densities.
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

    void everySymbolTheSourcesNameDraws()
    {
        // The scan covers the whole source tree, so a new symbol used anywhere must also be
        // drawable.
        const QHash<QString, QString> names = symbolNamesInSources(QStringLiteral(QUORVANE_SOURCE_DIR));
        // The scan finds names of each kind of use: returned, given to a widget, given to a
        // status pill, given as a later argument.
        for (const char *expected :
             { "checkmark.circle.fill", "clock", "gearshape", "equal", "shippingbox", "server.rack",
               "clock.arrow.circlepath", "magnifyingglass", "arrow.triangle.2.circlepath", "list.bullet" })
            QVERIFY2(names.contains(QLatin1String(expected)), expected);
        for (auto it = names.cbegin(); it != names.cend(); ++it) {
            // A failure message names both the symbol and a file that uses it.
            const QString where = it.key() + QStringLiteral(" (") + it.value() + u')';
            QVERIFY2(SymbolIcons::isKnown(it.key()), qPrintable(where));
            const QIcon icon = SymbolIcons::icon(it.key(), Qt::white);
            QVERIFY2(!icon.isNull(), qPrintable(where));
            QVERIFY2(hasInk(icon.pixmap(QSize(16, 16)).toImage()), qPrintable(where));
        }
    }

    void disabledIconIsFainter()
    {
        const QIcon icon = SymbolIcons::icon(QStringLiteral("checkmark.circle.fill"), Qt::green);
        // Both modes come from the same icon at the same size and scale, so only the mode differs.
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
        // This changes the application palette, and the change stays in force for the rest of the
        // run.
        QApplication::setPalette(palette);
        const QImage image
            = SymbolIcons::icon(QStringLiteral("arrow.up.circle.fill")).pixmap(32, 32).toImage();
        // With no tint, the icon takes the palette's window text colour.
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
        // Only a non-null icon and a non-null 24 px pixmap are required.
        QVERIFY(!icon.isNull());
        QVERIFY(!icon.pixmap(24, 24).isNull());
    }
};

QUORVANE_TEST_MAIN(TestSymbolIcons)
#include "tst_symbolicons.moc"
