#pragma once

#include <QWidget>

// The path of a changed file on one line: the directory part (with its trailing "/") in the
// tertiary label colour, then the file name in the primary one. When the row is too narrow the
// middle of the whole path gives way to an ellipsis. Its preferred width is the whole path. A
// line break in the path shows as newlineMark.
class FileChangePathLabel : public QWidget
{
    Q_OBJECT

public:
    static constexpr QChar newlineMark = QChar(0x23CE);
    // A path as the label shows it. A one-line text draws nothing for a line break, so that a name
    // holding one would look like another file's; one character in its place keeps the positions.
    static QString shownText(const QString &path);

    FileChangePathLabel(const QString &directory, const QString &name, QWidget *parent = nullptr);

    QString directory() const { return m_directory; }
    QString name() const { return m_name; }

    // The text as drawn at the current width, and how many of its leading characters are drawn
    // in the directory colour.
    QString displayedText() const;
    qsizetype directoryLength() const;

    static QColor primaryColor();
    static QColor tertiaryColor();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_directory;
    QString m_name;
};
