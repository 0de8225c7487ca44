#pragma once

#include "views/common/RepositoryInlineActionIcon.h"

// A header button of the repository card (Sync, Refresh): the inline action icon with the given
// symbol in the secondary colour.
class RepositoryHeaderActionIcon : public RepositoryInlineActionIcon
{
    Q_OBJECT

public:
    explicit RepositoryHeaderActionIcon(const QString &systemName, QWidget *parent = nullptr);
};
