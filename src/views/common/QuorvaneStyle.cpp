#include "views/common/QuorvaneStyle.h"

#include "views/common/QuorvaneWidgetStyle.h"

#include <QApplication>
#include <QPalette>

namespace QuorvaneStyle {

void apply(QApplication &app)
{
    app.setStyle(new QuorvaneWidgetStyle);

    QPalette palette;
    const QColor window(0x1e, 0x1f, 0x22);
    const QColor base(0x26, 0x27, 0x2b);
    const QColor text(0xe8, 0xe8, 0xea);
    const QColor secondary(0x9a, 0x9b, 0xa1);
    // A placeholder is read like any small text; it stands on the toolbar's lighter controls too.
    const QColor placeholder(0xa8, 0xa9, 0xae);
    const QColor accent(0x3d, 0x8b, 0xfd);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window.lighter(110));
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, base);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    // Fusion shades frames, grooves and bevels from these; left at their light defaults they
    // draw pale edges on the dark controls.
    palette.setColor(QPalette::Light, base.lighter(150));
    palette.setColor(QPalette::Midlight, base.lighter(125));
    palette.setColor(QPalette::Mid, base.darker(120));
    palette.setColor(QPalette::Dark, window.darker(130));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::Text, secondary);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, secondary);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, secondary);
    app.setPalette(palette);
}

} // namespace QuorvaneStyle
