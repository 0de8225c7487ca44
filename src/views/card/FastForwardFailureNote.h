#pragma once

#include "views/card/GitFailureNote.h"

// The line under a card's header that says why its last fast-forward failed (the first lines
// when git said much).
class FastForwardFailureNote : public GitFailureNote
{
    Q_OBJECT

public:
    // Lines of git's text shown before the rest is left to the tooltip.
    static constexpr int maximumShownLines = 6;

    explicit FastForwardFailureNote(QWidget *parent = nullptr);

    // "Sync failed: " followed by `reason` as the note shows it.
    static QString shownText(const QString &reason);
};
