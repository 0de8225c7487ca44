/*
 * Builds the copy button on the inline action icon. The help text becomes the tooltip and the
 * accessible name, and the focus role "copy" lets FocusKeeper find the button again after a
 * rebuild. A click and the single context-menu action both go through copy to the caller's
 * callback.
 */
#include "views/common/CopyGlyphButton.h"

#include "views/common/FocusKeeper.h"
#include "views/common/OutsideText.h"
#include "views/common/StatusColors.h"

#include <QAction>

CopyGlyphButton::CopyGlyphButton(const QString &reference, const QString &helpText,
                                 std::function<void()> onCopy, QWidget *parent)
    : RepositoryInlineActionIcon(QStringLiteral("doc.on.doc"), StatusColors::secondaryLabel(), parent)
    , m_reference(reference)
    , m_helpText(helpText)
    , m_onCopy(std::move(onCopy))
    , m_copyAction(new QAction(this))
{
    setToolTip(helpText);
    setAccessibleName(helpText);
    FocusKeeper::setRole(this, QStringLiteral("copy"));

    m_copyAction->setText(OutsideText::actionText(contextMenuTitle(reference)));
    connect(m_copyAction, &QAction::triggered, this, &CopyGlyphButton::copy);
    addAction(m_copyAction);
    // ActionsContextMenu builds the right-click menu from the widget's actions, here only
    // m_copyAction.
    setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(this, &QAbstractButton::clicked, this, &CopyGlyphButton::copy);
}

QString CopyGlyphButton::contextMenuTitle(const QString &reference)
{
    return QStringLiteral("Copy \"") + reference + QLatin1Char('"');
}

void CopyGlyphButton::copy()
{
    // An empty onCopy makes both the click and the menu item do nothing.
    if (m_onCopy)
        m_onCopy();
}
