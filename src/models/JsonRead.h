#pragma once

#include "models/RawValue.h"

#include <QJsonObject>
#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <optional>

// Strict readers for one key of a JSON object, shared by the models' fromJson functions.
// Each returns false when the value is unusable; a fromJson then rejects the whole value.
// Required keys must be present with the right type (null is the wrong type). Optional keys
// accept a missing key or null as absent.
namespace JsonRead {

bool required(const QJsonObject &object, QLatin1String key, QString &out);
bool required(const QJsonObject &object, QLatin1String key, qint64 &out);
bool required(const QJsonObject &object, QLatin1String key, double &out);
bool required(const QJsonObject &object, QLatin1String key, bool &out);
bool required(const QJsonObject &object, QLatin1String key, QStringList &out);

// A JSON number holding a whole value that fits a signed 64-bit integer; 3.5 or 1e300 do not.
std::optional<qint64> integer(const QJsonValue &value);

// True when the key is missing or null.
bool isAbsent(const QJsonObject &object, QLatin1String key);

// Any type `required` reads, as an optional key.
template<typename T> bool optional(const QJsonObject &object, QLatin1String key, std::optional<T> &out)
{
    if (isAbsent(object, key)) {
        out.reset();
        return true;
    }
    T value {};
    if (!required(object, key, value))
        return false;
    out = std::move(value);
    return true;
}

// A required text that must name a case of Enum exactly.
template<typename Enum> bool requiredCase(const QJsonObject &object, QLatin1String key, Enum &out)
{
    QString text;
    if (!required(object, key, text))
        return false;
    const std::optional<Enum> value = fromRawValue<Enum>(text);
    if (!value)
        return false;
    out = *value;
    return true;
}

} // namespace JsonRead
