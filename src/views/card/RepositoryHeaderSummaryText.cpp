#include "views/card/RepositoryHeaderSummaryText.h"

#include "views/card/RepositoryCardHeaderModel.h"
#include "views/common/CardFont.h"
#include "views/common/StatusColors.h"

RepositoryHeaderSummaryText::RepositoryHeaderSummaryText(const QStringList &parts, QWidget *parent)
    : ElidedLabel(QString(), parent)
{
    setFont(CardFont::system(11, QFont::Medium));
    setColor(StatusColors::withOpacity(StatusColors::secondaryLabel(), 0.86));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setParts(parts);
}

void RepositoryHeaderSummaryText::setParts(const QStringList &parts)
{
    m_parts = parts;
    setText(RepositoryCardHeaderModel::summaryText(parts));
    // Shown only inside a parent: a top-level label would pop up as a window of its own.
    if (parts.isEmpty())
        hide();
    else if (parentWidget())
        show();
}
