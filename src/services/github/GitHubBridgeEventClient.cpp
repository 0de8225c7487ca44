/*
 * Keeps one server-sent-events stream to the bridge open and hands each parsed message to the
 * owner. connectToBridge fetches credentials, checks the URL and starts a GET. The reply then
 * flows through handleResponse for the status, handleData for framing, decoding and parsing, and
 * deliver to the handler. Every attempt takes a new m_connectionSerial that its reply callbacks
 * capture, so callbacks of a replaced or torn-down reply do nothing. Failures go through
 * failConnection to the backoff timer, which calls connectToBridge again. Nothing connects before
 * start, and stop undoes it.
 */
#include "services/github/GitHubBridgeEventClient.h"

#include "platform/NetworkPathMonitor.h"
#include "platform/SystemWakeMonitor.h"
#include "services/core/ScanLog.h"
#include "services/github/BridgeUrlPolicy.h"
#include "services/github/GitHubBridgeLineFramer.h"
#include "services/github/GitHubBridgeSSEParser.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace {

QString clipped(const QString &text)
{
    return ScanLog::excerpt(text, GitHubBridgeEventClient::kMaximumLoggedTextLength);
}

QNetworkRequest streamRequest(const GitHubBridgeCredentials &credentials,
                              const std::optional<QString> &lastEventID)
{
    QNetworkRequest request(GitHubBridgeEventClient::streamUrl(credentials.url));
    // The token must never follow a redirect to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Caching is disabled in both directions, so the stream is never answered from or written to a
    // cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Authorization", "Bearer " + credentials.token.toUtf8());
    request.setRawHeader("Accept", "text/event-stream");
    // The id of the last delivered message is sent back on reconnect, following the event-stream
    // convention, so the server can resume after it.
    if (lastEventID)
        request.setRawHeader("Last-Event-ID", QByteArray("") + lastEventID->toUtf8());
    return request;
}

} // namespace

GitHubBridgeEventClient::GitHubBridgeEventClient(CredentialsProvider credentialsProvider,
                                                 ConnectHandler connectHandler, MessageHandler messageHandler,
                                                 std::unique_ptr<SystemWakeMonitor> wakeMonitor,
                                                 std::unique_ptr<NetworkPathMonitor> pathMonitor,
                                                 const Timing &timing, QObject *parent)
    : QObject(parent)
    , m_credentialsProvider(std::move(credentialsProvider))
    , m_connectHandler(std::move(connectHandler))
    , m_messageHandler(std::move(messageHandler))
    , m_wakeMonitor(std::move(wakeMonitor))
    , m_pathMonitor(std::move(pathMonitor))
    , m_timing(timing)
    , m_network(new QNetworkAccessManager(this))
{
    // Redirects are refused on the manager as well as per request, so a 3xx reply arrives as a
    // plain status and fails in handleResponse.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_reconnectTimer.setSingleShot(true);
    m_reconnectTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &GitHubBridgeEventClient::connectToBridge);
    m_responseTimer.setSingleShot(true);
    connect(&m_responseTimer, &QTimer::timeout, this, [this] {
        failConnection(
            QStringLiteral("BRIDGE stream error no response within %1 ms").arg(m_timing.responseTimeoutMs));
    });
    m_provenTimer.setSingleShot(true);
    // After a stream stays connected for provenConnectionMs, the backoff restarts from its first
    // step; a stream that drops sooner keeps its count.
    connect(&m_provenTimer, &QTimer::timeout, this, [this] {
        if (m_isStreamConnected)
            m_reconnectAttempt = 0;
    });
}

GitHubBridgeEventClient::~GitHubBridgeEventClient()
{
    // Stopping and bumping the serial first turns any callback still queued for the old reply into
    // a no-op.
    m_isStarted = false;
    ++m_connectionSerial;
    teardownActiveStream();
}

void GitHubBridgeEventClient::start()
{
    if (m_isStarted)
        return;
    ScanLog::write(QStringLiteral("BRIDGE client start"));
    m_isStarted = true;
    // Reset so that the first path report after this start is only recorded, never taken as a
    // change.
    m_didReceiveInitialPathUpdate = false;
    if (m_wakeMonitor)
        connect(m_wakeMonitor.get(), &SystemWakeMonitor::resumed, this, [this] { scheduleReconnect(true); });
    if (m_pathMonitor) {
        connect(m_pathMonitor.get(), &NetworkPathMonitor::pathUpdated, this,
                &GitHubBridgeEventClient::handlePathUpdate);
        m_pathMonitor->start();
    }
    connectToBridge();
}

void GitHubBridgeEventClient::stop()
{
    ScanLog::write(QStringLiteral("BRIDGE client stop"));
    m_isStarted = false;
    ++m_connectionSerial;
    teardownActiveStream();
    m_reconnectTimer.stop();
    if (m_pathMonitor) {
        m_pathMonitor->stop();
        disconnect(m_pathMonitor.get(), nullptr, this, nullptr);
    }
    if (m_wakeMonitor)
        disconnect(m_wakeMonitor.get(), nullptr, this, nullptr);
}

QUrl GitHubBridgeEventClient::streamUrl(const QUrl &baseUrl)
{
    QUrl url = baseUrl;
    const QString path = url.path();
    if (path.isEmpty() || path == QLatin1String("/"))
        url.setPath(QStringLiteral("/events"));
    return url;
}

// Example, given a large enough maximum: previous attempt 0 gives 1 s, 1 gives 2 s and 3 gives 8
// s, capped at kMaximumBackoffSeconds. Negative values count as 0, and from
// kMaximumReconnectAttempt on the maximum is returned without shifting.
int GitHubBridgeEventClient::backoffSeconds(int previousAttempt)
{
    if (previousAttempt >= kMaximumReconnectAttempt)
        return kMaximumBackoffSeconds;
    return std::min(1 << std::max(previousAttempt, 0), kMaximumBackoffSeconds);
}

void GitHubBridgeEventClient::connectToBridge()
{
    if (!m_isStarted)
        return;
    const quint64 attempt = ++m_connectionSerial;
    // The keyring may run an event loop, in which the owner may stop or delete this client: the
    // provider is called from a copy, and nothing of this object is touched once it is gone.
    const QPointer<GitHubBridgeEventClient> self(this);
    const CredentialsProvider provider = m_credentialsProvider;
    const std::optional<GitHubBridgeCredentials> credentials = provider();
    // Any of these means the client was deleted, stopped or superseded while the provider ran, so
    // this attempt is abandoned.
    if (!self || !m_isStarted || attempt != m_connectionSerial)
        return;
    // No retry is scheduled here; only start, a wake or a network path change leads back to
    // connectToBridge.
    if (!credentials) {
        ScanLog::write(QStringLiteral("BRIDGE client missing credentials"));
        return;
    }
    ScanLog::write(QStringLiteral("BRIDGE client connect to ")
                   + BridgeUrlPolicy::displayString(credentials->url));
    const QUrl url = streamUrl(credentials->url);
    if (!BridgeUrlPolicy::isAllowed(url)) {
        // Like missing credentials: retrying cannot help until they change.
        ScanLog::write(QStringLiteral("BRIDGE client refused URL; the token is sent only over https or to a "
                                      "loopback host"));
        teardownActiveStream();
        return;
    }
    // The fresh framer and parser ensure no partial line or event from the old stream carries into
    // the new one.
    teardownActiveStream();
    m_reconnectTimer.stop();
    m_framer = std::make_unique<GitHubBridgeLineFramer>(m_timing.maximumLineLength);
    m_parser = std::make_unique<GitHubBridgeSSEParser>();
    m_responseHandled = false;
    QNetworkReply *reply = m_network->get(streamRequest(*credentials, m_lastEventID));
    m_reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, attempt] { handleResponse(attempt); });
    connect(reply, &QIODevice::readyRead, this, [this, attempt] { handleData(attempt); });
    connect(reply, &QNetworkReply::finished, this, [this, attempt] { handleFinished(attempt); });
    m_responseTimer.start(m_timing.responseTimeoutMs);
}

bool GitHubBridgeEventClient::isCurrent(quint64 connection) const
{
    // teardownActiveStream clears the reply pointer, so a matching serial alone does not make a
    // connection current.
    return m_isStarted && connection == m_connectionSerial && m_reply;
}

void GitHubBridgeEventClient::handleResponse(quint64 connection)
{
    // metaDataChanged, readyRead and finished can all call this, but the status is acted on once
    // per reply.
    if (!isCurrent(connection) || m_responseHandled)
        return;
    const QVariant statusAttribute = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid())
        return; // No response yet (the reply failed before any header arrived).
    m_responseHandled = true;
    m_responseTimer.stop();
    const int status = statusAttribute.toInt();
    if (status != 200) {
        failConnection(QStringLiteral("BRIDGE stream HTTP status %1").arg(status));
        return;
    }
    ScanLog::write(QStringLiteral("BRIDGE stream connected"));
    m_isStreamConnected = true;
    // A 200 alone proves little: some proxies and broken bridges accept and close at once.
    m_provenTimer.start(m_timing.provenConnectionMs);
    if (m_connectHandler) {
        const QPointer<GitHubBridgeEventClient> self(this);
        m_connectHandler();
        if (!self)
            return;
    }
}

void GitHubBridgeEventClient::handleData(quint64 connection)
{
    // Called first so data that arrives before metaDataChanged is not lost; bytes before a 200 are
    // not read.
    handleResponse(connection);
    if (!isCurrent(connection) || !m_isStreamConnected)
        return;
    const QPointer<GitHubBridgeEventClient> self(this);
    const QList<QByteArray> lines = m_framer->append(m_reply->readAll());
    for (const QByteArray &bytes : lines) {
        const std::optional<QString> line = GitHubBridgeLineFramer::decode(bytes);
        // A line that is not valid UTF-8 is skipped instead of ending the stream.
        if (!line)
            continue;
        if (std::optional<GitHubBridgeStreamMessage> message = m_parser->feed(*line)) {
            deliver(*message);
            // The handler may have stopped or even destroyed the client.
            if (!self || !isCurrent(connection))
                return;
        }
    }
    // Checked after the complete lines are delivered, so events already framed still reach the
    // handler before the connection closes.
    if (m_framer->hasOverflowed())
        failConnection(QStringLiteral("BRIDGE stream line longer than %1 bytes; closing the connection")
                           .arg(m_framer->maximumLineLength()));
}

void GitHubBridgeEventClient::deliver(const GitHubBridgeStreamMessage &message)
{
    // Stored before the handler runs, so a reconnect triggered from inside the handler already
    // sends this id.
    m_lastEventID = message.lastEventID();
    if (message.isResync()) {
        ScanLog::write(QStringLiteral("BRIDGE stream parsed resync reason=")
                       + clipped(message.reason().value_or(QStringLiteral("unknown"))));
    } else {
        // An event alone proves nothing: a bridge that sends one and closes must still back off.
        const GitHubBridgeEvent &event = message.event();
        ScanLog::write(QStringLiteral("BRIDGE stream parsed github event=%1 action=%2 repo=%3 number=%4")
                           .arg(clipped(event.event), clipped(event.action), clipped(event.repoFullName),
                                QString::number(event.number)));
    }
    m_messageHandler(message);
}

void GitHubBridgeEventClient::handleFinished(quint64 connection)
{
    // Bytes and status still waiting are handled first.
    handleData(connection);
    if (!isCurrent(connection))
        return;
    // Reached only when no status has been seen yet. If the finished reply now carries one, it is
    // handled here, and a non-200 status fails the connection and ends this call.
    if (!m_responseHandled) {
        handleResponse(connection);
        if (!isCurrent(connection))
            return;
    }
    // A clean end of the stream is treated like an error, so both cases back off and reconnect.
    if (m_reply->error() != QNetworkReply::NoError)
        failConnection(QStringLiteral("BRIDGE stream error ") + clipped(m_reply->errorString()));
    else
        failConnection(QStringLiteral("BRIDGE stream ended"));
}

void GitHubBridgeEventClient::failConnection(const QString &logLine)
{
    ScanLog::write(logLine);
    teardownActiveStream();
    scheduleReconnect(false);
}

void GitHubBridgeEventClient::teardownActiveStream()
{
    m_isStreamConnected = false;
    m_responseTimer.stop();
    m_provenTimer.stop();
    if (QNetworkReply *reply = m_reply.data()) {
        m_reply.clear();
        // Disconnected before the abort, so the finished signal the abort raises cannot reach
        // handleFinished and schedule a second reconnect.
        disconnect(reply, nullptr, this, nullptr);
        // This may run inside one of the reply's own signals, where aborting it is not safe.
        QMetaObject::invokeMethod(
            reply,
            [reply] {
                reply->abort();
                reply->deleteLater();
            },
            Qt::QueuedConnection);
    }
}

void GitHubBridgeEventClient::scheduleReconnect(bool resetBackoff)
{
    if (!m_isStarted)
        return;
    if (resetBackoff)
        m_reconnectAttempt = 0;
    teardownActiveStream();
    // A connection attempt still asking for credentials is superseded.
    ++m_connectionSerial;
    // Example: after a first failure previous is 0, so the delay is 1 and the counter becomes 1; a
    // second failure then waits 2. With resetBackoff the delay is 0 and the counter becomes 1.
    const int previous = m_reconnectAttempt;
    m_reconnectAttempt = std::min(previous + 1, kMaximumReconnectAttempt);
    const int delaySeconds = resetBackoff ? 0 : backoffSeconds(previous);
    m_reconnectTimer.start(delaySeconds * m_timing.backoffSecondMs);
    Q_EMIT reconnectScheduled(delaySeconds);
}

void GitHubBridgeEventClient::handlePathUpdate(bool satisfied, const QStringList &interfaceNames)
{
    // Losing the network does nothing by itself: the broken stream ends and backs off.
    if (!m_isStarted || !satisfied)
        return;
    const std::optional<QStringList> previous = m_lastPathInterfaceNames;
    m_lastPathInterfaceNames = interfaceNames;
    if (!m_didReceiveInitialPathUpdate) {
        m_didReceiveInitialPathUpdate = true;
        return;
    }
    // A connected stream is kept while the interface list is unchanged. A changed list, or any
    // satisfied update while disconnected, reconnects at once with backoff reset.
    if (m_isStreamConnected && (!previous || *previous == interfaceNames))
        return;
    ScanLog::write(QStringLiteral("BRIDGE path update reconnect streamConnected=%1 interfaces=%2")
                       .arg(m_isStreamConnected ? QStringLiteral("true") : QStringLiteral("false"),
                            interfaceNames.join(QLatin1Char(','))));
    scheduleReconnect(true);
}
