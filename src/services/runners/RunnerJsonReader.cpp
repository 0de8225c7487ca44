/*
 * Reads GitHub API JSON with a reader that fails once. The constructor parses the text and
 * requires an object at the top level. Each accessor checks a key and its type on a given object.
 * The first problem is written through a reference into the caller's error string and clears m_ok.
 * After that, every accessor returns an empty value without touching the error, so callers can
 * read many fields and check ok() once at the end.
 */
#include "services/runners/RunnerJsonReader.h"

#include "models/JsonRead.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

QString quoted(QLatin1String key)
{
    return QLatin1String("key \"") + key + u'"';
}

} // namespace

RunnerJsonReader::RunnerJsonReader(const QString &json, QString &error)
    : m_error(error)
{
    // The caller's string is cleared first, so a problem left from an earlier document does not
    // remain when this one parses.
    m_error.clear();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        fail(QLatin1String("invalid JSON at offset ") + QString::number(parseError.offset)
             + QLatin1String(": ") + parseError.errorString());
        return;
    }
    if (!document.isObject()) {
        fail(QStringLiteral("the document is not a JSON object"));
        return;
    }
    m_root = document.object();
}

void RunnerJsonReader::fail(const QString &problem)
{
    // Only the first problem is kept. Later ones are ignored, so the message names the original
    // cause.
    if (!m_ok)
        return;
    m_ok = false;
    m_error = problem;
}

bool RunnerJsonReader::present(const QJsonObject &object, QLatin1String key)
{
    if (object.contains(key))
        return true;
    fail(quoted(key) + QLatin1String(" not found"));
    return false;
}

QList<QJsonObject> RunnerJsonReader::objectList(const QJsonObject &object, QLatin1String key)
{
    // Checking m_ok first means a failed reader does no more lookups and returns an empty list.
    if (!m_ok || !present(object, key))
        return {};
    const QJsonValue value = object.value(key);
    if (!value.isArray()) {
        fail(quoted(key) + QLatin1String(" is not an array"));
        return {};
    }
    QList<QJsonObject> objects;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isObject()) {
            // One element that is not an object rejects the whole list: the result is empty, not
            // the objects read so far.
            fail(quoted(key) + QLatin1String(" holds a value that is not an object"));
            return {};
        }
        objects.append(element.toObject());
    }
    return objects;
}

std::optional<QString> RunnerJsonReader::text(const QJsonObject &object, QLatin1String key)
{
    if (!m_ok || !present(object, key))
        return std::nullopt;
    const QJsonValue value = object.value(key);
    if (!value.isString()) {
        fail(quoted(key) + QLatin1String(" is not a string"));
        return std::nullopt;
    }
    return value.toString();
}

std::optional<qint64> RunnerJsonReader::integer(const QJsonObject &object, QLatin1String key)
{
    if (!m_ok || !present(object, key))
        return std::nullopt;
    // JsonRead::integer decides what counts as an integer. Any value it rejects fails with the
    // same text, whatever its type.
    const std::optional<qint64> number = JsonRead::integer(object.value(key));
    if (!number)
        fail(quoted(key) + QLatin1String(" is not an integer"));
    return number;
}

std::optional<bool> RunnerJsonReader::boolean(const QJsonObject &object, QLatin1String key)
{
    if (!m_ok || !present(object, key))
        return std::nullopt;
    const QJsonValue value = object.value(key);
    if (!value.isBool()) {
        fail(quoted(key) + QLatin1String(" is not a boolean"));
        return std::nullopt;
    }
    return value.toBool();
}

std::optional<QString> RunnerJsonReader::optionalText(const QJsonObject &object, QLatin1String key)
{
    // A key that JsonRead::isAbsent reports gives nullopt without failing. Otherwise the required
    // read runs, so a wrong type still fails through text().
    if (!m_ok || JsonRead::isAbsent(object, key))
        return std::nullopt;
    return text(object, key);
}

std::optional<qint64> RunnerJsonReader::optionalInteger(const QJsonObject &object, QLatin1String key)
{
    if (!m_ok || JsonRead::isAbsent(object, key))
        return std::nullopt;
    return integer(object, key);
}
