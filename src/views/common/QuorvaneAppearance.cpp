/*
 * Supplies the fixed colours, the opacity clamp, the host-window setup and the rounded path that
 * the chromes paint with, plus the factories that wrap a content widget in a chrome. Each colour
 * is built once, on first call, as a function static and is handed out by reference. The panel and
 * group factories differ only in the fill, outline colour and outline width they pass to
 * RepoRoundedChrome. The flat group adds no widget at all.
 */
#include "views/common/QuorvaneAppearance.h"

#include "views/common/RepoDataRowChrome.h"
#include "views/common/RepoRootChrome.h"
#include "views/common/RepoRoundedChrome.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace QuorvaneAppearance {

const QColor &appBackdropTintBase()
{
    static const QColor tint = QColor::fromRgbF(0.05f, 0.052f, 0.05f, 1.0f);
    return tint;
}

const QColor &barMaterial()
{
    static const QColor color = QColor::fromRgbF(0.15f, 0.155f, 0.16f);
    return color;
}

qreal clampedOpacity(qreal opacity)
{
    // NaN fails every comparison, so std::clamp would return it unchanged; it is caught here
    // first.
    if (std::isnan(opacity))
        return 0;
    return std::clamp<qreal>(opacity, 0, 1);
}

void configureHostWindow(QWidget *window)
{
    if (!window)
        return;
    window->setAttribute(Qt::WA_TranslucentBackground, true);
    window->setAutoFillBackground(false);
}

QPainterPath roundedShape(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace QuorvaneAppearance

RepoRootChrome *repoRootChrome(QWidget *content, qreal backdropOpacity, bool configuresHostWindow,
                               bool installsGlassMaterial)
{
    return new RepoRootChrome(content, backdropOpacity, configuresHostWindow, installsGlassMaterial);
}

RepoRoundedChrome *repoPanelChrome(QWidget *content, qreal radius)
{
    return new RepoRoundedChrome(content, radius, QColor::fromRgbF(0.128f, 0.129f, 0.122f, 0.56f),
                                 QColor::fromRgbF(1, 1, 1, 0.07f), 1.0);
}

RepoRoundedChrome *repoGroupChrome(QWidget *content, qreal radius)
{
    // A transparent outline of width 0 means the group draws no edge, only its faint fill.
    return new RepoRoundedChrome(content, radius, QColor::fromRgbF(1, 1, 1, 0.035f), Qt::transparent, 0.0);
}

QWidget *repoFlatGroupChrome(QWidget *content)
{
    // No wrapper: the caller puts its own content in place, and ownership stays as it was.
    return content;
}

RepoDataRowChrome *repoDataRowChrome(QWidget *content, qreal leading, qreal trailing, qreal minHeight,
                                     bool isActive)
{
    return new RepoDataRowChrome(content, leading, trailing, minHeight, isActive);
}
