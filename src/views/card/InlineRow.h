#pragma once

#include "views/card/RepositorySectionLayout.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <optional>

class ActivitySpinner;
class ElidedLabel;
class SymbolGlyph;

// The small rows that fill a card's subsections besides their data rows.

// A one-line placeholder in a subsection: a loading row (spinner), an empty-state row (icon)
// or the "… more" row under a capped list. It lines up with the text column of the data rows:
// the leading inset, an empty chevron-wide slot, then the indicator slot (icon slot + 10 wide;
// absent when there is neither spinner nor icon), then the text. At least 22 high.
class RepositoryInlineStateRow : public QWidget
{
    Q_OBJECT

public:
    // With `isLoading` the spinner takes the indicator slot and `systemImage` is ignored.
    RepositoryInlineStateRow(const QString &text, const RepositorySectionLayout &layout,
                             const std::optional<QString> &systemImage = std::nullopt, bool isLoading = false,
                             QWidget *parent = nullptr);

    QString text() const;
    std::optional<QString> systemImage() const { return m_systemImage; }
    bool isLoading() const { return m_isLoading; }

    // The parts, for tests: the indicator is the spinner, the icon or null.
    QWidget *indicator() const;
    ActivitySpinner *spinner() const { return m_spinner; }
    SymbolGlyph *icon() const { return m_icon; }
    ElidedLabel *textLabel() const { return m_text; }

private:
    std::optional<QString> m_systemImage;
    bool m_isLoading;
    ActivitySpinner *m_spinner = nullptr;
    SymbolGlyph *m_icon = nullptr;
    ElidedLabel *m_text;
};

// The fixed-width trailing column of a data row: an optional status word in its own colour and
// the labels joined by ", ", flush with the trailing edge. The status word is never cut; the
// labels end in an ellipsis when they do not fit. Empty, it still takes its width.
class RepositoryRowMetadataGroup : public QWidget
{
    Q_OBJECT

public:
    // An empty status is shown (as an empty text); only an absent one is left out.
    RepositoryRowMetadataGroup(const std::optional<QString> &status, const QColor &statusColor,
                               const QStringList &labels, const RepositorySectionLayout &layout,
                               QWidget *parent = nullptr);

    std::optional<QString> status() const { return m_status; }
    QStringList labels() const { return m_labels; }
    // The labels joined by ", ".
    QString labelsText() const { return m_labels.join(QStringLiteral(", ")); }

    // The parts, for tests: null when not shown.
    ElidedLabel *statusLabel() const { return m_statusLabel; }
    ElidedLabel *labelsLabel() const { return m_labelsLabel; }

private:
    std::optional<QString> m_status;
    QStringList m_labels;
    ElidedLabel *m_statusLabel = nullptr;
    ElidedLabel *m_labelsLabel = nullptr;
};
