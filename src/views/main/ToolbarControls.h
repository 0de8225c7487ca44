#pragma once

#include <QAbstractButton>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <optional>

class QLineEdit;
class QToolButton;

// The small controls of the main view's toolbar. They share one look: a rounded backdrop
// (radius 6) of white at 0.055, 0.085 while the pointer is over the control, 0.16 when
// selected (selected wins over hovered), outlined in white at 0.075 with a 0.5 line. They hold
// nothing but their hover flag and write nothing but what their signals carry.
namespace ToolbarChrome {

constexpr qreal cornerRadius = 6;

// The backdrop's fill opacity for the two flags.
qreal fillOpacity(bool isSelected, bool isHovered);

// Paints the backdrop and outline over the whole of `widget`.
void paint(QWidget *widget, bool isSelected, bool isHovered);

} // namespace ToolbarChrome

// A button whose face is the toolbar's pill: an optional symbol (12 semibold in a 14 × 14
// frame), `iconTextSpacing` apart from the one-line title (12 semibold), green when selected
// and secondary otherwise; 10 padding left and right, 24 high, `fixedWidth` wide when given
// (a longer title is cut with an ellipsis). With a menu, a click opens the menu below it. Tab
// reaches it (a click does not take the focus); it then shows the focus ring, and Space, Enter and
// Return press it.
class ToolbarPillButton : public QAbstractButton
{
    Q_OBJECT

public:
    ToolbarPillButton(const QString &title, const QString &systemImage, QWidget *parent = nullptr);

    QString title() const { return text(); }
    void setTitle(const QString &title);
    // Empty: no symbol and no room kept for one.
    QString systemImage() const { return m_systemImage; }
    void setSystemImage(const QString &systemImage);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    qreal iconTextSpacing() const { return m_iconTextSpacing; }
    void setIconTextSpacing(qreal spacing);
    std::optional<int> fixedWidth() const { return m_fixedWidth; }
    void setFixedPillWidth(std::optional<int> width);

    // Not owned; shown below the pill on a click.
    QMenu *menu() const { return m_menu; }
    void setMenu(QMenu *menu);

    bool isHovered() const { return m_hovered; }
    // The title as drawn (elided to the pill's width).
    QString displayedTitle() const;
    // The title's colour: the system green when selected, else the secondary label colour.
    QColor titleColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void openMenu();
    QFont titleFont() const;
    int naturalWidth() const;

    QString m_systemImage;
    bool m_selected = false;
    qreal m_iconTextSpacing = 5;
    std::optional<int> m_fixedWidth;
    QPointer<QMenu> m_menu;
    bool m_hovered = false;
};

// A row of equal-width segments, one per value in order (the values must be distinct), the
// selected one on a white 0.16 highlight (radius 5) with primary text, the others secondary;
// 2 apart with 2 of padding, 26 high. A click on a segment selects its value and emits
// `activated` with it, even when it was selected already. A selection that is not among the
// values highlights nothing. It takes keyboard focus (Tab), shows it with an outline, and the left
// and right arrow keys select the neighbouring segment, emitting `activated` like a click.
class ToolbarSegmentedControl : public QWidget
{
    Q_OBJECT

public:
    struct Segment
    {
        QVariant value;
        QString title;
    };

    explicit ToolbarSegmentedControl(const QList<Segment> &segments, QWidget *parent = nullptr);

    const QList<Segment> &segments() const { return m_segments; }
    QStringList titles() const;
    QVariant selection() const { return m_selection; }
    void setSelection(const QVariant &value);
    // The index of the selected segment, or -1.
    int selectedIndex() const;
    // Where segment `index` lies, for clicks.
    QRect segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void activated(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QList<Segment> m_segments;
    QVariant m_selection;
    bool m_hovered = false;
};

// The compact search field: a magnifying glass, a borderless one-line field with `prompt` as
// placeholder, and, while the text is not empty (blanks count), a clear button ("Clear filter")
// that empties it. Every keystroke is reported at once; 9 padding left and right, 24 high.
class ToolbarSearchField : public QWidget
{
    Q_OBJECT

public:
    explicit ToolbarSearchField(const QString &prompt, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *clearButton() const { return m_clear; }

Q_SIGNALS:
    void textChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QLineEdit *m_edit;
    QToolButton *m_clear;
    bool m_hovered = false;
};
