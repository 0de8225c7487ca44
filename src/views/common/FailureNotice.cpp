/*
 * Builds a warning notice: an orange-tinted styled box holding a triangle glyph, a word-wrapping
 * label with selectable plain text and, optionally, a Dismiss button that hides the notice and
 * emits dismissed. setText fills the label and also shows or hides the whole notice.
 */
#include "views/common/FailureNotice.h"

#include "views/common/CardFont.h"
#include "views/common/OutsideText.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolGlyph.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

FailureNotice::FailureNotice(bool dismissible, QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel)
{
    // WA_StyledBackground lets the style sheet's background and border paint on this plain QWidget
    // subclass.
    setAttribute(Qt::WA_StyledBackground);
    const QColor orange = StatusColors::color(StatusColor::Orange);
    // The fill and the border are the same orange at opacity 0.14 and 0.45, written as #AARRGGBB
    // through HexArgb.
    setStyleSheet(
        QStringLiteral("FailureNotice { background: %1; border: 1px solid %2; border-radius: 6px; }")
            .arg(StatusColors::withOpacity(orange, 0.14).name(QColor::HexArgb),
                 StatusColors::withOpacity(orange, 0.45).name(QColor::HexArgb)));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(8);
    layout->addWidget(
        new SymbolGlyph(QStringLiteral("exclamationmark.triangle.fill"), 14, orange, QSize(16, 16)), 0,
        Qt::AlignTop);
    // File names and system messages are outside text.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_label->setFont(CardFont::system(12, QFont::Normal));
    m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(m_label, 1);
    if (dismissible) {
        m_dismiss = new QPushButton(tr("Dismiss"));
        connect(m_dismiss, &QPushButton::clicked, this, [this] {
            hide();
            Q_EMIT dismissed();
        });
        layout->addWidget(m_dismiss, 0, Qt::AlignTop);
    }
    // The notice starts hidden; only a non-empty setText shows it.
    hide();
}

QString FailureNotice::text() const
{
    return m_label->text();
}

void FailureNotice::setText(const QString &text)
{
    m_label->setText(OutsideText::shown(text));
    // Visibility follows the text as given, not its shown form.
    setVisible(!text.isEmpty());
}
