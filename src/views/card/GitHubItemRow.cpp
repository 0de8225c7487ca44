/*
 * Lays out one issue or pull request line of a repository card: a state glyph, "#number", the
 * title, a copy button and, when the content has a status, a group of status and labels. The
 * constructor reads the Content once and keeps only the number, title and URL. Opening goes
 * through openUrl, which accepts only absolute http or https URLs that have a host. It hands them
 * to a process-wide opener set with setUrlOpener, or to QDesktopServices when none is set. Static
 * helpers build the tooltip text and choose which labels show inline.
 */
#include "views/card/GitHubItemRow.h"

#include "views/card/InlineRow.h"
#include "views/common/CardFont.h"
#include "views/common/CopyGlyphButton.h"
#include "views/common/ElidedLabel.h"
#include "views/common/FocusKeeper.h"
#include "views/common/FocusRing.h"
#include "views/common/OutsideText.h"
#include "views/common/RepoDataRowChrome.h"
#include "views/common/SearchHighlight.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolGlyph.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QSpacerItem>

#include <cmath>

namespace {

int points(double value)
{
    return int(std::lround(value));
}

// A function-local static shared by every row. It stays empty until setUrlOpener fills it, and
// empty means the desktop opens the URL.
GitHubItemRow::UrlOpener &urlOpener()
{
    static GitHubItemRow::UrlOpener opener;
    return opener;
}

QColor accentColor()
{
    return StatusColors::color(StatusColor::Blue);
}

} // namespace

GitHubItemRow::GitHubItemRow(const Content &content, const RepositorySectionLayout &layout,
                             CopyHandler onCopyRequested, QWidget *parent)
    : QWidget(parent)
    , m_number(content.number)
    , m_title(content.title)
    , m_url(content.url)
{
    FocusKeeper::setRole(this, QStringLiteral("item:") + QString::number(content.number));
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    // Both slots have zero height and take up only width, which lines this row's columns up with
    // rows that have a chevron and a primary icon.
    auto *chevronSlot = new QWidget(body);
    chevronSlot->setFixedSize(points(layout.rowChevronSlotWidth), 0);
    row->addWidget(chevronSlot);
    // The icon slot stays empty; it keeps the columns of rows that have a primary icon.
    auto *iconSlot = new QWidget(body);
    iconSlot->setFixedSize(points(layout.rowPrimaryIconSlotWidth), 0);
    row->addWidget(iconSlot);

    const int glyphSize = content.stateGlyphSize;
    m_stateGlyph = new SymbolGlyph(content.stateSymbol, glyphSize, StatusColors::color(StatusColor::Green),
                                   QSize(glyphSize, glyphSize), body);
    row->addWidget(m_stateGlyph, 0, Qt::AlignVCenter);

    // A fixed width without eliding makes every title start at the same x, whatever number of
    // digits the item has.
    m_numberLabel = new ElidedLabel(QLatin1Char('#') + QString::number(content.number), body);
    m_numberLabel->setFont(CardFont::monospaced(10));
    m_numberLabel->setColor(StatusColors::secondaryLabel());
    m_numberLabel->setElides(false);
    m_numberLabel->setFixedWidth(numberColumnWidth);
    row->addWidget(m_numberLabel, 0, Qt::AlignVCenter);

    m_titleLabel = new ElidedLabel(content.title, body);
    m_titleLabel->setFont(CardFont::system(11, QFont::Medium));
    // setLinkHovered restores this palette colour when the hover ends.
    m_titleLabel->setColor(palette().color(QPalette::WindowText));
    m_titleLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    SearchHighlight::highlightIfSearchMatch(m_titleLabel, content.title);
    row->addWidget(m_titleLabel, 1, Qt::AlignVCenter);

    const QString title = content.title;
    const QString confirmation = content.copyConfirmation;
    m_copyButton = new CopyGlyphButton(
        content.title, content.copyHelpText,
        [onCopyRequested, title, confirmation] {
            if (onCopyRequested)
                onCopyRequested(title, confirmation);
        },
        body);
    row->addWidget(m_copyButton, 0, Qt::AlignVCenter);

    // The expanding spacer pushes the metadata group, when there is one, to the right edge.
    row->addItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    if (content.metadataStatus) {
        // Only the first inlineLabelLimit labels appear inline; the tooltip lists them all.
        m_metadata = new RepositoryRowMetadataGroup(*content.metadataStatus, content.metadataStatusColor,
                                                    inlineLabels(content.labels), layout, body);
        row->addWidget(m_metadata, 0, Qt::AlignVCenter);
    }

    m_chrome = new RepoDataRowChrome(body, layout.rowLeadingInset, layout.rowTrailingInset, 22, false, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_chrome);

    // Tab reaches a row with a page to open; Space, Enter and Return open it.
    if (isOpenableUrl(content.url))
        setFocusPolicy(Qt::TabFocus);
    // The tooltip is set even for a row with no openable URL, which takes no Tab focus.
    setToolTip(OutsideText::toolTip(
        tooltipText(content.number, content.title, content.isDraft, content.labels, content.author)));
}

void GitHubItemRow::keyPressEvent(QKeyEvent *event)
{
    // Keys other than the press keys go to QWidget's handling. A press key is accepted and opens
    // the page, or does nothing when the URL fails the check.
    if (!FocusRing::isPressKey(event))
        return QWidget::keyPressEvent(event);
    event->accept();
    openLink();
}

void GitHubItemRow::paintEvent(QPaintEvent *)
{
    // The row itself paints only the focus ring, and only when FocusRing::shows says so.
    if (!FocusRing::shows(this))
        return;
    QPainter painter(this);
    FocusRing::paint(painter, QRectF(rect()), RepoDataRowChrome::cornerRadius, palette());
}

bool GitHubItemRow::openLink() const
{
    return openUrl(m_url);
}

bool GitHubItemRow::isOpenableUrl(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    // Anything that fails strict parsing is rejected, as is a relative reference such as a bare
    // path or an absolute URL without a host. Of the rest, only the http and https schemes pass.
    if (!parsed.isValid() || parsed.isRelative() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool GitHubItemRow::openUrl(const QString &url)
{
    if (!isOpenableUrl(url))
        return false;
    // The URL is parsed again because the check returns only a bool. The true returned below means
    // only that the URL passed the check and was handed on.
    const QUrl parsed(url, QUrl::StrictMode);
    if (const UrlOpener &opener = urlOpener())
        opener(parsed);
    else
        QDesktopServices::openUrl(parsed);
    return true;
}

void GitHubItemRow::setUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

QString GitHubItemRow::tooltipText(qint64 number, const QString &title, bool isDraft,
                                   const QStringList &labels, const QString &author)
{
    // For number 42, title "Fix", a draft, labels "bug" and "ui" and an empty author, this gives
    // "#42: Fix\nStatus: Draft\nLabels: bug, ui".
    QString text = QLatin1Char('#') + QString::number(number) + QStringLiteral(": ") + title;
    if (isDraft)
        text += QStringLiteral("\nStatus: Draft");
    if (!labels.isEmpty())
        text += QStringLiteral("\nLabels: ") + labels.join(QStringLiteral(", "));
    if (!author.isEmpty())
        text += QStringLiteral("\nAuthor: ") + author;
    return text;
}

QStringList GitHubItemRow::inlineLabels(const QStringList &labels)
{
    // Gives the first inlineLabelLimit labels, or all of them when there are fewer.
    return labels.mid(0, inlineLabelLimit);
}

void GitHubItemRow::setLinkHovered(bool hovered)
{
    // Repeating the current state does nothing, so the font is not reset on every hover event.
    if (hovered == m_linkHovered)
        return;
    m_linkHovered = hovered;
    // Hovering underlines the title and turns it to the accent blue; leaving removes the underline
    // and restores the palette's text colour.
    QFont font = m_titleLabel->font();
    font.setUnderline(hovered);
    m_titleLabel->setFont(font);
    m_titleLabel->setColor(hovered ? accentColor() : palette().color(QPalette::WindowText));
}
