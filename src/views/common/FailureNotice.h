#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// A failure said at the top of a window: a warning mark, the text (plain, selectable, so a
// file name in it can be copied) and, when dismissible, a button that hides it. Hidden while
// it has no text.
class FailureNotice : public QWidget
{
    Q_OBJECT

public:
    explicit FailureNotice(bool dismissible, QWidget *parent = nullptr);

    QString text() const;
    // Shown as it stands, never read as markup; empty hides the notice.
    void setText(const QString &text);
    QPushButton *dismissButton() const { return m_dismiss; }

Q_SIGNALS:
    void dismissed();

private:
    QLabel *m_label;
    QPushButton *m_dismiss = nullptr;
};
