/*
 * Builds the "… and N more" label that ends a capped list: the count goes into the translated
 * text, and the font, leading indent and tertiary text colour are set once at construction.
 */
#include "views/card/OverflowLine.h"

#include "views/common/CardFont.h"
#include "views/common/StatusColors.h"

OverflowLine::OverflowLine(int remaining, int pointSize, int leadingPadding, QWidget *parent)
    : QLabel(tr("\u2026 and %1 more").arg(remaining), parent)
{
    setObjectName(QStringLiteral("overflow"));
    setFont(CardFont::system(pointSize, QFont::Normal));
    setContentsMargins(leadingPadding, 0, 0, 0);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, StatusColors::tertiaryLabel());
    setPalette(palette);
}
