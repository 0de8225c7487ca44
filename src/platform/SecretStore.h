#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A per-user store of small secrets, each addressed by a service and an account name. Calls
// are synchronous: a failed read is no value, a failed write or removal leaves the store as it
// was. Only a write says why it failed, so the user learns that nothing was kept.
// Implementations never log the secrets.
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    virtual std::optional<QByteArray> read(const QString &service, const QString &account) = 0;
    // Adds the item, or replaces the value of an existing one. False when nothing was stored;
    // `error`, when given, then holds a short reason to show the user.
    virtual bool write(const QString &service, const QString &account, const QByteArray &value,
                       QString *error = nullptr)
        = 0;
    // A missing item is no error.
    virtual void remove(const QString &service, const QString &account) = 0;
};
