#pragma once

#include <QWidget>

class QPlainTextEdit;

// A multi-line list of paths, one per line, in a rounded frame; the editor itself has a fixed
// height and follows the width of its card.
class SettingsPathEditor : public QWidget
{
    Q_OBJECT

public:
    SettingsPathEditor(int editorHeight, QWidget *parent = nullptr);

    QPlainTextEdit *editor() const { return m_editor; }
    QString text() const;
    void setText(const QString &text);

Q_SIGNALS:
    void textEdited(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPlainTextEdit *m_editor;
};
