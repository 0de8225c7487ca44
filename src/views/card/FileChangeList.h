#pragma once

#include "models/FileChange.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class FileChangeRow;
class QLabel;

// The changed files of one working tree as FileChangeRow lines, at most maxRows of them, then a
// "… and N more" line. Keeps track of the rows hidden for a discard, so that the counts shown
// beside the list can follow the rows shown.
class FileChangeList : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maxRows = 20;

    struct Callbacks
    {
        // The text to copy and the toast text.
        std::function<void(const QString &, const QString &)> onCopy;
        // A discard succeeded, also after the list was deleted.
        std::function<void()> onDiscardSucceeded;
    };

    // `basePath` is the working tree the changes' paths are relative to.
    FileChangeList(const QString &basePath, const QList<FileChange> &changes, Callbacks callbacks,
                   QWidget *parent = nullptr);

    const QString &basePath() const { return m_basePath; }
    QList<FileChangeRow *> rows() const;
    QLabel *overflowLabel() const { return m_overflow; }
    // The changes whose rows are hidden while their discard runs or until a refresh drops them.
    QList<FileChange> hiddenChanges() const;

Q_SIGNALS:
    // A row was hidden for a discard or came back.
    void hiddenChangesChanged();

private:
    QString m_basePath;
    Callbacks m_callbacks;
    QLabel *m_overflow = nullptr;
};
