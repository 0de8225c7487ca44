#pragma once

#include "platform/SecretStore.h"

// The user's keyring through QtKeychain (the Secret Service over D-Bus on Linux). The
// plain-text fallback of QtKeychain is never used: without a keyring nothing is stored and
// nothing is read. Each call waits for its keyring job in a local event loop, so it must run
// on a thread with an event loop (the main thread).
class KeyringSecretStore : public SecretStore
{
public:
    std::optional<QByteArray> read(const QString &service, const QString &account) override;
    bool write(const QString &service, const QString &account, const QByteArray &value,
               QString *error = nullptr) override;
    void remove(const QString &service, const QString &account) override;
};
