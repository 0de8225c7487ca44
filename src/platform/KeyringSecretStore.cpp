#include "platform/KeyringSecretStore.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

// Runs the job to its end and leaves it for the caller to inspect.
void runToEnd(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job.start();
    // A job that fails at once (no keyring backend) finishes inside start().
    if (!finished)
        loop.exec();
}

} // namespace

std::optional<QByteArray> KeyringSecretStore::read(const QString &service, const QString &account)
{
    QKeychain::ReadPasswordJob job(service);
    job.setKey(account);
    runToEnd(job);
    if (job.error() != QKeychain::NoError)
        return std::nullopt;
    return job.binaryData();
}

void KeyringSecretStore::write(const QString &service, const QString &account, const QByteArray &value)
{
    QKeychain::WritePasswordJob job(service);
    job.setKey(account);
    job.setBinaryData(value);
    runToEnd(job);
}

void KeyringSecretStore::remove(const QString &service, const QString &account)
{
    QKeychain::DeletePasswordJob job(service);
    job.setKey(account);
    runToEnd(job);
}
