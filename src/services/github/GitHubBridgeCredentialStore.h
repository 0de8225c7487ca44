#pragma once

#include "services/github/GitHubBridgeCredentials.h"

#include <QString>

#include <memory>
#include <optional>

class SecretStore;

// The bridge URL and token, kept only in a secret store (the user's keyring in the app) as two
// items of the service "Quorvane.GitHubBridge", accounts "url" and "token", each holding the
// UTF-8 bytes of its text. No cache: every call goes to the store. Values are neither trimmed
// nor validated here, and never logged.
class GitHubBridgeCredentialStore
{
public:
    static const QString kService;
    static const QString kUrlAccount;
    static const QString kTokenAccount;

    explicit GitHubBridgeCredentialStore(std::shared_ptr<SecretStore> backend);
    // Over the user's keyring.
    static GitHubBridgeCredentialStore system();

    // Credentials only when the URL text parses and the token is not empty.
    std::optional<GitHubBridgeCredentials> load() const;
    // The stored text; none when missing, unreadable or not valid UTF-8.
    std::optional<QString> read(const QString &account) const;
    // False when the store kept nothing; `error`, when given, then says why.
    bool upsert(const QString &account, const QString &value, QString *error = nullptr) const;
    void remove(const QString &account) const;

private:
    std::shared_ptr<SecretStore> m_backend;
};
