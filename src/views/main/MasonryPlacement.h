#pragma once

#include <QList>
#include <QtGlobal>

#include <functional>
#include <optional>

// The arithmetic of the masonry layout: views of varying height packed, in order, into a
// fixed number of equal-width columns, each view going to the bottom of the column that is
// currently shortest. Pure functions of the configuration and the measured heights, so the
// widget layout (MasonryLayout) and its tests share one definition.
//
// Lengths are logical pixels as doubles. Non-finite input never crashes: a width that is not
// a finite number counts as open, and a ratio that is not a number gives one column.
namespace MasonryPlacement {

struct Configuration
{
    // Upper bound of the column count; below 2 always gives one column.
    qint64 maxColumns = 2;
    // The width a column should have at least; it decides how many columns fit, and it stands
    // in for the width when the width is left open.
    double minimumColumnWidth = 760;
    // The gap between columns and between two views stacked in one column.
    double spacing = 8;
};

// Where one view goes, relative to the layout's origin.
struct Placement
{
    qint64 column = 0;
    // Left edge of the view's column.
    double x = 0;
    // Top edge of the view.
    double y = 0;
    // The height the view reported for the column width.
    double height = 0;

    friend bool operator==(const Placement &, const Placement &) = default;
};

struct Measurement
{
    // One per view, in view order.
    QList<Placement> placements;
    qint64 columnCount = 1;
    double columnWidth = 1;
    double totalHeight = 0;
};

// The height a view takes when it is `columnWidth` wide; called once per view and run, in
// view order.
using HeightForWidth = std::function<double(qsizetype index, double columnWidth)>;

// The number of columns for `width`: the ratio (width + spacing) / (minimumColumnWidth +
// spacing) truncated toward zero, at least 1 and at most maxColumns. A ratio that is not a
// number gives 1; an infinite or out-of-range positive ratio gives maxColumns.
qint64 columnCount(const Configuration &configuration, double width);

// The width of each of the columnCount() columns; never below 1 (and 1 when not a number).
double columnWidth(const Configuration &configuration, double width);

// The width a size query works with: the proposed width, or minimumColumnWidth when the
// proposal leaves it open or gives a width that is not finite.
double resolvedWidth(const Configuration &configuration, std::optional<double> proposedWidth);

// The common measuring run over `count` views for a given width.
Measurement measure(const Configuration &configuration, double width, qsizetype count,
                    const HeightForWidth &heightForWidth);
// The same with views of fixed heights (they do not depend on the width).
Measurement measure(const Configuration &configuration, double width, const QList<double> &heights);

} // namespace MasonryPlacement
