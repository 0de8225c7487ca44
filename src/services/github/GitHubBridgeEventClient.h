#pragma once

#include "services/github/GitHubBridgeCredentials.h"
#include "services/github/GitHubBridgeStreamMessage.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class GitHubBridgeLineFramer;
class GitHubBridgeSSEParser;
class NetworkPathMonitor;
class QNetworkAccessManager;
class QNetworkReply;
class SystemWakeMonitor;

// Keeps one Server-Sent-Events connection to the webhook bridge open between start() and stop()
// and hands every parsed message to the message handler, on the main thread, in stream order.
// A connection that ends, fails or is refused is retried after 1, 2, 4, 8, 16, 32 and then every
// 60 seconds; a wake from sleep or a change of the usable network interfaces reconnects at once.
// An accepted connection starts the back-off over only once it has proved itself by staying open
// for a while, whatever it delivered meanwhile, so a bridge that accepts, sends an event and then
// closes is not hammered.
// The bearer token is sent only to URLs that BridgeUrlPolicy allows, and never across a
// redirect: a redirect counts as a refused status. Every state change goes to the scan log.
class GitHubBridgeEventClient : public QObject
{
    Q_OBJECT

public:
    using CredentialsProvider = std::function<std::optional<GitHubBridgeCredentials>()>;
    using ConnectHandler = std::function<void()>;
    using MessageHandler = std::function<void(const GitHubBridgeStreamMessage &)>;

    struct Timing
    {
        // Length of one back-off second; tests shorten it.
        int backoffSecondMs = 1000;
        // Time allowed for the response headers of a connection.
        int responseTimeoutMs = 60000;
        // How long an accepted stream must stay open before the back-off starts over.
        int provenConnectionMs = 30000;
        // A longer line, or more bytes without a line feed, ends the connection.
        qsizetype maximumLineLength = 1024 * 1024;
    };

    static constexpr int kMaximumBackoffSeconds = 60;
    static constexpr int kMaximumReconnectAttempt = 6;
    // Texts from the server in log lines are cut to this many characters, after their secrets are
    // hidden.
    static constexpr int kMaximumLoggedTextLength = 300;

    // The credentials provider is asked again at every connection attempt. The monitors may be
    // null (no wake or network reports).
    GitHubBridgeEventClient(CredentialsProvider credentialsProvider, ConnectHandler connectHandler,
                            MessageHandler messageHandler, std::unique_ptr<SystemWakeMonitor> wakeMonitor,
                            std::unique_ptr<NetworkPathMonitor> pathMonitor, const Timing &timing,
                            QObject *parent = nullptr);
    ~GitHubBridgeEventClient() override;

    // Starts watching wake and network changes and connects; nothing when already started.
    void start();
    // Ends the connection and all watching; no handler is called afterwards.
    void stop();

    // The stream resource of a bridge base URL: "events" below an empty or "/" path, any other
    // path as it is.
    static QUrl streamUrl(const QUrl &baseUrl);
    // Seconds to wait before the next attempt after `previousAttempt` back-off steps.
    static int backoffSeconds(int previousAttempt);

    bool isStarted() const { return m_isStarted; }
    bool isStreamConnected() const { return m_isStreamConnected; }
    const std::optional<QString> &lastEventID() const { return m_lastEventID; }
    int reconnectAttempt() const { return m_reconnectAttempt; }
    bool isReconnectPending() const { return m_reconnectTimer.isActive(); }

Q_SIGNALS:
    // A reconnection was scheduled, `delaySeconds` back-off seconds from now (0: at once).
    void reconnectScheduled(int delaySeconds);

private:
    void connectToBridge();
    void scheduleReconnect(bool resetBackoff);
    void teardownActiveStream();
    void handleResponse(quint64 connection);
    void handleData(quint64 connection);
    void handleFinished(quint64 connection);
    void handlePathUpdate(bool satisfied, const QStringList &interfaceNames);
    void deliver(const GitHubBridgeStreamMessage &message);
    // Ends the current connection after a failure and retries with back-off.
    void failConnection(const QString &logLine);
    bool isCurrent(quint64 connection) const;

    CredentialsProvider m_credentialsProvider;
    ConnectHandler m_connectHandler;
    MessageHandler m_messageHandler;
    std::unique_ptr<SystemWakeMonitor> m_wakeMonitor;
    std::unique_ptr<NetworkPathMonitor> m_pathMonitor;
    Timing m_timing;

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<GitHubBridgeLineFramer> m_framer;
    std::unique_ptr<GitHubBridgeSSEParser> m_parser;
    bool m_responseHandled = false;
    QTimer m_reconnectTimer;
    QTimer m_responseTimer;
    QTimer m_provenTimer;

    std::optional<QString> m_lastEventID;
    int m_reconnectAttempt = 0;
    bool m_isStarted = false;
    // Changes with every connection attempt and at stop; callbacks of older ones do nothing.
    quint64 m_connectionSerial = 0;
    bool m_didReceiveInitialPathUpdate = false;
    bool m_isStreamConnected = false;
    std::optional<QStringList> m_lastPathInterfaceNames;
};
