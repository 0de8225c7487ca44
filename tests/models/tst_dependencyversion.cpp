/*
 * Data-driven Qt tests for the version helpers of DependencyVersion: QtTest runs each test slot
 * once per row of its _data slot, handing the row's columns over through QFETCH and QTEST. The
 * parse rows fix how text becomes three numeric components or nothing. The infer rows fix how two
 * version texts map to an update kind, and the lowerThan rows fix how two texts are ordered.
 */
#include "common/TestHome.h"
#include "models/DependencyVersion.h"

#include <QtTest>

using Components = DependencyVersion::detail::Components;
// Registering the alias with the meta-type system is what lets QTest::addColumn and QFETCH carry
// Components values in a column.
Q_DECLARE_METATYPE(Components)

class TestDependencyVersion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void infer_data();
    void infer();
    void lowerThan_data();
    void lowerThan();
};

void TestDependencyVersion::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<Components>("components");

    QTest::newRow("plain") << "1.2.3" << true << Components { 1, 2, 3 };
    QTest::newRow("caret") << "^1.2.3" << true << Components { 1, 2, 3 };
    QTest::newRow("operator and v") << ">=v2.0" << true << Components { 2, 0, 0 };
    QTest::newRow("pre-release ignored") << "1.2.3-beta.4" << true << Components { 1, 2, 3 };
    // The missing third part is taken from the digits of the suffix: "1.2" gives 1 and 2, and the
    // 3 in "-beta.3" becomes the patch, whereas in the row above a complete 1.2.3 leaves the 4 of
    // its suffix unread.
    QTest::newRow("suffix digits fill in") << "1.2-beta.3" << true << Components { 1, 2, 3 };
    QTest::newRow("leading zeros") << "01.002" << true << Components { 1, 2, 0 };
    QTest::newRow("calendar") << "2024.01.05" << true << Components { 2024, 1, 5 };
    QTest::newRow("fourth part ignored") << "1.2.3.4" << true << Components { 1, 2, 3 };
    QTest::newRow("largest 64-bit") << "9223372036854775807.1" << true
                                    << Components { std::numeric_limits<qint64>::max(), 1, 0 };
    // A part too big for 64 bits counts as 0 while the parse still succeeds and the following
    // parts keep their places, here 1 as the minor; the next row, one above qint64 max, does the
    // same.
    QTest::newRow("overflow counts 0") << "99999999999999999999.1" << true << Components { 0, 1, 0 };
    QTest::newRow("just past the limit") << "9223372036854775808" << true << Components { 0, 0, 0 };
    // Digits from another script are not read as values, so the first and third pieces count 0
    // while the ASCII 2 stays the minor.
    QTest::newRow("other-script digits count 0 but keep their place")
        << QStringLiteral("\u0661.2.\u0663") << true << Components { 0, 2, 0 };
    QTest::newRow("mixed-script piece counts 0")
        << QStringLiteral("1\u06622.5") << true << Components { 0, 5, 0 };
    // The non-BMP digit joins the 1 and 2 into one piece, so that piece counts 0 and 5 becomes the
    // minor rather than a later part.
    QTest::newRow("digit outside the BMP holds a piece together")
        << QStringLiteral("1\U0001D7CF2.5") << true << Components { 0, 5, 0 };
    QTest::newRow("no digits") << "latest" << false << Components {};
    QTest::newRow("star") << "*" << false << Components {};
    QTest::newRow("empty") << "" << false << Components {};
}

void TestDependencyVersion::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, readable);
    const std::optional<Components> components = DependencyVersion::detail::parseVersionComponents(text);
    // The components are compared only when a value exists, because dereferencing an empty
    // optional is undefined.
    QCOMPARE(components.has_value(), readable);
    if (readable)
        QTEST(*components, "components");
}

// In these rows only an increase in the first differing component yields Major, Minor or Patch;
// equal versions, downgrades and an unreadable side all give Unknown.
void TestDependencyVersion::infer_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("latest");
    QTest::addColumn<DependencyUpdateType>("type");

    using T = DependencyUpdateType;
    QTest::newRow("major") << "1.2.3"
                           << "2.0.0" << T::Major;
    QTest::newRow("minor") << "1.2.3"
                           << "1.3.0" << T::Minor;
    QTest::newRow("patch") << "1.2.3"
                           << "1.2.4" << T::Patch;
    QTest::newRow("equal") << "1.2.3"
                           << "1.2.3" << T::Unknown;
    QTest::newRow("major downgrade") << "2.0.0"
                                     << "1.9.9" << T::Unknown;
    QTest::newRow("minor downgrade") << "1.4.0"
                                     << "1.3.9" << T::Unknown;
    QTest::newRow("patch downgrade") << "1.2.4"
                                     << "1.2.3" << T::Unknown;
    QTest::newRow("caret range") << "^1.2.3"
                                 << "1.4.0" << T::Minor;
    // "v1" reads as 1.0.0, so 1.0.1 differs first in the patch.
    QTest::newRow("v prefix") << "v1"
                              << "1.0.1" << T::Patch;
    QTest::newRow("x range") << "1.x"
                             << "2" << T::Major;
    QTest::newRow("suffix not compared") << "1.2.3-beta"
                                         << "1.2.3" << T::Unknown;
    QTest::newRow("release candidate") << "1.2.3-rc.1"
                                       << "1.2.4" << T::Patch;
    // Components compare as numbers: 10 is above 9, giving Minor, though "10" sorts before "9" as
    // text.
    QTest::newRow("numbers not text") << "1.9.0"
                                      << "1.10.0" << T::Minor;
    QTest::newRow("latest on the right") << "1.0.0"
                                         << "latest" << T::Unknown;
    QTest::newRow("star on the left") << "*"
                                      << "1.0.0" << T::Unknown;
    QTest::newRow("empty on the left") << ""
                                       << "1.0.0" << T::Unknown;
}

void TestDependencyVersion::infer()
{
    QFETCH(QString, current);
    QFETCH(QString, latest);
    QTEST(DependencyVersion::infer(current, latest), "type");
}

void TestDependencyVersion::lowerThan_data()
{
    // Each row is checked in both directions, so aLower and bLower both false means the two are
    // equal or one side cannot be read.
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("aLower");
    QTest::addColumn<bool>("bLower");

    QTest::newRow("numeric components") << "1.9.0"
                                        << "1.10.0" << true << false;
    QTest::newRow("missing parts are 0") << "1.0"
                                         << "1.0.0" << false << false;
    QTest::newRow("unreadable side") << "abc"
                                     << "1.0" << false << false;
    // The overflowing major counts 0, so {0, 1, 0} is below {1, 1, 0}.
    QTest::newRow("overflow is 0") << "99999999999999999999.1"
                                   << "1.1" << true << false;
    QTest::newRow("major decides") << "2.0.0"
                                   << "10.0.0" << true << false;
    QTest::newRow("patch decides") << "1.2.3"
                                   << "1.2.30" << true << false;
}

void TestDependencyVersion::lowerThan()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QTEST(DependencyVersion::isVersionLowerThan(a, b), "aLower");
    QTEST(DependencyVersion::isVersionLowerThan(b, a), "bLower");
}

QUORVANE_TEST_GUILESS_MAIN(TestDependencyVersion)
#include "tst_dependencyversion.moc"
