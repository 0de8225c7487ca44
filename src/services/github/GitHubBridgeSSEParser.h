#pragma once

#include "services/github/GitHubBridgeStreamMessage.h"

#include <QString>
#include <QStringList>

#include <optional>

// The parse state of one bridge stream connection: collects the "event:", "data:" and "id:"
// lines of a block and turns the block into a message at the blank line that ends it. A
// smaller grammar than full Server-Sent Events: field values are trimmed of blanks at both
// ends, and the id belongs only to the message of its own block.
class GitHubBridgeSSEParser
{
public:
    // Takes one line without its terminator; returns the message its block produced when the
    // line ends a block.
    std::optional<GitHubBridgeStreamMessage> feed(const QString &line);

private:
    std::optional<GitHubBridgeStreamMessage> dispatch();

    QString m_currentEventName = QStringLiteral("message");
    QStringList m_currentDataLines;
    std::optional<QString> m_currentID;
};
