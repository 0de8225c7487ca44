/*
 * Checks the version label and AppVersionInfo with data-driven Qt Test cases. It covers fixed-form
 * labels across time zones and locales, and how current() reads bundle values and the modification
 * time of a file in a temporary directory. It also checks the main bundle against values fixed at
 * build time, and equality with absent and shifted dates. Each *_data method fills rows that the
 * test of the same name fetches by column name.
 */
#include "AppBundle.h"
#include "AppVersionDisplay.h"
#include "AppVersionInfo.h"
#include "common/TestHome.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using OptionalDate = std::optional<QDateTime>;
// Makes the optional date type known to Qt's meta-type system, so that QVariant can hold it.
Q_DECLARE_METATYPE(OptionalDate)

namespace {

QDateTime at(int year, int month, int day, int hour, int minute, int second, const QTimeZone &zone)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), zone);
}

// Fixed offsets of +1 h and -5 h with no daylight saving, so the expected wall-clock times do not
// depend on the host's zone or the time of year.
const QTimeZone plusOne(3600);
const QTimeZone minusFive(-5 * 3600);

} // namespace

class TestAppVersion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void label_data()
    {
        QTest::addColumn<AppVersionInfo>("info");
        QTest::addColumn<QTimeZone>("zone");
        QTest::addColumn<QString>("expected");
        // 14:07:09 at +01:00 is 13:07:09 UTC, which the next row shows at -05:00 as 08:07:09.
        const QDateTime built = at(2026, 3, 5, 14, 7, 9, plusOne);
        QTest::newRow("version, build and date")
            << AppVersionInfo("1.4.0", "27", built) << plusOne
            << QStringLiteral("v1.4.0 (27) \u2022 build 2026-03-05 14:07:09");
        QTest::newRow("same date, other zone")
            << AppVersionInfo("1.4.0", "27", built) << minusFive
            << QStringLiteral("v1.4.0 (27) \u2022 build 2026-03-05 08:07:09");
        QTest::newRow("24-hour clock")
            << AppVersionInfo("2.0", "100", at(2025, 12, 31, 23, 59, 59, plusOne)) << plusOne
            << QStringLiteral("v2.0 (100) \u2022 build 2025-12-31 23:59:59");
        // 03:04:05 UTC minus five hours goes back past midnight to 22:04:05 on the previous day,
        // so the date must change too, and single digits stay zero-padded.
        QTest::newRow("zero-padded, across midnight")
            << AppVersionInfo("0.1.0", "0", at(2026, 1, 2, 3, 4, 5, QTimeZone::utc())) << minusFive
            << QStringLiteral("v0.1.0 (0) \u2022 build 2026-01-01 22:04:05");
        QTest::newRow("no date") << AppVersionInfo("0", "0", std::nullopt) << plusOne
                                 << QStringLiteral("v0 (0) \u2022 build unknown");
        // The version texts are inserted unchanged: an empty short version leaves a bare "v".
        QTest::newRow("texts as given") << AppVersionInfo("", "beta 3", std::nullopt) << plusOne
                                        << QStringLiteral("v (beta 3) \u2022 build unknown");
    }
    void label()
    {
        QFETCH(AppVersionInfo, info);
        QFETCH(QTimeZone, zone);
        QFETCH(QString, expected);
        QCOMPARE(AppVersionDisplay::label(info, zone), expected);
    }

    void labelIgnoresTheUserLocale()
    {
        const AppVersionInfo info("1.4.0", "27", at(2026, 3, 5, 14, 7, 9, plusOne));
        const QLocale previous;
        // A locale whose own digit and date forms differ from the fixed form; the label must come
        // out the same as under the US locale.
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
        const QString label = AppVersionDisplay::label(info, plusOne);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString usLabel = AppVersionDisplay::label(info, plusOne);
        // Restores the default locale so that later tests are unaffected.
        QLocale::setDefault(previous);
        QCOMPARE(label, QStringLiteral("v1.4.0 (27) \u2022 build 2026-03-05 14:07:09"));
        QCOMPARE(usLabel, label);
    }

    void currentReadsTheBundle_data()
    {
        QTest::addColumn<QVariantMap>("info");
        QTest::addColumn<bool>("withExecutable");
        QTest::addColumn<QString>("shortVersion");
        QTest::addColumn<QString>("buildVersion");
        const QString shortKey = QStringLiteral("CFBundleShortVersionString");
        const QString buildKey = QStringLiteral("CFBundleVersion");
        QTest::newRow("both keys") << QVariantMap { { shortKey, "1.4.0" }, { buildKey, "27" } } << true
                                   << "1.4.0"
                                   << "27";
        QTest::newRow("no keys, no executable") << QVariantMap() << false << "0"
                                                << "0";
        // An integer 27 is not text, so the build falls back to "0"; the next row does the same
        // with the double 1.4 for the short version.
        QTest::newRow("numeric build")
            << QVariantMap { { shortKey, "1.4.0" }, { buildKey, 27 } } << true << "1.4.0"
            << "0";
        QTest::newRow("numeric version")
            << QVariantMap { { shortKey, 1.4 }, { buildKey, "27" } } << false << "0"
            << "27";
    }
    void currentReadsTheBundle()
    {
        QFETCH(QVariantMap, info);
        QFETCH(bool, withExecutable);
        QFETCH(QString, shortVersion);
        QFETCH(QString, buildVersion);

        // Each row gets a fresh directory. Without withExecutable the file is never created, so
        // the expected date stays absent.
        QTemporaryDir dir;
        QString executable = dir.filePath(QStringLiteral("quorvane"));
        OptionalDate expectedDate;
        if (withExecutable) {
            const QDateTime modified = at(2026, 3, 5, 14, 7, 9, plusOne);
            QFile file(executable);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The time is set explicitly, so the expected date is exact rather than the moment of
            // the write.
            QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
            file.close();
            expectedDate = modified;
        }

        const AppVersionInfo current = AppVersionInfo::current(AppBundle(info, executable));
        QCOMPARE(current, AppVersionInfo(shortVersion, buildVersion, expectedDate));
        const QString date
            = withExecutable ? QStringLiteral("2026-03-05 14:07:09") : QStringLiteral("unknown");
        // The date text matches the set time because the label is read in the same +01:00 zone the
        // time was written in.
        QCOMPARE(AppVersionDisplay::label(current, plusOne),
                 QStringLiteral("v%1 (%2) \u2022 build %3").arg(shortVersion, buildVersion, date));
    }

    void bundleWithoutExecutablePath()
    {
        // A default bundle has no keys and no executable path, so all three parts take their
        // fallbacks.
        QCOMPARE(AppVersionDisplay::label(AppVersionInfo::current(AppBundle()), plusOne),
                 QStringLiteral("v0 (0) \u2022 build unknown"));
    }

    void mainBundleIsThisBuild()
    {
        const AppBundle bundle = AppBundle::main();
        QCOMPARE(bundle.executablePath(), QCoreApplication::applicationFilePath());
        const AppVersionInfo info = AppVersionInfo::current(bundle);
        // The expected values come from macros defined outside this file. An empty build number
        // means the bundle carries none, so "0" is expected.
        const QString build = QStringLiteral(EXPECTED_BUILD_NUMBER);
        QCOMPARE(info.shortVersion(), QStringLiteral(EXPECTED_VERSION));
        QCOMPARE(info.buildVersion(), build.isEmpty() ? QStringLiteral("0") : build);
        QVERIFY(info.buildDate().has_value());
        // Compared with the modification time read again through QFileInfo.
        QCOMPARE(*info.buildDate(), QFileInfo(bundle.executablePath()).lastModified());

        const QString label = AppVersionDisplay::label(info, QTimeZone::systemTimeZone());
        // All three routes to the label must agree in the system time zone.
        QCOMPARE(info.displayLabel(), label);
        QCOMPARE(AppVersionDisplay::current(bundle), label);
    }

    void equality_data()
    {
        QTest::addColumn<AppVersionInfo>("a");
        QTest::addColumn<AppVersionInfo>("b");
        QTest::addColumn<bool>("equal");
        const QDateTime date = at(2026, 3, 5, 14, 7, 9, plusOne);
        QTest::newRow("no dates") << AppVersionInfo("1", "2", std::nullopt)
                                  << AppVersionInfo("1", "2", std::nullopt) << true;
        // The same instant in another zone still counts as equal.
        QTest::newRow("same instant")
            << AppVersionInfo("1", "2", date) << AppVersionInfo("1", "2", date.toTimeZone(minusFive)) << true;
        QTest::newRow("one date absent")
            << AppVersionInfo("1", "2", date) << AppVersionInfo("1", "2", std::nullopt) << false;
        QTest::newRow("other date") << AppVersionInfo("1", "2", date)
                                    << AppVersionInfo("1", "2", date.addSecs(1)) << false;
        QTest::newRow("other version")
            << AppVersionInfo("1", "2", date) << AppVersionInfo("1.0", "2", date) << false;
        QTest::newRow("other build") << AppVersionInfo("1", "2", date) << AppVersionInfo("1", "3", date)
                                     << false;
    }
    void equality()
    {
        QFETCH(AppVersionInfo, a);
        QFETCH(AppVersionInfo, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        // The != operator is checked as well, as the negation of ==.
        QCOMPARE(a != b, !equal);
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestAppVersion)
#include "tst_app_version.moc"
