#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class QVariantAnimation;

// The green pill that confirms a copy ("Stash reference copied"): a check mark and the
// message in white on a green capsule with a soft shadow. It is passive: it draws its message
// and moves between a shown and a hidden look when its owner changes the visible flag. Hidden,
// it is fully transparent and drawn 8 pixels lower, but keeps its place and size.
// CopyToastPresenter is the usual owner.
//
// The object name is identifier(message), so UI tests find the toast by its text.
class AppToast : public QWidget
{
    Q_OBJECT

public:
    static constexpr int fadeMilliseconds = 200;
    static constexpr qreal hiddenOffset = 8;
    // Room around the capsule for its shadow; the bottom also holds the hidden offset.
    static constexpr int shadowMargin = 10;

    AppToast(const QString &message, bool isVisible, QWidget *parent = nullptr);

    QString message() const { return m_message; }
    void setMessage(const QString &message);

    bool isToastVisible() const { return m_isVisible; }
    // Animates opacity and offset together over the fade duration (ease-in-out).
    void setToastVisible(bool visible);

    // "app-toast-" followed directly by the message.
    static QString identifier(const QString &message);

    // The look now (these differ from the targets while fading): opacity 0...1 and the
    // downward offset 0...8.
    qreal shownOpacity() const { return m_shownAmount; }
    qreal shownOffset() const { return hiddenOffset * (1.0 - m_shownAmount); }

    // Where the capsule is drawn now, in widget coordinates; the shown position is the
    // capsule's place when the offset is 0.
    QRectF capsuleRect() const;
    QRectF shownCapsuleRect() const;

    // The fade, fadeMilliseconds unless changed (0 switches at once).
    void setFadeDuration(int milliseconds);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont messageFont() const;
    QSizeF capsuleSize() const;
    QImage checkmarkImage(qreal devicePixelRatio) const;

    QString m_message;
    bool m_isVisible;
    qreal m_shownAmount;
    qreal m_fadeStart = 0;
    QVariantAnimation *m_fade;
    mutable QImage m_checkmark;
};
