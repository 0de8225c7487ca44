#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Cuts the bytes of a bridge stream into lines as they arrive. A line ends at a line feed; one
// carriage return right before it is dropped. Bytes after the last line feed wait for the next
// chunk. A line, or a tail still waiting for its line feed, longer than the limit makes the
// framer overflow: a server can no longer make the client buffer without bound.
class GitHubBridgeLineFramer
{
public:
    static constexpr qsizetype kDefaultMaximumLineLength = 1024 * 1024;

    explicit GitHubBridgeLineFramer(qsizetype maximumLineLength = kDefaultMaximumLineLength)
        : m_maximumLineLength(maximumLineLength)
    { }

    // The complete lines of the bytes received so far, in order, without their terminators.
    // Once overflowed it returns the lines that came before the long one and nothing after.
    QList<QByteArray> append(const QByteArray &bytes);

    // A line as UTF-8 text; none when the bytes are not valid UTF-8 (such a line is dropped).
    static std::optional<QString> decode(const QByteArray &line);

    bool hasOverflowed() const { return m_overflowed; }
    qsizetype maximumLineLength() const { return m_maximumLineLength; }
    qsizetype pendingByteCount() const { return m_pending.size(); }

private:
    qsizetype m_maximumLineLength;
    QByteArray m_pending;
    bool m_overflowed = false;
};
