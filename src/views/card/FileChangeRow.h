#pragma once

#include "models/FileChange.h"

#include <QWidget>

// The row of one changed file in a branch's change list: its status code and its path relative
// to `repoPath`.
class FileChangeRow : public QWidget
{
    Q_OBJECT

public:
    FileChangeRow(const QString &repoPath, const FileChange &change, QWidget *parent = nullptr);

Q_SIGNALS:
    // The file's changes were thrown away; the repository's snapshot is out of date.
    void discardSucceeded();
};
