/*
 * Gives the settings panes one font source, CardFont::system at a pixel size, and one label
 * factory that forces plain text and can apply the secondary label colour.
 */
#include "views/settings/SettingsText.h"

#include "views/common/CardFont.h"
#include "views/common/StatusColors.h"

#include <QLabel>

namespace SettingsText {

QFont font(int pixelSize, QFont::Weight weight)
{
    return CardFont::system(pixelSize, weight);
}

QLabel *label(const QString &text, const QFont &font, bool secondary, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    // Plain text, so a title or path containing "<" is shown as written and not parsed as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, StatusColors::secondaryLabel());
        label->setPalette(palette);
    }
    return label;
}

} // namespace SettingsText
