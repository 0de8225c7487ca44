/*
 * Builds the labelled row and two helpers the panes use to lay out cards. inset pads a row with 14
 * on the sides and 10 above and below, and divider makes a 1-pixel line in a box with a chosen
 * left margin. The row's layout takes the control as a child, and m_control only keeps a pointer
 * so callers can reach it.
 */
#include "views/settings/SettingsRow.h"

#include "views/settings/SettingsText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SettingsRow::SettingsRow(const QString &title, const QString &subtitle, QWidget *control, QWidget *parent)
    : QWidget(parent)
    , m_control(control)
{
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    text->setContentsMargins(0, 0, 0, 0);
    // The title uses the primary colour; the subtitle below passes true for the secondary label
    // colour.
    text->addWidget(SettingsText::label(title, SettingsText::font(13, QFont::Medium)));
    QLabel *subtitleLabel = SettingsText::label(subtitle, SettingsText::font(11), true);
    // Long subtitles wrap instead of pushing the control out of the card.
    subtitleLabel->setWordWrap(true);
    text->addWidget(subtitleLabel);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Stretch 1 gives the text all the width the control does not need, so the control keeps its
    // size hint.
    layout->addLayout(text, 1);
    layout->addSpacing(12);
    // AlignTop keeps the control level with the title when the subtitle wraps onto several lines.
    layout->addWidget(control, 0, Qt::AlignTop);
}

QWidget *SettingsRow::inset(SettingsRow *row)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->addWidget(row);
    return box;
}

QWidget *SettingsRow::divider(int leadingInset)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    // Only the left margin is set. The repositories pane passes 40, so its lines start past the
    // folder glyph.
    layout->setContentsMargins(leadingInset, 0, 0, 0);
    auto *line = new QFrame;
    line->setObjectName(QStringLiteral("settingsDivider"));
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    // White at 10% alpha, painted as the frame's background because autoFillBackground is on.
    palette.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.1f));
    line->setPalette(palette);
    layout->addWidget(line);
    return box;
}
