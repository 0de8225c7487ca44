/*
 * Splits arriving stream bytes into lines, keeping the unterminated tail in a pending buffer
 * between calls and latching an overflow flag once a line or that tail passes the limit; after
 * that every call returns nothing. decode turns one finished line into text on its own.
 */
#include "services/github/GitHubBridgeLineFramer.h"

#include <QStringDecoder>

QList<QByteArray> GitHubBridgeLineFramer::append(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    if (m_overflowed)
        return lines;
    m_pending.append(bytes);
    qsizetype start = 0;
    for (;;) {
        // Example: pending "ab\r\ncd" finds the feed at 3, the length 3 drops to 2 for the
        // carriage return, giving "ab"; start moves to 4 and "cd" waits.
        const qsizetype feed = m_pending.indexOf('\n', start);
        if (feed < 0)
            break;
        qsizetype length = feed - start;
        if (length > 0 && m_pending.at(feed - 1) == '\r')
            --length;
        // The limit is checked after the carriage return is dropped, so a line of exactly the
        // limit ending in CRLF still passes.
        if (length > m_maximumLineLength) {
            m_overflowed = true;
            m_pending.clear();
            return lines;
        }
        lines.append(m_pending.mid(start, length));
        start = feed + 1;
    }
    // Consumed bytes are removed once, after all lines are cut, rather than once per line.
    m_pending.remove(0, start);
    if (m_pending.size() > m_maximumLineLength) {
        m_overflowed = true;
        m_pending.clear();
    }
    return lines;
}

std::optional<QString> GitHubBridgeLineFramer::decode(const QByteArray &line)
{
    // Stateless means each line is decoded alone, so a broken sequence in one line cannot spill
    // into the next.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(line);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}
