#include "views/common/CopyGlyphButton.h"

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

    // An ampersand in an action text marks a shortcut; doubled, it shows as itself.
    QString menuText = contextMenuTitle(reference);
    menuText.replace(QLatin1Char('&'), QStringLiteral("&&"));
    m_copyAction->setText(menuText);
    connect(m_copyAction, &QAction::triggered, this, &CopyGlyphButton::copy);
    addAction(m_copyAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(this, &QAbstractButton::clicked, this, &CopyGlyphButton::copy);
}

QString CopyGlyphButton::contextMenuTitle(const QString &reference)
{
    return QStringLiteral("Copy \"") + reference + QLatin1Char('"');
}

void CopyGlyphButton::copy()
{
    if (m_onCopy)
        m_onCopy();
}
