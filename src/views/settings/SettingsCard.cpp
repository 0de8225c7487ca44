/*
 * Provides a rounded card widget: a header with a title and an optional subtitle, above a content
 * layout that callers fill through addContent. It paints its own translucent rounded background
 * and a faint outline. The subtitle label's hidden flag records whether a subtitle is set.
 */
#include "views/settings/SettingsCard.h"

#include "views/settings/SettingsText.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr qreal kRadius = 10.0;

} // namespace

// The subtitle label starts empty, and setSubtitle at the end fills it and shows or hides it, so
// the constructor and later calls share one path.
SettingsCard::SettingsCard(const QString &title, const std::optional<QString> &subtitle, QWidget *parent)
    : QWidget(parent)
    , m_title(SettingsText::label(title, SettingsText::font(14, QFont::DemiBold)))
    , m_subtitle(SettingsText::label(QString(), SettingsText::font(12), true))
    , m_content(new QVBoxLayout)
{
    setObjectName(QStringLiteral("settingsCard"));
    m_subtitle->setWordWrap(true);
    auto *header = new QVBoxLayout;
    header->setSpacing(2);
    // Only the header is inset; the content layout has zero margins, so whatever is added controls
    // its own inset.
    header->setContentsMargins(14, 12, 14, 0);
    header->addWidget(m_title);
    header->addWidget(m_subtitle);

    m_content->setSpacing(0);
    m_content->setContentsMargins(0, 0, 0, 0);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(header);
    layout->addLayout(m_content);
    setSubtitle(subtitle);
}

QString SettingsCard::title() const
{
    return m_title->text();
}

void SettingsCard::setSubtitle(const std::optional<QString> &subtitle)
{
    m_subtitle->setText(subtitle.value_or(QString()));
    m_subtitle->setVisible(subtitle.has_value());
}

std::optional<QString> SettingsCard::subtitle() const
{
    // isHidden reflects only an explicit hide, so this returns none after setSubtitle(nullopt)
    // even before the card itself is shown.
    if (m_subtitle->isHidden())
        return std::nullopt;
    return m_subtitle->text();
}

void SettingsCard::addContent(QWidget *widget)
{
    m_content->addWidget(widget);
}

void SettingsCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A half-pixel inset keeps the 1-pixel outline, which is centred on the path, inside the
    // widget rectangle.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(shape, kRadius, kRadius);
    // The fill is Base at 45 % alpha and the outline is WindowText at 10 %, so both follow the
    // palette.
    QColor fill = palette().color(QPalette::Base);
    fill.setAlphaF(0.45f);
    painter.fillPath(path, fill);
    QColor outline = palette().color(QPalette::WindowText);
    outline.setAlphaF(0.10f);
    painter.setPen(QPen(outline, 1.0));
    painter.drawPath(path);
}
