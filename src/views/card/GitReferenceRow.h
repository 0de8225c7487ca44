#pragma once

#include "views/card/RepositorySectionLayout.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class CopyGlyphButton;
class ElidedLabel;
class SymbolGlyph;

// A data row of the worktree, remote-branch, tag and stash lists: the chevron and primary icon
// slots left empty (so texts line up with the branch rows), the row's symbol, its text, an
// optional second text and an optional copy button.
class GitReferenceRow : public QWidget
{
    Q_OBJECT

public:
    struct Content
    {
        QString icon;
        QColor iconColor;
        // 0: the symbol takes its own width only.
        int iconSlotWidth = 10;
        QString text;
        QColor textColor;
        // False: the text always takes its full width.
        bool textElides = true;
        bool monospaced = false;
        // Tinted while the search text is in it.
        bool searchHighlight = false;
        std::optional<QString> detail;
        // No copy button when absent.
        std::optional<QString> copyHelpText;
        std::function<void()> onCopy;
    };

    GitReferenceRow(const Content &content, const RepositorySectionLayout &layout, QWidget *parent = nullptr);

    QString text() const { return m_content.text; }
    SymbolGlyph *icon() const { return m_icon; }
    ElidedLabel *textLabel() const { return m_text; }
    ElidedLabel *detailLabel() const { return m_detail; }
    CopyGlyphButton *copyButton() const { return m_copyButton; }

private:
    Content m_content;
    SymbolGlyph *m_icon;
    ElidedLabel *m_text;
    ElidedLabel *m_detail = nullptr;
    CopyGlyphButton *m_copyButton = nullptr;
};
