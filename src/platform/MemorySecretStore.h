#pragma once

#include "platform/SecretStore.h"

#include <QHash>
#include <QPair>

// Secrets kept in memory for the life of the object; for tests and runs that must not touch
// the user's keyring.
class MemorySecretStore : public SecretStore
{
public:
    std::optional<QByteArray> read(const QString &service, const QString &account) override;
    bool write(const QString &service, const QString &account, const QByteArray &value,
               QString *error = nullptr) override;
    void remove(const QString &service, const QString &account) override;

    int itemCount() const { return int(m_items.size()); }

private:
    QHash<QPair<QString, QString>, QByteArray> m_items;
};
