/*
 * Draws a changed file's path on one line in two colours. displayedText elides the whole shown
 * path in the middle to the current width. directoryLength works out how many of those characters
 * belong to the directory part, and paintEvent draws that prefix in the tertiary colour and the
 * rest in the primary colour right after it. sizeHint asks for the unelided width, while
 * minimumSizeHint lets the label shrink to nothing.
 */
#include "views/card/FileChangePathLabel.h"

#include "views/common/OutsideText.h"
#include "views/common/StatusColors.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace {

// The character elidedText puts in place of the cut, searched for to find where the middle was
// dropped.
const QChar Ellipsis(0x2026);

} // namespace

QString FileChangePathLabel::shownText(const QString &path)
{
    QString shown = OutsideText::shown(path);
    shown.replace(QLatin1Char('\n'), newlineMark);
    return shown;
}

FileChangePathLabel::FileChangePathLabel(const QString &directory, const QString &name, QWidget *parent)
    : QWidget(parent)
    , m_directory(directory)
    , m_name(name)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QColor FileChangePathLabel::primaryColor()
{
    return QColor::fromRgbF(1, 1, 1, 0.85f);
}

QColor FileChangePathLabel::tertiaryColor()
{
    return StatusColors::tertiaryLabel();
}

QString FileChangePathLabel::displayedText() const
{
    return fontMetrics().elidedText(shownText(m_directory + m_name), Qt::ElideMiddle, width());
}

qsizetype FileChangePathLabel::directoryLength() const
{
    const QString full = shownText(m_directory + m_name);
    const QString shown = displayedText();
    const qsizetype directoryLength = m_directory.size();
    // The texts are compared first so that, when nothing was elided, an ellipsis inside the path
    // itself is not taken for the cut.
    const qsizetype cut = shown == full ? -1 : shown.indexOf(Ellipsis);
    if (cut < 0)
        return std::min(directoryLength, shown.size());
    // The cut falls inside the file name, so the whole directory part is still drawn before the
    // ellipsis.
    if (cut >= directoryLength)
        return directoryLength;
    // The ellipsis stands for the end of the directory part when the text after it starts there.
    const qsizetype tailStart = full.size() - (shown.size() - cut - 1);
    if (tailStart <= directoryLength)
        return cut + 1 + (directoryLength - tailStart);
    return cut;
}

QSize FileChangePathLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return QSize(metrics.horizontalAdvance(shownText(m_directory + m_name)) + 1, metrics.height());
}

QSize FileChangePathLabel::minimumSizeHint() const
{
    return QSize(0, fontMetrics().height());
}

void FileChangePathLabel::changeEvent(QEvent *event)
{
    // A new font changes both size hints, so the layout is told to ask again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void FileChangePathLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QString shown = displayedText();
    const qsizetype split = directoryLength();
    const QFontMetrics metrics = fontMetrics();
    // Centres the font's line box vertically: with height 20, line height 14 and ascent 11, the
    // baseline is 3 + 11 = 14.
    const int baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    painter.setPen(tertiaryColor());
    painter.drawText(0, baseline, shown.left(split));
    painter.setPen(primaryColor());
    // The name part starts where the directory part's advance ends, so the two draws join without
    // a gap.
    painter.drawText(metrics.horizontalAdvance(shown.left(split)), baseline, shown.mid(split));
}
