/*
 * Builds the factory that the scanner calls to create its GitHub bridge client. Each call wires a
 * system credential store, wake and network monitors, and default timing into a new client. The
 * client is hidden behind the scanner's BridgeEventClient interface.
 */
#include "services/scanning/GitHubBridgeClientFactory.h"

#include "platform/LogindWakeMonitor.h"
#include "platform/NetworkInformationPathMonitor.h"
#include "services/github/GitHubBridgeCredentialStore.h"
#include "services/github/GitHubBridgeEventClient.h"

namespace {

// The scanner's view of the client.
class ScannerBridgeClient : public BridgeEventClient
{
public:
    explicit ScannerBridgeClient(std::unique_ptr<GitHubBridgeEventClient> client)
        : m_client(std::move(client))
    { }

    // Start and stop go straight to the owned client, which is destroyed with this wrapper.
    void start() override { m_client->start(); }
    void stop() override { m_client->stop(); }

private:
    std::unique_ptr<GitHubBridgeEventClient> m_client;
};

} // namespace

namespace GitHubBridgeClientFactory {

RepositoryScanner::BridgeClientFactory create()
{
    return [](std::function<void()> connectHandler,
              std::function<void(const GitHubBridgeStreamMessage &)> messageHandler)
               -> std::unique_ptr<BridgeEventClient> {
        // The store is captured by value in the loader, so credentials are loaded whenever the
        // client calls it, not once here.
        const GitHubBridgeCredentialStore store = GitHubBridgeCredentialStore::system();
        auto client = std::make_unique<GitHubBridgeEventClient>(
            [store] { return store.load(); }, std::move(connectHandler), std::move(messageHandler),
            std::make_unique<LogindWakeMonitor>(), std::make_unique<NetworkInformationPathMonitor>(),
            GitHubBridgeEventClient::Timing {});
        return std::make_unique<ScannerBridgeClient>(std::move(client));
    };
}

} // namespace GitHubBridgeClientFactory
