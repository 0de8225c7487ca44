#pragma once

#include <QLabel>
#include <QString>

// The line under a card's header that says why the last fetch from the repository's remote
// failed, in git's own words (plain text; the first lines of its first paragraph when git said
// more, all of it in the tooltip). Hidden while there is nothing to say.
class FetchFailureNote : public QLabel
{
    Q_OBJECT

public:
    // Lines of git's text shown before the rest is left to the tooltip.
    static constexpr int maximumShownLines = 4;

    explicit FetchFailureNote(QWidget *parent = nullptr);

    // Git's reason; empty hides the note.
    QString reason() const { return m_reason; }
    void setReason(const QString &reason);

    // "Fetch from the remote failed: " followed by `reason` as the note shows it.
    static QString shownText(const QString &reason);

private:
    QString m_reason;
};
