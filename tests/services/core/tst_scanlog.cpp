#include "common/ScanLogProbe.h"
#include "common/TestFiles.h"
#include "common/TestHome.h"
#include "services/core/ScanLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

constexpr qint64 Limit = 8 * 1024 * 1024;
// "[2026-12-14T00:46:44Z] " before the message, a line feed after it.
constexpr qint64 LineOverhead = 24;

void writeAndFlush(const QString &message)
{
    ScanLog::write(message);
    ScanLog::flush();
}

} // namespace

class TestScanLog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

    // Points the log at a fresh file of this test's own.
    void useFreshLog()
    {
        m_path = ScanLogProbe::useFreshLog(m_dir.filePath(
            QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('/')
            + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
    }

private Q_SLOTS:
    void sanitize_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char *name, const QString &message, const QString &expected) {
            QTest::newRow(name) << message << expected;
        };
        row("plain", QStringLiteral("FAIL(128) git status at /r \u2014 café ✓"),
            QStringLiteral("FAIL(128) git status at /r \u2014 café ✓"));
        row("line breaks and tab", QStringLiteral("a\nb\r\nc\td"), QStringLiteral("a\\nb\\r\\nc\\td"));
        row("other controls",
            QStringLiteral("\x1b[0m\x7f") + QChar(0x85) + QChar(0) + QChar(0x2028) + QChar(0x2029),
            QStringLiteral("\\u{1b}[0m\\u{7f}\\u{85}\\u{0}\\u{2028}\\u{2029}"));
        row("bidi controls",
            QStringLiteral("a") + QChar(0x061C) + QChar(0x200E) + QChar(0x200F) + QChar(0x202A)
                + QChar(0x202B) + QChar(0x202C) + QChar(0x202D) + QChar(0x202E) + QChar(0x2066)
                + QChar(0x2067) + QChar(0x2068) + QChar(0x2069) + QStringLiteral("b"),
            QStringLiteral("a\\u{61c}\\u{200e}\\u{200f}\\u{202a}\\u{202b}\\u{202c}\\u{202d}\\u{202e}"
                           "\\u{2066}\\u{2067}\\u{2068}\\u{2069}b"));
        row("other format characters stay", QStringLiteral("a\u200db\u00adc"),
            QStringLiteral("a\u200db\u00adc"));
        row("backslash kept", QStringLiteral("C:\\new"), QStringLiteral("C:\\new"));
        row("user and password", QStringLiteral("fetch https://user:s3cret@github.com/o/r.git failed"),
            QStringLiteral("fetch https://***@github.com/o/r.git failed"));
        row("token only", QStringLiteral("https://ghp_abc123@github.com/o/r"),
            QStringLiteral("https://***@github.com/o/r"));
        row("at sign in password", QStringLiteral("https://u:p@ss@host.example:8443/x"),
            QStringLiteral("https://***@host.example:8443/x"));
        row("several URLs", QStringLiteral("ssh://git@h/a http://h/b https://t@h"),
            QStringLiteral("ssh://***@h/a http://h/b https://***@h"));
        row("no credentials", QStringLiteral("https://github.com/o/r.git git@github.com:o/r.git"),
            QStringLiteral("https://github.com/o/r.git git@github.com:o/r.git"));
        row("slash in password",
            QStringLiteral("fatal: unable to access 'https://alice:ab/SECRET@host/o/r.git/': 403"),
            QStringLiteral("fatal: unable to access 'https://***@host/o/r.git/': 403"));
        row("question mark and hash in password", QStringLiteral("https://u:p?w#x@host/r"),
            QStringLiteral("https://***@host/r"));
        row("query token", QStringLiteral("FAIL git fetch https://host/o/r.git?access_token=SECRET&x=1 — no"),
            QStringLiteral("FAIL git fetch https://host/o/r.git — no"));
        row("query ends at a quote", QStringLiteral("'https://host/r?token=SECRET': error"),
            QStringLiteral("'https://host/r': error"));
        row("fragment token", QStringLiteral("https://host/cb#access_token=SECRET"),
            QStringLiteral("https://host/cb"));
        row("credentials and query", QStringLiteral("https://u:SECRET@host/r?sig=SECRET"),
            QStringLiteral("https://***@host/r"));
        // Without escaping, an "@" in a query cannot be told from one in a password.
        row("at sign in the query hides too much, not too little",
            QStringLiteral("https://github.com/o/r?email=a@b.c git@github.com:o/r.git"),
            QStringLiteral("https://***@b.c git@github.com:o/r.git"));
        row("both",
            QStringLiteral("fatal: unable to access 'https://x-access-token:tok@github.com/o/r/':\nerror"),
            QStringLiteral("fatal: unable to access 'https://***@github.com/o/r/':\\nerror"));
        // Credentials that tools print outside URLs.
        const QString gho = QStringLiteral("gho_16C7e42F292c6912E7710c838347Ae178B4a");
        row("GitHub token prefixes",
            QStringLiteral("ghp_abcDEF123 gho_x ghu_y ghs_z ghr_w github_pat_11AB_cd"),
            QStringLiteral("ghp_*** gho_*** ghu_*** ghs_*** ghr_*** github_pat_***"));
        row("prefixed token inside other text",
            QStringLiteral("GH_TOKEN=") + gho + QStringLiteral(";x=(") + gho + QStringLiteral(")"),
            QStringLiteral("GH_TOKEN=***;x=(gho_***)"));
        row("prefix inside a word is no token", QStringLiteral("highs_low xghp_abc"),
            QStringLiteral("highs_low xghp_abc"));
        row("authorization header to the end of its line",
            QStringLiteral("gh: HTTP 401\n> Authorization: Bearer ") + gho + QStringLiteral(" extra\n< done"),
            QStringLiteral("gh: HTTP 401\\n> Authorization: ***\\n< done"));
        row("authorization header in any case and quoted",
            QStringLiteral("{\"authorization\": \"Basic dXNlcjpwYXNz\"} and PROXY-AUTHORIZATION:x"),
            QStringLiteral("{\"authorization\": ***"));
        row("bearer value", QStringLiteral("sent bearer abc.DEF-ghi_jkl~/+= to host"),
            QStringLiteral("sent bearer *** to host"));
        row("token values",
            QStringLiteral("token 0123456789abcdef token=s3cr3tvalue TOKEN: \"a1b2c3d4e5\" "
                           "access_token=abcdefghijklmnopqrstuvwxyz"),
            QStringLiteral("token *** token=*** TOKEN: \"***\" access_token=***"));
        row("token followed by prose",
            QStringLiteral(
                "error validating token: expired; the token in GH_TOKEN is invalid; tokens 12345678"),
            QStringLiteral(
                "error validating token: expired; the token in GH_TOKEN is invalid; tokens 12345678"));
    }

    void sanitize()
    {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(ScanLog::sanitize(message), expected);
    }

    // The value of every credential key is hidden; prose after such a word stays. A row with a
    // cut goes through excerpt() first, as the call sites that shorten a text for a line do.
    void hidesCredentialValues_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("cut");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char *name, const QString &message, const QString &expected, int cut = -1) {
            QTest::newRow(name) << message << cut << expected;
        };
        row("npm _authToken", QStringLiteral("_authToken=npm_AbCdEf123"), QStringLiteral("_authToken=***"));
        row("npm registry _authToken",
            QStringLiteral("npm error //registry.npmjs.org/:_authToken=npm_AbCdEf123 is invalid"),
            QStringLiteral("npm error //registry.npmjs.org/:_authToken=*** is invalid"));
        row("npm registry _authToken in a URL", QStringLiteral("https://npm.example/:_authToken=abc"),
            QStringLiteral("https://npm.example/:_authToken=***"));
        row("npmrc line with blanks", QStringLiteral("_authToken = abcdef"),
            QStringLiteral("_authToken = ***"));
        row("authToken", QStringLiteral("{\"authToken\":\"s3cret\"}"),
            QStringLiteral("{\"authToken\":\"***\"}"));
        row("auth_token", QStringLiteral("auth_token: 1a2b3c4d5e rest"),
            QStringLiteral("auth_token: *** rest"));
        row("apitoken", QStringLiteral("APITOKEN=xyz"), QStringLiteral("APITOKEN=***"));
        row("client_secret", QStringLiteral("oauth: client_id=Iv1.abc&client_secret=0a1b2c3d4e&grant=x"),
            QStringLiteral("oauth: client_id=Iv1.abc&client_secret=***&grant=x"));
        row("client secret quoted", QStringLiteral("{\"client_secret\": \"s3cr3t\"}"),
            QStringLiteral("{\"client_secret\": \"***\"}"));
        row("api_key", QStringLiteral("api_key=abc&b=1"), QStringLiteral("api_key=***&b=1"));
        row("password", QStringLiteral("mysql --password=hunter2 failed"),
            QStringLiteral("mysql --password=*** failed"));
        row("passwd", QStringLiteral("PASSWD=letmein;"), QStringLiteral("PASSWD=***;"));
        row("short token assigned", QStringLiteral("token=abc"), QStringLiteral("token=***"));
        row("percent-encoded value", QStringLiteral("token=abc%2Fdef/g+h%3D=x rest"),
            QStringLiteral("token=*** rest"));
        row("percent-encoded from the start", QStringLiteral("password=%40bc!d&e next"),
            QStringLiteral("password=*** next"));
        row("percent-encoded value ends at a quote", QStringLiteral("'api_key=ab%2Bcd!e' x"),
            QStringLiteral("'api_key=***' x"));
        row("percent-encoded after a blank", QStringLiteral("token ab%2Fc"), QStringLiteral("token ***"));
        row("double-quoted value", QStringLiteral("{\"password\": \"p@ss w0rd!\", \"user\": \"u\"}"),
            QStringLiteral("{\"password\": \"***\", \"user\": \"u\"}"));
        row("escaped quote inside a value", QStringLiteral("\"token\": \"a\\\"b c\" x"),
            QStringLiteral("\"token\": \"***\" x"));
        row("single-quoted value", QStringLiteral("api_key='a b c' x"), QStringLiteral("api_key='***' x"));
        row("empty quoted value", QStringLiteral("password: \"\""), QStringLiteral("password: \"\""));
        // GitHub tokens wherever they begin.
        const QString gho = QStringLiteral("gho_16C7e42F292c6912E7710c838347Ae178B4a");
        const QString ghp = QStringLiteral("ghp_aB3dE5fG7hJ9kL1mN3pQ5rS7tU9vW1xY3zA5");
        row("token glued to a word", QStringLiteral("x") + ghp + QStringLiteral(" 9") + gho,
            QStringLiteral("xghp_*** 9gho_***"));
        row("fine-grained token glued to a word",
            QStringLiteral("valuegithub_pat_11ABCDEFG0123456789abc_defGHI012jklMNO345"),
            QStringLiteral("valuegithub_pat_***"));
        row("percent-encoded authorization header",
            QStringLiteral("fatal: bad header Authorization%3A%20token%20") + ghp + QStringLiteral(" end"),
            QStringLiteral("fatal: bad header Authorization%3A%20token%20ghp_*** end"));
        row("percent-encoded bearer", QStringLiteral("https-header=Bearer%20") + gho + QStringLiteral("&x=1"),
            QStringLiteral("https-header=Bearer%20gho_***&x=1"));
        row("percent-encoded bearer in a URL's path",
            QStringLiteral("fatal: unable to access 'https://proxy.example/v1/Bearer%20") + ghp
                + QStringLiteral("/o/r.git/': 400"),
            QStringLiteral(
                "fatal: unable to access 'https://proxy.example/v1/Bearer%20ghp_***/o/r.git/': 400"));
        row("short token after a percent escape", QStringLiteral("a%3Dghs_abc"),
            QStringLiteral("a%3Dghs_***"));
        // Prose.
        row("token bucket", QStringLiteral("token bucket refilled"), QStringLiteral("token bucket refilled"));
        row("password prompt", QStringLiteral("password prompt failed"),
            QStringLiteral("password prompt failed"));
        row("password question", QStringLiteral("Password for 'https://github.com': "),
            QStringLiteral("Password for 'https://github.com': "));
        row("word after a colon", QStringLiteral("invalid api_key: missing"),
            QStringLiteral("invalid api_key: missing"));
        row("key inside a word", QStringLiteral("mytoken=abc passwords=abc"),
            QStringLiteral("mytoken=abc passwords=abc"));
        row("possessive", QStringLiteral("the token's scope"), QStringLiteral("the token's scope"));
        // Hidden before the cut: the part left of a secret cut in two no longer looks like one.
        row("token across the cut", QStringLiteral("x token ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
            QStringLiteral("x token ***"), 11);
        row("cut inside the hidden value", QStringLiteral("x token ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
            QStringLiteral("x token *"), 9);
        row("URL credentials across the cut", QStringLiteral("https://alice:SECRETPASSWORD@github.com/o/r"),
            QStringLiteral("https://***@git"), 15);
        row("GitHub token across the cut", QStringLiteral("ghp_abcdefghijklmnopqrstuvwxyz0123456789"),
            QStringLiteral("ghp_***"), 12);
        row("no cut when it fits", QStringLiteral("token=abc"), QStringLiteral("token=***"), 9);
        row("no half surrogate pair", QStringLiteral("ab\U0001F600"), QStringLiteral("ab"), 3);
    }

    void hidesCredentialValues()
    {
        QFETCH(QString, message);
        QFETCH(int, cut);
        QFETCH(QString, expected);
        QCOMPARE(ScanLog::sanitize(cut < 0 ? message : ScanLog::excerpt(message, cut)), expected);
    }

    // Runs first, while the default location is still in use.
    void firstLineCreatesTheDirectoryAndFile()
    {
        const QString path = QDir::homePath() + QLatin1String("/.config/quorvane/scan.log");
        QVERIFY(!QFileInfo::exists(QFileInfo(path).path()));
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        writeAndFlush(QStringLiteral("first\nline"));
        const qint64 after = QDateTime::currentSecsSinceEpoch();

        const QByteArray line = TestFiles::readAll(path);
        QCOMPARE(ScanLogProbe::messages(path), QStringList { QStringLiteral("first\\nline") });
        const QDateTime time = QDateTime::fromString(QString::fromLatin1(line.mid(1, 20)), Qt::ISODate);
        QCOMPARE(time.timeSpec(), Qt::UTC);
        QVERIFY(time.toSecsSinceEpoch() >= before && time.toSecsSinceEpoch() <= after);
    }

    void rotatesOnlyPastTheLimit_data()
    {
        QTest::addColumn<qint64>("overshoot");
        QTest::newRow("line fills the file to exactly 8 MiB") << qint64(0);
        QTest::newRow("line would pass 8 MiB by one byte") << qint64(1);
    }

    void rotatesOnlyPastTheLimit()
    {
        useFreshLog();
        QFETCH(qint64, overshoot);
        const QString message = QStringLiteral("edge");
        const qint64 initial = Limit - (LineOverhead + message.size()) + overshoot;
        {
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(initial));
        }
        writeAndFlush(message);
        const QString rotated = m_path + QLatin1String(".1");
        if (overshoot > 0) {
            QCOMPARE(QFileInfo(rotated).size(), initial);
            QCOMPARE(ScanLogProbe::messages(m_path), QStringList { message });
            return;
        }
        QCOMPARE(QFileInfo(m_path).size(), Limit);
        QVERIFY(!QFileInfo::exists(rotated));

        // A full file rotates before the next line of any length.
        writeAndFlush(QString());
        QCOMPARE(QFileInfo(rotated).size(), Limit);
        QCOMPARE(ScanLogProbe::messages(m_path), QStringList { QString() });
    }

    void capsALineAtWholeCharacters_data()
    {
        constexpr int Cap = 64 * 1024;
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("at the cap") << QString(Cap, QLatin1Char('x')) << QString(Cap, QLatin1Char('x'));
        QTest::newRow("past the cap")
            << QString(Cap + 1000, QLatin1Char('x'))
            << QString(QString(Cap, QLatin1Char('x')) + QStringLiteral("[\u2026 1000 bytes cut]"));
        // 80,001 bytes; the byte at the cap is the second of a two-byte character.
        QTest::newRow("two-byte characters") << QString(QLatin1Char('a') + QString(40000, QChar(0xe9)))
                                             << QString(QLatin1Char('a') + QString(32767, QChar(0xe9))
                                                        + QStringLiteral("[\u2026 14466 bytes cut]"));
        QTest::newRow("escapes count")
            << QString(Cap, QLatin1Char('\n'))
            << QString(QStringLiteral("\\n").repeated(Cap / 2) + QStringLiteral("[\u2026 65536 bytes cut]"));
    }

    void capsALineAtWholeCharacters()
    {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(ScanLog::sanitize(message), expected);
    }

    // Far below the rotation limit: one event never pushes the rest of the log out.
    void oversizedLineIsCutInTheFile()
    {
        useFreshLog();
        writeAndFlush(QString(Limit, QLatin1Char('x')));
        QCOMPARE(ScanLogProbe::messages(m_path),
                 QStringList { QString(64 * 1024, QLatin1Char('x'))
                               + QStringLiteral("[\u2026 %1 bytes cut]").arg(Limit - 64 * 1024) });
    }

    // Lines quote tool output, so only the owner may read the log, in either generation.
    void logFilesAreOwnerOnly()
    {
        useFreshLog();
        const mode_t previous = ::umask(022);
        writeAndFlush(QStringLiteral("one"));
        QCOMPARE(TestFiles::permissions(m_path), 0600);
        // Reopened at its full size, so the next line rotates it.
        QVERIFY(QFile::resize(m_path, Limit));
        ScanLog::setLogFilePathForTesting(m_path);
        writeAndFlush(QStringLiteral("two"));
        QCOMPARE(TestFiles::permissions(m_path + QLatin1String(".1")), 0600);
        QCOMPARE(TestFiles::permissions(m_path), 0600);

        // A log left readable by an earlier version is made private when it is next opened.
        const QString earlier = m_path + QLatin1String(".earlier");
        {
            QFile file(earlier);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(::chmod(QFile::encodeName(earlier).constData(), 0644) == 0);
        ScanLog::setLogFilePathForTesting(earlier);
        writeAndFlush(QStringLiteral("three"));
        ::umask(previous);
        QCOMPARE(TestFiles::permissions(earlier), 0600);
    }

    // An earlier version left both generations readable by others; the older one would keep that
    // mode until the next rotation replaced it.
    void existingLogFilesBecomeOwnerOnlyWhenOpened_data()
    {
        QTest::addColumn<bool>("current");
        QTest::newRow("both files") << true;
        QTest::newRow("older generation only") << false;
    }

    void existingLogFilesBecomeOwnerOnlyWhenOpened()
    {
        QFETCH(bool, current);
        useFreshLog();
        const QString rotated = m_path + QLatin1String(".1");
        const auto create = [](const QString &path, const QByteArray &text) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(text) == text.size()
                && ::chmod(QFile::encodeName(path).constData(), 0644) == 0;
        };
        const QByteArray older("[2020-01-01T00:00:00Z] older\n");
        QVERIFY(create(rotated, older));
        if (current)
            QVERIFY(create(m_path, "[2020-01-01T00:00:01Z] earlier\n"));
        ScanLog::setLogFilePathForTesting(m_path);
        writeAndFlush(QStringLiteral("now"));
        QCOMPARE(TestFiles::permissions(m_path), 0600);
        QCOMPARE(TestFiles::permissions(rotated), 0600);
        QCOMPARE(TestFiles::readAll(rotated), older);
        QCOMPARE(ScanLogProbe::messages(m_path).last(), QStringLiteral("now"));
    }

    void continuesAnExistingFile()
    {
        useFreshLog();
        {
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[2020-01-01T00:00:00Z] earlier run\n");
        }
        writeAndFlush(QStringLiteral("this run"));
        QCOMPARE(ScanLogProbe::messages(m_path),
                 (QStringList { QStringLiteral("earlier run"), QStringLiteral("this run") }));
    }

    void reopensAFileThatVanishedOrMoved()
    {
        useFreshLog();
        writeAndFlush(QStringLiteral("one"));
        QVERIFY(QFile::remove(m_path));
        writeAndFlush(QStringLiteral("two"));
        QCOMPARE(ScanLogProbe::messages(m_path), QStringList { QStringLiteral("two") });

        const QString moved = m_path + QLatin1String(".moved");
        QVERIFY(QFile::rename(m_path, moved));
        writeAndFlush(QStringLiteral("three"));
        QCOMPARE(ScanLogProbe::messages(m_path), QStringList { QStringLiteral("three") });
        QCOMPARE(ScanLogProbe::messages(moved), QStringList { QStringLiteral("two") });
    }

    void concurrentWritersKeepLinesWholeAndInCallOrder()
    {
        useFreshLog();
        constexpr int threads = 4;
        constexpr int perThread = 300;
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t) {
            writers.emplace_back([t] {
                for (int i = 0; i < perThread; ++i)
                    ScanLog::write(QStringLiteral("%1 %2\nsecond part").arg(t).arg(i));
            });
        }
        for (std::thread &writer : writers)
            writer.join();
        ScanLog::flush();

        const QStringList lines = ScanLogProbe::messages(m_path);
        QCOMPARE(lines.size(), threads * perThread);
        int next[threads] = {};
        for (const QString &line : lines) {
            const QStringList parts = line.split(QLatin1Char(' '));
            QCOMPARE(parts.size(), 3);
            const int t = parts.at(0).toInt();
            QCOMPARE(parts.at(1), QStringLiteral("%1\\nsecond").arg(next[t]++));
        }
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestScanLog)
#include "tst_scanlog.moc"
