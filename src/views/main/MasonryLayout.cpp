/*
 * Places the layout's widgets in masonry columns by asking MasonryPlacement for each view's
 * column, top and the total height, then turning those into whole-pixel rectangles. setWidgets and
 * addItem fill m_items. heightForWidth, sizeHint and setGeometry all go through
 * placementsForWidth, which caches the placements for the last content width until invalidate
 * clears them. Qt asks heightForWidth while sizing the parent and then calls setGeometry to place
 * the children, so a height query and the placement that follows at the same width share one
 * measuring run.
 */
#include "views/main/MasonryLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

MasonryLayout::MasonryLayout(QWidget *parent)
    : MasonryLayout(MasonryPlacement::Configuration(), parent)
{ }

MasonryLayout::MasonryLayout(const MasonryPlacement::Configuration &configuration, QWidget *parent)
    : QLayout(parent)
    , m_configuration(configuration)
{
    // Zero margins by default, so the columns start at the widget's edge; callers can set margins
    // afterwards.
    setContentsMargins(0, 0, 0, 0);
}

MasonryLayout::~MasonryLayout()
{
    // Deletes the layout items only; the widgets they wrap stay with their parent widget.
    qDeleteAll(m_items);
}

void MasonryLayout::setConfiguration(const MasonryPlacement::Configuration &configuration)
{
    m_configuration = configuration;
    // Column count and width depend on the configuration, so the cached placements must be
    // dropped.
    invalidate();
}

void MasonryLayout::setWidgets(const QList<QWidget *> &widgets)
{
    // Indexes the current items by widget so each listed widget finds its item with one hash
    // lookup; items without a widget (spacers, nested layouts) go to others and are deleted below.
    QHash<QWidget *, QLayoutItem *> existing;
    existing.reserve(m_items.size());
    QList<QLayoutItem *> others;
    for (QLayoutItem *item : std::as_const(m_items)) {
        if (QWidget *widget = item->widget())
            existing.insert(widget, item);
        else
            others.append(item);
    }

    QList<QLayoutItem *> ordered;
    ordered.reserve(widgets.size());
    for (QWidget *widget : widgets) {
        // Null entries get no item.
        if (!widget)
            continue;
        if (QLayoutItem *item = existing.take(widget)) {
            ordered.append(item);
        } else {
            // A new widget is reparented to the layout's widget before it gets an item.
            addChildWidget(widget);
            ordered.append(new QWidgetItemV2(widget));
        }
    }
    // Items the caller no longer lists go; their widgets are the caller's.
    qDeleteAll(existing);
    qDeleteAll(others);
    m_items = ordered;
    invalidate();
}

QList<QWidget *> MasonryLayout::widgets() const
{
    QList<QWidget *> result;
    result.reserve(m_items.size());
    for (QLayoutItem *item : m_items) {
        if (QWidget *widget = item->widget())
            result.append(widget);
    }
    return result;
}

void MasonryLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

int MasonryLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *MasonryLayout::itemAt(int index) const
{
    // Out-of-range indexes give null, which is how Qt's iteration over the items ends.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *MasonryLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    // The caller owns the taken item from here on; its widget keeps its parent.
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

int MasonryLayout::indexOf(const QWidget *widget) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i)->widget() == widget)
            return int(i);
    }
    return -1;
}

Qt::Orientations MasonryLayout::expandingDirections() const
{
    // Only horizontal: the height follows from heightForWidth, not from stretching.
    return Qt::Horizontal;
}

bool MasonryLayout::hasHeightForWidth() const
{
    return true;
}

int MasonryLayout::heightForWidth(int width) const
{
    int totalHeight = 0;
    // Margins come off before placing and go back onto the result; a width smaller than the
    // margins places at content width 0.
    placementsForWidth(std::max(0, width - horizontalMargins()), &totalHeight);
    return totalHeight + verticalMargins();
}

QSize MasonryLayout::sizeHint() const
{
    // An open width stands for one column of the minimum width.
    const double open = MasonryPlacement::resolvedWidth(m_configuration, std::nullopt);
    const int width = std::isfinite(open) ? int(std::clamp(open, 0.0, double(QWIDGETSIZE_MAX))) : 0;
    return QSize(width + horizontalMargins(), heightForWidth(width + horizontalMargins()));
}

QSize MasonryLayout::minimumSize() const
{
    // A column is never narrower than its widest view allows.
    int widest = 0;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            widest = std::max(widest, item->minimumSize().width());
    }
    return QSize(widest + horizontalMargins(), verticalMargins());
}

void MasonryLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect content = contentsRect();
    int totalHeight = 0;
    const QList<PixelPlacement> &placements = placementsForWidth(content.width(), &totalHeight);
    for (const PixelPlacement &placement : placements)
        placement.item->setGeometry(placement.rect.translated(content.topLeft()));
    // Read after placing, from the cache placementsForWidth just filled or reused, so
    // placedColumnWidth reports the width the children actually got.
    m_placedColumnWidth = m_cachedColumnWidth;
}

void MasonryLayout::invalidate()
{
    // -1 marks the cache as empty, so the next query measures again.
    m_cachedWidth = -1;
    m_cachedPlacements.clear();
    QLayout::invalidate();
}

const QList<MasonryLayout::PixelPlacement> &MasonryLayout::placementsForWidth(int contentWidth,
                                                                              int *totalHeight) const
{
    // Same content width as last time: the cached run is returned without asking any item again.
    if (contentWidth == m_cachedWidth) {
        *totalHeight = m_cachedHeight;
        return m_cachedPlacements;
    }

    QList<QLayoutItem *> shown;
    shown.reserve(m_items.size());
    // Hidden widgets count as empty; they take no column slot and get no geometry.
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            shown.append(item);
    }

    // Every view of a run is measured and placed at the same whole-pixel width.
    const double exactWidth = MasonryPlacement::columnWidth(m_configuration, double(contentWidth));
    // With the default configuration (2 columns, minimum 760, spacing 8) and content width 1601,
    // the exact width is (1601 - 8) / 2 = 796.5, so every view is measured and placed 796 wide.
    const int pixelWidth = int(std::clamp(std::floor(exactWidth), 1.0, double(QWIDGETSIZE_MAX)));
    const MasonryPlacement::Measurement measurement = MasonryPlacement::measure(
        m_configuration, double(contentWidth), shown.size(), [&shown, pixelWidth](qsizetype index, double) {
            QLayoutItem *item = shown.at(index);
            // Items without height-for-width give their size-hint height; negative answers count
            // as 0.
            if (item->hasHeightForWidth())
                return double(std::max(0, item->heightForWidth(pixelWidth)));
            return double(std::max(0, item->sizeHint().height()));
        });

    m_cachedPlacements.clear();
    m_cachedPlacements.reserve(shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const MasonryPlacement::Placement &placement = measurement.placements.at(i);
        // Whole pixels: a column starts at its rounded exact offset.
        const double x
            = placement.column == 0 ? 0.0 : double(placement.column) * (exactWidth + m_configuration.spacing);
        // Continuing the example, column 1 starts at lround(1 * (796.5 + 8)) = lround(804.5) =
        // 805, so the gap there is 9 pixels; y is rounded the same way and the height is already
        // whole.
        m_cachedPlacements.append(
            { shown.at(i),
              QRect(int(std::lround(x)), int(std::lround(placement.y)), pixelWidth, int(placement.height)) });
    }
    m_cachedWidth = contentWidth;
    m_cachedHeight = int(std::lround(measurement.totalHeight));
    // Kept so that setGeometry can publish it as the placed column width.
    m_cachedColumnWidth = pixelWidth;
    *totalHeight = m_cachedHeight;
    return m_cachedPlacements;
}

int MasonryLayout::horizontalMargins() const
{
    const QMargins margins = contentsMargins();
    return margins.left() + margins.right();
}

int MasonryLayout::verticalMargins() const
{
    const QMargins margins = contentsMargins();
    return margins.top() + margins.bottom();
}
