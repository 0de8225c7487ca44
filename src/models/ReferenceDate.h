#pragma once

#include <QDateTime>
#include <QJsonValue>

#include <optional>

// Dates in our JSON files are numbers of seconds since 2001-01-01 00:00:00 UTC, the form the
// caches have always used; these helpers convert both ways.
namespace ReferenceDate {

QDateTime epoch();
double toSeconds(const QDateTime &date);
QDateTime fromSeconds(double seconds);

// Reads a JSON number as a reference date; anything else gives no date.
std::optional<QDateTime> fromJson(const QJsonValue &value);

} // namespace ReferenceDate
