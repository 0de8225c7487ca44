#pragma once

#include "views/card/RepositoryCardHeaderModel.h"

#include <QWidget>

class QHBoxLayout;

class ActivitySpinner;
class ElidedLabel;
class RepositoryHeaderActionIcon;
class RepositoryHeaderStatusIcon;
class RepositoryHeaderSummaryText;
class StatusBadge;
class SymbolGlyph;

// The header row of a repository card: chevron (list mode), status symbol, name, summary, then a
// spinner or the Sync and Refresh buttons, and the Git, Sync and Deps badges at the trailing
// edge. The name is what tells cards apart, so when the row is narrow the summary gives way
// first; when the whole name and the badges still do not fit on one line, the badges move to a
// second line under the name. Buttons and badges always keep their size. It draws a
// HeaderContent and reports taps; what a tap does is the card's business. setContent updates the
// same child widgets in place. With a chevron, Tab reaches the row, and Space, Enter and Return
// tap it.
class RepositoryCardHeader : public QWidget
{
    Q_OBJECT

public:
    explicit RepositoryCardHeader(const RepositoryCardHeaderModel::HeaderContent &content,
                                  QWidget *parent = nullptr);

    const RepositoryCardHeaderModel::HeaderContent &content() const { return m_content; }
    void setContent(const RepositoryCardHeaderModel::HeaderContent &content);

    // The parts, for the card and for tests. The badges are fixed slots in Git, Sync, Deps order;
    // a slot is hidden when its badge is not shown.
    SymbolGlyph *chevron() const { return m_chevron; }
    RepositoryHeaderStatusIcon *statusIcon() const { return m_statusIcon; }
    // One line; a name wider than the room left ends in "…" and shows in full in its tooltip.
    ElidedLabel *nameLabel() const { return m_nameLabel; }
    RepositoryHeaderSummaryText *summaryText() const { return m_summaryText; }
    ActivitySpinner *spinner() const { return m_spinner; }
    RepositoryHeaderActionIcon *syncButton() const { return m_syncButton; }
    RepositoryHeaderActionIcon *refreshButton() const { return m_refreshButton; }
    StatusBadge *gitBadge() const { return m_gitBadge; }
    StatusBadge *syncBadge() const { return m_syncBadge; }
    StatusBadge *depsBadge() const { return m_depsBadge; }
    // Whether the badges sit on a line of their own under the name. Decided at each resize; the
    // size hint then follows, so the card's own layout (never a height-for-width, which would
    // squeeze the header out of a card whose details keep a larger minimum) makes room for it.
    bool badgesOnSecondLine() const { return m_badgesOnSecondLine; }

Q_SIGNALS:
    // A click on the row outside its buttons.
    void tapped();
    void syncClicked();
    void refreshClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void apply();
    // Whether name, badges and the fixed parts fit on one line `width` wide, the summary
    // shrunk to its ellipsis.
    bool fitsOnOneLine(int width) const;
    QList<QWidget *> lineWidgets() const;
    QList<StatusBadge *> badges() const;
    void arrange();

    RepositoryCardHeaderModel::HeaderContent m_content;
    bool m_pressed = false;
    bool m_badgesOnSecondLine = false;
    QHBoxLayout *m_firstLine;
    QHBoxLayout *m_secondLine;
    SymbolGlyph *m_chevron;
    RepositoryHeaderStatusIcon *m_statusIcon;
    ElidedLabel *m_nameLabel;
    RepositoryHeaderSummaryText *m_summaryText;
    ActivitySpinner *m_spinner;
    RepositoryHeaderActionIcon *m_syncButton;
    RepositoryHeaderActionIcon *m_refreshButton;
    StatusBadge *m_gitBadge;
    StatusBadge *m_syncBadge;
    StatusBadge *m_depsBadge;
};
