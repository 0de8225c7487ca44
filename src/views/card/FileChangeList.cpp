/*
 * Lays out one FileChangeRow per change, up to maxRows, in a tight vertical column, then an
 * OverflowLine that counts the rest. Each row's signals are passed on: discard successes and copy
 * requests go to the Callbacks, and hide and show changes come out as hiddenChangesChanged.
 * Callers read hiddenChanges() after that signal to see which rows are currently hidden.
 */
#include "views/card/FileChangeList.h"

#include "views/card/FileChangeRow.h"
#include "views/card/OverflowLine.h"

#include <QVBoxLayout>

#include <algorithm>

FileChangeList::FileChangeList(const QString &basePath, const QList<FileChange> &changes, Callbacks callbacks,
                               QWidget *parent)
    : QWidget(parent)
    , m_basePath(basePath)
    , m_callbacks(std::move(callbacks))
{
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    // With 25 changes, rows 0 to 19 are built and the overflow line counts 5.
    const int shown = std::min<int>(changes.size(), maxRows);
    for (int i = 0; i < shown; ++i) {
        auto *fileRow = new FileChangeRow(basePath, changes.at(i), this);
        connect(fileRow, &FileChangeRow::discardSucceeded, this, [this] {
            // A copy: the caller may rebuild the list.
            const std::function<void()> discarded = m_callbacks.onDiscardSucceeded;
            if (discarded)
                discarded();
        });
        // The row also keeps its own copy of the callback, which runDiscard uses when the row is
        // gone before git finishes.
        fileRow->setDiscardSucceededFallback(m_callbacks.onDiscardSucceeded);
        connect(fileRow, &FileChangeRow::copyRequested, this,
                [this](const QString &text, const QString &toast) {
                    // Copied before the call, like the discard callback above.
                    const auto copy = m_callbacks.onCopy;
                    if (copy)
                        copy(text, toast);
                });
        connect(fileRow, &FileChangeRow::optimisticallyHiddenChanged, this,
                &FileChangeList::hiddenChangesChanged);
        rows->addWidget(fileRow);
    }
    if (changes.size() > maxRows) {
        m_overflow = new OverflowLine(int(changes.size()) - maxRows, 11, 24, this);
        rows->addWidget(m_overflow);
    }
}

QList<FileChangeRow *> FileChangeList::rows() const
{
    // The rows are created with this widget as parent, so they are direct children; the overflow
    // line is not a FileChangeRow and is left out.
    return findChildren<FileChangeRow *>(Qt::FindDirectChildrenOnly);
}

QList<FileChange> FileChangeList::hiddenChanges() const
{
    QList<FileChange> result;
    for (const FileChangeRow *row : rows()) {
        if (row->isOptimisticallyHidden())
            result.append(row->change());
    }
    return result;
}
