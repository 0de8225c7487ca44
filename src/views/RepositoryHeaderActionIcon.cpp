/*
 * An inline action icon for the repository header, drawn in the secondary label colour.
 */
#include "views/RepositoryHeaderActionIcon.h"

#include "views/StatusColors.h"

RepositoryHeaderActionIcon::RepositoryHeaderActionIcon(const QString &systemName, QWidget *parent)
    : RepositoryInlineActionIcon(systemName, StatusColors::secondaryLabel(), parent)
{ }
