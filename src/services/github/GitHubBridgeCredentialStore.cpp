/*
 * Keeps the bridge URL and token as two UTF-8 items under a fixed service name in a SecretStore
 * backend, and loads them back as one credentials value.
 */
#include "services/github/GitHubBridgeCredentialStore.h"

#include "platform/KeyringSecretStore.h"

#include <QStringDecoder>

const QString GitHubBridgeCredentialStore::kService = QStringLiteral("Quorvane.GitHubBridge");
const QString GitHubBridgeCredentialStore::kUrlAccount = QStringLiteral("url");
const QString GitHubBridgeCredentialStore::kTokenAccount = QStringLiteral("token");

GitHubBridgeCredentialStore::GitHubBridgeCredentialStore(std::shared_ptr<SecretStore> backend)
    : m_backend(std::move(backend))
{ }

GitHubBridgeCredentialStore GitHubBridgeCredentialStore::system()
{
    return GitHubBridgeCredentialStore(std::make_shared<KeyringSecretStore>());
}

std::optional<GitHubBridgeCredentials> GitHubBridgeCredentialStore::load() const
{
    const std::optional<QString> urlText = read(kUrlAccount);
    if (!urlText || urlText->isEmpty())
        return std::nullopt;
    // The URL is parsed strictly before the token is even read, so an unusable URL means no token
    // read, and an empty item of either kind counts as missing.
    const QUrl url(*urlText, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const std::optional<QString> token = read(kTokenAccount);
    if (!token || token->isEmpty())
        return std::nullopt;
    return GitHubBridgeCredentials { url, *token };
}

std::optional<QString> GitHubBridgeCredentialStore::read(const QString &account) const
{
    const std::optional<QByteArray> bytes = m_backend->read(kService, account);
    if (!bytes)
        return std::nullopt;
    // Stateless decoding treats each item on its own. ConvertInitialBom keeps a leading byte-order
    // mark as a character instead of dropping it, and any invalid UTF-8 makes the whole item
    // unreadable.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool GitHubBridgeCredentialStore::upsert(const QString &account, const QString &value, QString *error) const
{
    return m_backend->write(kService, account, value.toUtf8(), error);
}

void GitHubBridgeCredentialStore::remove(const QString &account) const
{
    // The backend's outcome is not passed back to the caller.
    m_backend->remove(kService, account);
}
