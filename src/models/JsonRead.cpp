/*
 * Reads single keys of a JSON object with strict type checks. The overloads of required are chosen
 * by the type of out; each writes out only on success, so a failed read leaves the caller's
 * variable as it was. The qint64 form relies on integer, and the header's optional template relies
 * on isAbsent.
 */
#include "models/JsonRead.h"

#include <QJsonArray>

#include <cmath>

namespace JsonRead {

std::optional<qint64> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 2^63 itself is out of range; every double below it in magnitude converts exactly.
    constexpr double limit = 9223372036854775808.0;
    // Rejects NaN, infinities and fractions such as 3.5, before the cast to qint64 can overflow.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -limit || number >= limit)
        return std::nullopt;
    // toInteger keeps full precision when the document held an integer literal.
    return value.toInteger(qint64(number));
}

bool isAbsent(const QJsonObject &object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    // A missing key reads as Undefined, so both missing and null count as absent.
    return value.isUndefined() || value.isNull();
}

bool required(const QJsonObject &object, QLatin1String key, QString &out)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool required(const QJsonObject &object, QLatin1String key, qint64 &out)
{
    const std::optional<qint64> number = integer(object.value(key));
    if (!number)
        return false;
    out = *number;
    return true;
}

bool required(const QJsonObject &object, QLatin1String key, double &out)
{
    const QJsonValue value = object.value(key);
    // Any JSON number passes, whole or not; only the integer form checks for whole values.
    if (!value.isDouble())
        return false;
    out = value.toDouble();
    return true;
}

bool required(const QJsonObject &object, QLatin1String key, bool &out)
{
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        return false;
    out = value.toBool();
    return true;
}

bool required(const QJsonObject &object, QLatin1String key, QStringList &out)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    QStringList texts;
    texts.reserve(array.size());
    // One non-string element, such as ["a", 1], rejects the whole list, and out keeps its old
    // content.
    for (const QJsonValue &element : array) {
        if (!element.isString())
            return false;
        texts.append(element.toString());
    }
    out = texts;
    return true;
}

} // namespace JsonRead
