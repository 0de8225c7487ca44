#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

// A line under a card's header that says why a git run failed, in git's own words: plain text,
// as much as the kind of note shows, all of it in the tooltip. Hidden while there is nothing to
// say.
class GitFailureNote : public QLabel
{
    Q_OBJECT

public:
    // Git's reason; empty hides the note.
    QString reason() const { return m_reason; }
    void setReason(const QString &reason);

    // The space before the text, to line it up with the card's other lines under the header.
    void setLeftInset(int inset);

protected:
    // What the note says for a reason.
    using ShownText = QString (*)(const QString &reason);

    GitFailureNote(const QString &objectName, ShownText shownText, QWidget *parent);

    // `lines` joined, the last one ending with " …" when `cutShort` (git said more).
    static QString joined(QStringList lines, bool cutShort);

private:
    ShownText m_shownText;
    QString m_reason;
};
