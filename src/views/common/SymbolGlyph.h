#pragma once

#include <QColor>
#include <QWidget>

// A symbol (by its symbol name, drawn through SymbolIcons) of `glyphSize` pixels in one colour,
// centred in a frame of its own size.
class SymbolGlyph : public QWidget
{
    Q_OBJECT

public:
    SymbolGlyph(const QString &symbolName, int glyphSize, const QColor &color, QSize frame,
                QWidget *parent = nullptr);

    QString symbolName() const { return m_symbolName; }
    void setSymbolName(const QString &symbolName);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    int glyphSize() const { return m_glyphSize; }
    // A rounded rectangle of `radius` filling the frame behind the symbol; an invalid colour
    // draws none (the default).
    void setBackground(const QColor &color, qreal radius);

    QSize sizeHint() const override { return m_frame; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbolName;
    int m_glyphSize;
    QColor m_color;
    QSize m_frame;
    QColor m_background;
    qreal m_backgroundRadius = 0;
};
