/*
 * Builds one reference row as an inner horizontal strip wrapped in a RepoDataRowChrome, which is
 * the only widget in the row's own zero-margin layout. The first two blank slots of the strip take
 * the layout's chevron and primary-icon widths. Content decides the symbol frame, the font, which
 * label stretches and whether a copy button is added. The detail and copy-button pointers stay
 * null when their part is absent.
 */
#include "views/card/GitReferenceRow.h"

#include "views/common/CardFont.h"
#include "views/common/CopyGlyphButton.h"
#include "views/common/ElidedLabel.h"
#include "views/common/FocusKeeper.h"
#include "views/common/RepoDataRowChrome.h"
#include "views/common/SearchHighlight.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolGlyph.h"

#include <QHBoxLayout>

#include <cmath>

GitReferenceRow::GitReferenceRow(const Content &content, const RepositorySectionLayout &layout,
                                 QWidget *parent)
    : QWidget(parent)
    , m_content(content)
{
    // The role joins a fixed prefix with the text, so two rows get different roles only when their
    // texts differ.
    FocusKeeper::setRole(this, QStringLiteral("reference:") + content.text);
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    auto *chevronSlot = new QWidget(inner);
    // Zero height means the slot reserves width only; lround turns the fractional layout width
    // into whole pixels, so 17.5 becomes 18.
    chevronSlot->setFixedSize(int(std::lround(layout.rowChevronSlotWidth)), 0);
    row->addWidget(chevronSlot);
    // An empty slot where the branch rows have their status dot.
    auto *primarySlot = new QWidget(inner);
    primarySlot->setFixedSize(int(std::lround(layout.rowPrimaryIconSlotWidth)), 0);
    row->addWidget(primarySlot);

    // The default width of 10 gives a 10 by 9 frame; a width of 0 or less falls back to 9 by 9.
    const QSize iconFrame = content.iconSlotWidth > 0 ? QSize(content.iconSlotWidth, 9) : QSize(9, 9);
    m_icon = new SymbolGlyph(content.icon, 9, content.iconColor, iconFrame, inner);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    m_text = new ElidedLabel(content.text, inner);
    m_text->setFont(content.monospaced ? CardFont::monospaced(10) : CardFont::system(10, QFont::Normal));
    m_text->setColor(content.textColor);
    m_text->setElides(content.textElides);
    m_text->setElideMode(Qt::ElideMiddle);
    if (content.searchHighlight)
        SearchHighlight::highlightIfSearchMatch(m_text, content.text);
    // The text stretches only when it may elide and no detail follows; with a detail, the detail
    // takes the spare width instead.
    row->addWidget(m_text, content.textElides && !content.detail ? 1 : 0, Qt::AlignVCenter);

    if (content.detail) {
        m_detail = new ElidedLabel(*content.detail, inner);
        m_detail->setFont(CardFont::system(10, QFont::Normal));
        m_detail->setColor(StatusColors::secondaryLabel());
        m_detail->setElideMode(Qt::ElideMiddle);
        row->addWidget(m_detail, 1, Qt::AlignVCenter);
    }

    if (content.copyHelpText) {
        m_copyButton = new CopyGlyphButton(content.text, *content.copyHelpText, content.onCopy, inner);
        row->addWidget(m_copyButton, 0, Qt::AlignVCenter);
    }
    row->addStretch(0);

    auto *chrome
        = new RepoDataRowChrome(inner, layout.rowLeadingInset, layout.rowTrailingInset, 22, false, this);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(chrome);
}
