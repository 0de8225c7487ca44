#include "common/TestHome.h"
#include "services/dependencies/OutdatedListReader.h"

#include <QtTest>

using Updates = QList<DependencyUpdate>;
Q_DECLARE_METATYPE(Updates)

namespace {

DependencyUpdate python(const QString &package, const QString &current, const QString &latest,
                        DependencyUpdateType type)
{
    return DependencyUpdate(DependencyEcosystem::Python, package, current, latest, type,
                            DependencyUpdateOrigin::Unknown);
}

} // namespace

class TestOutdatedListReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<Updates>("expected");

        QTest::newRow("pip array")
            << R"([{"name":"requests","version":"2.30.0","latest_version":"2.32.3","latest_filetype":"wheel"}])"
            << true << Updates { python("requests", "2.30.0", "2.32.3", DependencyUpdateType::Minor) };
        QTest::newRow("equal versions skipped")
            << R"([{"name":"a","version":"1.0","latest_version":"1.0"}])" << true << Updates {};
        QTest::newRow("number version") << R"([{"name":"a","version":2,"latest_version":"3.0"}])" << true
                                        << Updates { python("a", "2", "3.0", DependencyUpdateType::Major) };
        QTest::newRow("empty name falls back to package")
            << R"([{"name":"","package":"b","current":"1.0.0","latest":"1.0.1"}])" << true
            << Updates { python("b", "1.0.0", "1.0.1", DependencyUpdateType::Patch) };
        QTest::newRow("missing field skipped")
            << R"([{"name":"a","version":"1.0"},{"name":"c","from":"1","to":"2"}])" << true
            << Updates { python("c", "1", "2", DependencyUpdateType::Major) };
        QTest::newRow("array keeps a downgrade")
            << R"([{"name":"a","version":"2.0","latest_version":"1.0"}])" << true
            << Updates { python("a", "2.0", "1.0", DependencyUpdateType::Unknown) };
        QTest::newRow("object form") << R"({"x":{"current":"1.0","wanted":"1.1"},"y":"not an object"})"
                                     << true
                                     << Updates { python("x", "1.0", "1.1", DependencyUpdateType::Minor) };
        QTest::newRow("object drops a downgrade")
            << R"({"x":{"current":"2.0","latest":"1.0"}})" << true << Updates {};
        QTest::newRow("string element")
            << R"([{"name":"a","version":"1","latest_version":"2"},"x"])" << false << Updates {};
        QTest::newRow("empty array") << "[]" << true << Updates {};
        QTest::newRow("empty object") << "{}" << true << Updates {};
        QTest::newRow("bare number") << "3" << false << Updates {};
        QTest::newRow("warning before json") << "WARNING: x\n[]" << false << Updates {};
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        QFETCH(Updates, expected);
        const std::optional<Updates> updates
            = DependencyScanner::parseOutdatedJSON(text, DependencyEcosystem::Python);
        QCOMPARE(updates.has_value(), readable);
        if (readable)
            QCOMPARE(*updates, expected);
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestOutdatedListReader)
#include "tst_outdatedlistreader.moc"
