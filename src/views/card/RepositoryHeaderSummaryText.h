#pragma once

#include "views/common/ElidedLabel.h"

#include <QStringList>

// The header's one-line summary: the parts joined by " · ", secondary at opacity 0.86, ending
// in an ellipsis when it does not fit. With no parts it is hidden, so it takes no room and no
// spacing in the header.
class RepositoryHeaderSummaryText : public ElidedLabel
{
    Q_OBJECT

public:
    explicit RepositoryHeaderSummaryText(const QStringList &parts = {}, QWidget *parent = nullptr);

    QStringList parts() const { return m_parts; }
    void setParts(const QStringList &parts);

private:
    QStringList m_parts;
};
