/*
 * Converts dates to and from seconds since the fixed reference epoch, rounding to the nearest
 * millisecond.
 */
#include "models/ReferenceDate.h"

#include <QTimeZone>

#include <cmath>

namespace ReferenceDate {

QDateTime epoch()
{
    static const QDateTime value(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return value;
}

double toSeconds(const QDateTime &date)
{
    return double(epoch().msecsTo(date)) / 1000.0;
}

QDateTime fromSeconds(double seconds)
{
    // Rounding rather than truncating makes 0.0005 seconds map to 1 ms, not 0.
    return epoch().addMSecs(qint64(std::llround(seconds * 1000.0)));
}

std::optional<QDateTime> fromJson(const QJsonValue &value)
{
    // NaN and infinity are turned away because they have no millisecond count to round to.
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return fromSeconds(value.toDouble());
}

} // namespace ReferenceDate
