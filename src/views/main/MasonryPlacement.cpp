#include "views/main/MasonryPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace MasonryPlacement {

qint64 columnCount(const Configuration &configuration, double width)
{
    if (configuration.maxColumns < 2)
        return 1;
    const double ratio
        = (width + configuration.spacing) / (configuration.minimumColumnWidth + configuration.spacing);
    if (std::isnan(ratio) || ratio < 1)
        return 1;
    // Compared before converting: a double beyond the integer range (or infinite) must never
    // reach the conversion.
    if (ratio >= double(configuration.maxColumns))
        return configuration.maxColumns;
    return std::max<qint64>(1, qint64(ratio));
}

double columnWidth(const Configuration &configuration, double width)
{
    const qint64 columns = columnCount(configuration, width);
    const double result = (width - double(columns - 1) * configuration.spacing) / double(columns);
    if (std::isnan(result) || result < 1)
        return 1;
    return result;
}

double resolvedWidth(const Configuration &configuration, std::optional<double> proposedWidth)
{
    if (!proposedWidth || !std::isfinite(*proposedWidth))
        return configuration.minimumColumnWidth;
    return *proposedWidth;
}

Measurement measure(const Configuration &configuration, double width, qsizetype count,
                    const HeightForWidth &heightForWidth)
{
    Measurement result;
    result.columnCount = columnCount(configuration, width);
    result.columnWidth = columnWidth(configuration, width);
    if (count <= 0)
        return result;

    // Views never reach more columns than there are views: an untouched column always has
    // height 0 and a lower index than any column further right, so it wins before those. Only
    // the columns that can be used are kept, whatever maxColumns says.
    const qsizetype usable = qsizetype(std::min<qint64>(result.columnCount, qint64(count)));
    std::vector<double> heights(size_t(usable), 0.0);
    const double step = result.columnWidth + configuration.spacing;

    result.placements.reserve(count);
    for (qsizetype index = 0; index < count; ++index) {
        size_t target = 0;
        for (size_t column = 1; column < heights.size(); ++column) {
            if (heights[column] < heights[target])
                target = column;
        }
        const double height = heightForWidth ? heightForWidth(index, result.columnWidth) : 0.0;
        Placement placement;
        placement.column = qint64(target);
        // Column 0 sits at the origin even when the column width is not finite.
        placement.x = target == 0 ? 0.0 : double(target) * step;
        placement.y = heights[target];
        placement.height = height;
        result.placements.append(placement);
        heights[target] += height + configuration.spacing;
    }

    double tallest = *std::max_element(heights.begin(), heights.end());
    if (result.columnCount > qint64(usable))
        tallest = std::max(tallest, 0.0);
    const double total = tallest - configuration.spacing;
    result.totalHeight = (std::isnan(total) || total < 0) ? 0.0 : total;
    return result;
}

Measurement measure(const Configuration &configuration, double width, const QList<double> &heights)
{
    return measure(configuration, width, heights.size(),
                   [&heights](qsizetype index, double) { return heights.at(index); });
}

} // namespace MasonryPlacement
