#pragma once

#include "views/card/RepositorySectionLayout.h"

#include <QColor>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class CopyGlyphButton;
class ElidedLabel;
class RepoDataRowChrome;
class RepositoryRowMetadataGroup;
class SymbolGlyph;

// The one-line row of an open GitHub issue or pull request: an empty chevron slot, an invisible
// icon slot, the state glyph, "#number" in a 38-wide column, the title (tail-truncated, search
// highlighted), a copy button and, at the trailing edge, the metadata group with the first two
// labels. The whole row carries a tooltip with the number, title, labels and author.
//
// IssueRow and PullRequestRow decide what opens the item's page and what lights the title up.
// A row never touches the clipboard: its copy button hands the title and a confirmation text
// to the owner's copy handler, if there is one.
class GitHubItemRow : public QWidget
{
    Q_OBJECT

public:
    // The value to copy and the confirmation text to show.
    using CopyHandler = std::function<void(const QString &value, const QString &confirmation)>;
    using UrlOpener = std::function<void(const QUrl &url)>;

    // At most this many labels are shown in the row; the tooltip lists them all.
    static constexpr int inlineLabelLimit = 2;
    static constexpr int numberColumnWidth = 38;

    // What a subclass puts into the shared layout.
    struct Content
    {
        qint64 number = 0;
        QString title;
        QStringList labels;
        QString author;
        QString url;
        bool isDraft = false;
        QString stateSymbol;
        int stateGlyphSize = 7;
        QString copyHelpText;
        QString copyConfirmation;
        // Present: the metadata group is shown with this status (none when nullopt inside).
        std::optional<std::optional<QString>> metadataStatus;
        QColor metadataStatusColor;
    };

    qint64 number() const { return m_number; }
    QString title() const { return m_title; }
    QString url() const { return m_url; }
    QString tooltipText() const { return toolTip(); }

    // Whether the title is drawn as a hovered link (accent colour, underlined).
    bool isLinkHovered() const { return m_linkHovered; }

    // Opens the item's page; returns whether it was handed to the opener.
    bool openLink() const;

    // Only absolute http and https addresses with a host are opened; anything else could start
    // an arbitrary handler of the desktop.
    static bool isOpenableUrl(const QString &url);
    // Hands `url` to the opener when it is openable.
    static bool openUrl(const QString &url);
    // Replaces the desktop's URL handler (QDesktopServices) for the whole process; an empty
    // opener restores it.
    static void setUrlOpener(UrlOpener opener);

    // "#<number>: <title>", then "Status: Draft" for a draft, "Labels: a, b" when labelled and
    // "Author: <author>" when known, each on its own line.
    static QString tooltipText(qint64 number, const QString &title, bool isDraft, const QStringList &labels,
                               const QString &author);
    // The first inlineLabelLimit labels, in stored order.
    static QStringList inlineLabels(const QStringList &labels);

    // The parts, for tests: the metadata group is null when the row has none.
    SymbolGlyph *stateGlyph() const { return m_stateGlyph; }
    ElidedLabel *numberLabel() const { return m_numberLabel; }
    ElidedLabel *titleLabel() const { return m_titleLabel; }
    CopyGlyphButton *copyButton() const { return m_copyButton; }
    RepositoryRowMetadataGroup *metadataGroup() const { return m_metadata; }
    RepoDataRowChrome *chrome() const { return m_chrome; }

protected:
    GitHubItemRow(const Content &content, const RepositorySectionLayout &layout, CopyHandler onCopyRequested,
                  QWidget *parent);

    void setLinkHovered(bool hovered);
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_number;
    QString m_title;
    QString m_url;
    bool m_linkHovered = false;
    SymbolGlyph *m_stateGlyph;
    ElidedLabel *m_numberLabel;
    ElidedLabel *m_titleLabel;
    CopyGlyphButton *m_copyButton;
    RepositoryRowMetadataGroup *m_metadata = nullptr;
    RepoDataRowChrome *m_chrome;
};
