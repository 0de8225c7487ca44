/*
 * Keeps each secret in a hash keyed by the pair of service and account, so writing an existing
 * pair replaces its value.
 */
#include "platform/MemorySecretStore.h"

std::optional<QByteArray> MemorySecretStore::read(const QString &service, const QString &account)
{
    const auto it = m_items.constFind({ service, account });
    if (it == m_items.constEnd())
        return std::nullopt;
    return *it;
}

bool MemorySecretStore::write(const QString &service, const QString &account, const QByteArray &value,
                              QString *)
{
    // Never fails, so the error text is never set.
    m_items.insert({ service, account }, value);
    return true;
}

void MemorySecretStore::remove(const QString &service, const QString &account)
{
    m_items.remove({ service, account });
}
