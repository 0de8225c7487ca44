/*
 * Makes the header action icon: the inline action icon in the secondary label colour.
 */
#include "views/card/RepositoryHeaderActionIcon.h"

#include "views/common/StatusColors.h"

RepositoryHeaderActionIcon::RepositoryHeaderActionIcon(const QString &systemName, QWidget *parent)
    : RepositoryInlineActionIcon(systemName, StatusColors::secondaryLabel(), parent)
{ }
