#pragma once

#include "views/card/GitFailureNote.h"

// The line under a card's header that says why the last fetch from the repository's remote
// failed (the first lines of git's first paragraph when git said more).
class FetchFailureNote : public GitFailureNote
{
    Q_OBJECT

public:
    // Lines of git's text shown before the rest is left to the tooltip.
    static constexpr int maximumShownLines = 4;

    explicit FetchFailureNote(QWidget *parent = nullptr);

    // "Fetch from the remote failed: " followed by `reason` as the note shows it.
    static QString shownText(const QString &reason);
};
