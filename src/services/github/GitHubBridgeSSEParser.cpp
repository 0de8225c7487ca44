/*
 * Builds stream messages one line at a time: field lines fill the current block, and a blank line
 * dispatches the block and resets it to its defaults. A message comes out only on a blank line.
 */
#include "services/github/GitHubBridgeSSEParser.h"

namespace {

// Spaces and tabs, not line breaks.
bool isBlank(QChar c)
{
    // Separator_Space holds every Unicode space separator, so a non-breaking space is trimmed as
    // well as an ordinary space.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin).toString();
}

// The rest of the line after `prefix`, when the line starts with it.
std::optional<QString> fieldValue(const QString &line, QLatin1String prefix)
{
    // The prefix includes the colon: "data: x" gives "x" after trimming, while a bare "data" line
    // matches no field.
    if (!line.startsWith(prefix))
        return std::nullopt;
    return trimmedBlanks(QStringView(line).sliced(prefix.size()));
}

} // namespace

std::optional<GitHubBridgeStreamMessage> GitHubBridgeSSEParser::feed(const QString &line)
{
    if (line.isEmpty())
        return dispatch();
    // A line that starts with ':' is a comment and leaves the block unchanged.
    if (line.startsWith(QLatin1Char(':')))
        return std::nullopt;
    // Unknown fields are dropped. A second "event:" or "id:" in one block replaces the first,
    // while each "data:" line is added.
    if (std::optional<QString> name = fieldValue(line, QLatin1String("event:")))
        m_currentEventName = *name;
    else if (std::optional<QString> data = fieldValue(line, QLatin1String("data:")))
        m_currentDataLines.append(*data);
    else if (std::optional<QString> id = fieldValue(line, QLatin1String("id:")))
        m_currentID = *id;
    return std::nullopt;
}

std::optional<GitHubBridgeStreamMessage> GitHubBridgeSSEParser::dispatch()
{
    std::optional<GitHubBridgeStreamMessage> message;
    // Example: "data: a" then "data: b" give the data "a\nb". A block with only event or id lines
    // gives no message, but its fields are still reset below.
    if (!m_currentDataLines.isEmpty())
        message = GitHubBridgeStreamMessage::fromServerSentEvent(
            m_currentEventName, m_currentDataLines.join(QLatin1Char('\n')).toUtf8(), m_currentID);
    // The reset name matches neither name that fromServerSentEvent accepts, so a block without an
    // "event:" line gives no message.
    m_currentEventName = QStringLiteral("message");
    m_currentDataLines.clear();
    m_currentID.reset();
    return message;
}
