/*
 * Tests GitHubBridgeCredentialStore over two secret-store backends. On an in-memory backend it
 * checks the url and token entries through upsert, read, load and remove, and checks raw backend
 * items that load must refuse. On a keyring backend with no reachable session bus it checks that
 * upsert fails and that nothing is stored. load yields credentials only when both entries are
 * present and usable, while read still returns the stored text. The token text must never reach
 * the scan log or any file under the home directory.
 */
#include "common/ScanLogProbe.h"
#include "common/TestHome.h"
#include "platform/KeyringSecretStore.h"
#include "platform/MemorySecretStore.h"
#include "services/core/ScanLog.h"
#include "services/github/GitHubBridgeCredentialStore.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The leading and trailing blanks show that the store keeps the token as given: load and the
// backend bytes both match this exact value.
const QString kToken = QStringLiteral("  tok-3f9a  ");

} // namespace

class TestGitHubBridgeCredentialStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip()
    {
        QTemporaryDir logDir;
        // A fresh log per test makes the final search see only messages written during this test.
        const QString log = ScanLogProbe::useFreshLog(logDir.path());
        auto backend = std::make_shared<MemorySecretStore>();
        const GitHubBridgeCredentialStore store(backend);
        QCOMPARE(store.read(QStringLiteral("url")), std::nullopt);
        QCOMPARE(store.read(QStringLiteral("token")), std::nullopt);
        QCOMPARE(store.load(), std::nullopt);

        store.upsert(QStringLiteral("url"), QStringLiteral("https://bridge.example/"));
        // load needs both entries, so a url on its own still gives nullopt.
        QCOMPARE(store.load(), std::nullopt); // no token yet
        store.upsert(QStringLiteral("token"), kToken);
        const GitHubBridgeCredentials expected { QUrl(QStringLiteral("https://bridge.example/")), kToken };
        QCOMPARE(store.load(), std::optional(expected));
        // The token is stored as the UTF-8 bytes of the untrimmed value, under the service name
        // and the account "token".
        QCOMPARE(backend->read(QStringLiteral("Quorvane.GitHubBridge"), QStringLiteral("token")),
                 std::optional(kToken.toUtf8()));

        // A second upsert of url replaces the first and leaves the token untouched.
        store.upsert(QStringLiteral("url"), QStringLiteral("http://127.0.0.1:8080"));
        QCOMPARE(store.load()->url, QUrl(QStringLiteral("http://127.0.0.1:8080")));
        QCOMPARE(store.load()->token, kToken);

        store.remove(QStringLiteral("url"));
        QCOMPARE(store.load(), std::nullopt);
        // With the url gone load fails, yet the token entry stays readable.
        QCOMPARE(store.read(QStringLiteral("token")), std::optional(kToken));
        store.remove(QStringLiteral("token"));
        // Removing an item that is already gone must not fail, and afterwards the backend holds no
        // items.
        store.remove(QStringLiteral("token"));
        QCOMPARE(backend->itemCount(), 0);

        // Flushing first puts buffered messages into the file before it is searched.
        ScanLog::flush();
        QVERIFY(!ScanLogProbe::messages(log).join('\n').contains(QLatin1String("tok-3f9a")));
    }

    void unusableItems_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QByteArray>("token");
        // Each row leaves load returning nullopt: the space inside the host makes the URL
        // unparsable, and the bytes in the last row are not valid UTF-8.
        QTest::newRow("url does not parse") << QByteArray("http://exa mple.com/") << QByteArray("t");
        QTest::newRow("empty url") << QByteArray("") << QByteArray("t");
        QTest::newRow("empty token") << QByteArray("https://b.example") << QByteArray("");
        QTest::newRow("token not utf-8") << QByteArray("https://b.example") << QByteArray("\xff\xfe");
    }

    void unusableItems()
    {
        QFETCH(QByteArray, url);
        QFETCH(QByteArray, token);
        auto backend = std::make_shared<MemorySecretStore>();
        // Writing straight to the backend bypasses upsert, so values that upsert might refuse can
        // still be placed.
        backend->write(GitHubBridgeCredentialStore::kService, GitHubBridgeCredentialStore::kUrlAccount, url);
        backend->write(GitHubBridgeCredentialStore::kService, GitHubBridgeCredentialStore::kTokenAccount,
                       token);
        const GitHubBridgeCredentialStore store(backend);
        QCOMPARE(store.load(), std::nullopt);
        // The settings pane still shows a URL it cannot use.
        QCOMPARE(store.read(QStringLiteral("url")), std::optional(QString::fromUtf8(url)));
    }

    // Without a reachable keyring nothing is stored anywhere, in particular not in a plain-text
    // file under the home directory.
    void keyringWithoutSessionBusStoresNothing()
    {
        const QByteArray oldAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        // Pointing the session bus at a socket that does not exist makes the keyring unreachable.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvane-test-bus");
        const GitHubBridgeCredentialStore store(std::make_shared<KeyringSecretStore>());
        QString error;
        QVERIFY(!store.upsert(QStringLiteral("token"), kToken, &error));
        QCOMPARE(error, QStringLiteral("no keyring (Secret Service) is available"));
        QCOMPARE(store.read(QStringLiteral("token")), std::nullopt);
        store.remove(QStringLiteral("token"));
        // Every file under home is scanned, hidden ones and subdirectories included, so the token
        // cannot have fallen back to any file store.
        QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains("tok-3f9a"), qPrintable(file.fileName()));
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", oldAddress);
    }
};

QUORVANE_TEST_GUILESS_MAIN(TestGitHubBridgeCredentialStore)
#include "tst_githubbridgecredentialstore.moc"
