#include "views/card/FileChangeRow.h"

#include "views/common/CardFont.h"
#include "views/common/ElidedLabel.h"
#include "views/common/StatusColors.h"

#include <QHBoxLayout>

FileChangeRow::FileChangeRow(const QString &repoPath, const FileChange &change, QWidget *parent)
    : QWidget(parent)
{
    Q_UNUSED(repoPath)
    setMinimumHeight(20);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 0, 4, 0);
    row->setSpacing(6);

    auto *status = new ElidedLabel(change.status(), this);
    status->setElides(false);
    status->setFont(CardFont::system(10, QFont::Medium));
    status->setColor(StatusColors::color(change.statusColor()));
    row->addWidget(status, 0, Qt::AlignVCenter);

    auto *path = new ElidedLabel(change.filePath(), this);
    path->setFont(CardFont::system(10, QFont::Normal));
    path->setColor(StatusColors::secondaryLabel());
    row->addWidget(path, 1, Qt::AlignVCenter);
}
