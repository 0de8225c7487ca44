#pragma once

#include "services/scanning/RepositoryScanner.h"

// The bridge client the application runs: credentials from the user's keyring, resume from
// logind, network changes from QNetworkInformation.
namespace GitHubBridgeClientFactory {

RepositoryScanner::BridgeClientFactory create();

} // namespace GitHubBridgeClientFactory
