/*
 * Paints a translucent green capsule holding a checkmark glyph and one line of message text, and
 * fades it in or out. A QVariantAnimation runs a fixed 0→1 progress that valueChanged maps from
 * m_fadeStart to the target set by m_isVisible, so a fade reversed midway starts from the amount
 * currently shown instead of jumping. The widget reserves shadowMargin around the capsule plus
 * hiddenOffset in height; capsuleRect shifts the capsule by shownOffset(), and painting scales
 * everything by m_shownAmount. The recoloured checkmark image is cached and rebuilt only when its
 * pixel size changes.
 */
#include "views/common/AppToast.h"

#include "views/common/QuorvaneAppearance.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolIcons.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kVerticalPadding = 6;
constexpr qreal kHorizontalPadding = 12;
constexpr qreal kItemSpacing = 6;
constexpr int kFontPixelSize = 11;
constexpr qreal kGlyphSide = 11;
constexpr qreal kFillOpacity = 0.85;
constexpr qreal kShadowOpacity = 0.2;
constexpr int kShadowRadius = 8;
constexpr QPointF kShadowOffset(0, 2);

} // namespace

AppToast::AppToast(const QString &message, bool isVisible, QWidget *parent)
    : QWidget(parent)
    , m_isVisible(isVisible)
    , m_shownAmount(isVisible ? 1.0 : 0.0)
    , m_fade(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMessage(message);

    m_fade->setDuration(fadeMilliseconds);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    // With m_fadeStart 0.4 and hiding (target 0), progress 0.5 gives 0.4 + (0 − 0.4) · 0.5 = 0.2.
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal target = m_isVisible ? 1.0 : 0.0;
        m_shownAmount = m_fadeStart + (target - m_fadeStart) * value.toReal();
        update();
    });
}

QString AppToast::identifier(const QString &message)
{
    // Each message gives its own object name, e.g. "Saved" gives "app-toast-Saved".
    return QStringLiteral("app-toast-") + message;
}

void AppToast::setMessage(const QString &message)
{
    // The message is shown as written: no translation lookup, no mnemonic or markup parsing.
    m_message = message;
    setObjectName(identifier(message));
    setAccessibleName(message);
    updateGeometry();
    update();
}

void AppToast::setToastVisible(bool visible)
{
    // A repeated value returns early, so a fade already heading there is not restarted.
    if (visible == m_isVisible)
        return;
    m_isVisible = visible;
    // Taken before stopping, so the new fade begins where the interrupted one was.
    m_fadeStart = m_shownAmount;
    m_fade->stop();
    // A zero duration, which negative values passed to setFadeDuration also become, snaps straight
    // to the end state.
    if (m_fade->duration() == 0) {
        m_shownAmount = visible ? 1.0 : 0.0;
        update();
        return;
    }
    m_fade->start();
}

void AppToast::setFadeDuration(int milliseconds)
{
    m_fade->setDuration(std::max(0, milliseconds));
}

QFont AppToast::messageFont() const
{
    QFont result = font();
    result.setPixelSize(kFontPixelSize);
    result.setWeight(QFont::Medium);
    return result;
}

QSizeF AppToast::capsuleSize() const
{
    const QFontMetricsF metrics(messageFont());
    const qreal textWidth = metrics.horizontalAdvance(m_message);
    const qreal contentHeight = std::max(metrics.height(), kGlyphSide);
    // Width is 24 padding + 11 glyph + 6 spacing + text, height is 12 + max(line height, 11), each
    // rounded up: text 50.3 wide gives 91.3, so 92.
    return QSizeF(std::ceil(kHorizontalPadding * 2 + kGlyphSide + kItemSpacing + textWidth),
                  std::ceil(kVerticalPadding * 2 + contentHeight));
}

QSize AppToast::sizeHint() const
{
    const QSizeF capsule = capsuleSize();
    // Adds shadowMargin on every side, and hiddenOffset (rounded up) to the height only.
    return QSize(int(capsule.width()) + 2 * shadowMargin,
                 int(capsule.height()) + 2 * shadowMargin + int(std::ceil(hiddenOffset)));
}

QSize AppToast::minimumSizeHint() const
{
    // Together with the Fixed size policy, layouts can never shrink the toast below its capsule.
    return sizeHint();
}

QRectF AppToast::shownCapsuleRect() const
{
    const QSizeF capsule = capsuleSize();
    // Centred horizontally; the top sits below the shadow margin.
    const qreal left = (width() - capsule.width()) / 2;
    return QRectF(QPointF(left, shadowMargin), capsule);
}

QRectF AppToast::capsuleRect() const
{
    return shownCapsuleRect().translated(0, shownOffset());
}

void AppToast::paintEvent(QPaintEvent *)
{
    // A fully hidden toast paints nothing.
    if (m_shownAmount <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(m_shownAmount);

    const QRectF capsule = capsuleRect();
    const qreal radius = capsule.height() / 2;

    // A soft shadow: stacked, widening capsules whose faint alphas add up towards the middle.
    const QRectF shadow = capsule.translated(kShadowOffset);
    // Eight layers of alpha a stack to 1 − (1 − a)^8 where all overlap; for that to equal 0.2, a ≈
    // 0.0275.
    const qreal layerOpacity = 1.0 - std::pow(1.0 - kShadowOpacity, 1.0 / kShadowRadius);
    painter.setPen(Qt::NoPen);
    for (int spread = kShadowRadius; spread >= 1; --spread) {
        // Spread 8 grows the layer by 4 px per side and spread 1 by 0.5 px, so the overlap, and
        // the darkness, is greatest near the capsule.
        const QRectF layer = shadow.adjusted(-spread / 2.0, -spread / 2.0, spread / 2.0, spread / 2.0);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, float(layerOpacity)));
        painter.drawRoundedRect(layer, layer.height() / 2, layer.height() / 2);
    }

    painter.setBrush(StatusColors::withOpacity(StatusColors::color(StatusColor::Green), kFillOpacity));
    painter.drawRoundedRect(capsule, radius, radius);

    const QRectF glyph(capsule.left() + kHorizontalPadding, capsule.center().y() - kGlyphSide / 2, kGlyphSide,
                       kGlyphSide);
    painter.drawImage(glyph, checkmarkImage(devicePixelRatioF()));

    painter.setFont(messageFont());
    painter.setPen(Qt::white);
    // Fills the space from after the glyph to the right padding, which capsuleSize sized to the
    // text's width.
    const QRectF text(glyph.right() + kItemSpacing, capsule.top(),
                      capsule.right() - kHorizontalPadding - glyph.right() - kItemSpacing, capsule.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_message);
}

void AppToast::changeEvent(QEvent *event)
{
    // New font metrics change capsuleSize, so the size hint and painting are refreshed.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

QImage AppToast::checkmarkImage(qreal devicePixelRatio) const
{
    // At ratio 2.0 this is ceil(22) = 22 pixels; moving to a screen with another ratio changes the
    // width and misses the cache.
    const int pixels = int(std::ceil(kGlyphSide * devicePixelRatio));
    if (!m_checkmark.isNull() && m_checkmark.width() == pixels)
        return m_checkmark;

    // The symbol in a single foreground colour: its body white, its inner mark cut out, so the
    // capsule shows through the check. The symbol is drawn dark with a white mark and its
    // lightness turned into transparency.
    QImage image = SymbolIcons::icon(QStringLiteral("checkmark.circle.fill"), Qt::black)
                       .pixmap(QSize(pixels, pixels), 1.0)
                       .toImage()
                       .convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const qreal lightness = qGray(pixel) / 255.0;
            // An opaque antialiased edge pixel of grey 128 has lightness about 0.502 and so keeps
            // alpha 127.
            const int alpha = int(std::lround(qAlpha(pixel) * (1.0 - lightness)));
            line[x] = qRgba(255, 255, 255, alpha);
        }
    }
    // Lets drawImage place the high-resolution pixels into the 11-unit glyph rect without scaling
    // them up.
    image.setDevicePixelRatio(devicePixelRatio);
    m_checkmark = image;
    return m_checkmark;
}
