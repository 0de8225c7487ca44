#pragma once

#include <QString>
#include <QUrl>

// What the bridge client needs to connect: the bridge base URL and the bearer token.
struct GitHubBridgeCredentials
{
    QUrl url;
    // Never empty; exactly as stored.
    QString token;

    friend bool operator==(const GitHubBridgeCredentials &, const GitHubBridgeCredentials &) = default;
};
