#pragma once

#include <QLabel>
#include <QString>

// The line under a card's header that says why its last fast-forward failed, in git's own words
// (plain text; the first lines when git said much, all of it in the tooltip). Hidden while there
// is nothing to say.
class FastForwardFailureNote : public QLabel
{
    Q_OBJECT

public:
    // Lines of git's text shown before the rest is left to the tooltip.
    static constexpr int maximumShownLines = 6;

    explicit FastForwardFailureNote(QWidget *parent = nullptr);

    // Git's reason; empty hides the note.
    QString reason() const { return m_reason; }
    void setReason(const QString &reason);

    // "Sync failed: " followed by `reason` as the note shows it.
    static QString shownText(const QString &reason);

private:
    QString m_reason;
};
