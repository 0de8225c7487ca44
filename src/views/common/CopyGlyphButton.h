#pragma once

#include "views/common/RepositoryInlineActionIcon.h"

#include <functional>

class QAction;

// The copy button beside a branch, worktree, remote branch, tag or stash reference: the
// "doc.on.doc" inline action icon in the secondary colour, with a tooltip and a context menu
// of one item. Both a click and the menu item call `onCopy`; the button never touches the
// clipboard itself.
class CopyGlyphButton : public RepositoryInlineActionIcon
{
    Q_OBJECT

public:
    CopyGlyphButton(const QString &reference, const QString &helpText, std::function<void()> onCopy,
                    QWidget *parent = nullptr);

    QString reference() const { return m_reference; }
    QString helpText() const { return m_helpText; }

    // The context menu's only item; its text shows contextMenuTitle(reference()).
    QAction *copyAction() const { return m_copyAction; }

    // "Copy " and the reference in straight double quotes, the reference unchanged.
    static QString contextMenuTitle(const QString &reference);

private:
    void copy();

    QString m_reference;
    QString m_helpText;
    std::function<void()> m_onCopy;
    QAction *m_copyAction;
};
