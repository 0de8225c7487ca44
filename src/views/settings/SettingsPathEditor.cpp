/*
 * Wraps a QPlainTextEdit in a widget that paints its own translucent rounded frame behind it, and
 * re-emits every change as textEdited with the whole text. setText writes without emitting, so a
 * caller that pushes stored state into the editor does not get its own write echoed back as an
 * edit.
 */
#include "views/settings/SettingsPathEditor.h"

#include "views/common/CardFont.h"
#include "views/settings/SettingsText.h"

#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

SettingsPathEditor::SettingsPathEditor(int editorHeight, QWidget *parent)
    : QWidget(parent)
    , m_editor(new QPlainTextEdit)
{
    m_editor->setFont(CardFont::monospaced(13));
    m_editor->setFixedHeight(editorHeight);
    m_editor->setFrameShape(QFrame::NoFrame);
    // No wrapping keeps each path on one visual line. Tab moves the focus rather than inserting a
    // tab character.
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editor->setTabChangesFocus(true);
    // The frame below is the background.
    m_editor->viewport()->setAutoFillBackground(false);
    // Transparent, so the rounded fill drawn in paintEvent shows through the editor.
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_editor);
    // Fires on every keystroke and carries the full text each time, not just the change.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { Q_EMIT textEdited(text()); });
}

QString SettingsPathEditor::text() const
{
    return m_editor->toPlainText();
}

void SettingsPathEditor::setText(const QString &text)
{
    // setPlainText resets the cursor and the undo history, so equal text is left alone.
    if (text == m_editor->toPlainText())
        return;
    // Keeps textChanged, and with it textEdited, from firing for this write.
    const QSignalBlocker blocker(m_editor);
    m_editor->setPlainText(text);
}

void SettingsPathEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the 1-pixel antialiased outline inside the widget's rect.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    QColor fill = palette().color(QPalette::Base);
    fill.setAlphaF(0.55f);
    painter.fillPath(path, fill);
    QColor outline = palette().color(QPalette::WindowText);
    outline.setAlphaF(0.12f);
    painter.setPen(QPen(outline, 1));
    painter.drawPath(path);
}
