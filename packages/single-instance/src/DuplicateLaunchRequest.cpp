/*
 * Converts a launch request to and from a compact JSON object. The object holds string arrays for
 * the arguments and file URLs, plus a UTC creation time in whole seconds. fromJson is strict: any
 * wrong type, empty or invalid URL, or date not in the exact form toJson writes rejects the whole
 * request. A malformed file therefore yields nothing rather than a partial request.
 */
#include "DuplicateLaunchRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>

namespace {

const QLatin1String argumentsKey("arguments");
const QLatin1String fileUrlsKey("fileURLs");
const QLatin1String createdAtKey("createdAt");

std::optional<QDateTime> parseDate(const QString &text)
{
    // Only the written form is accepted: no fractions, no offsets other than "Z".
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    // The pattern only checks the shape, so fromString still rejects impossible values such as
    // month 13.
    const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

std::optional<QStringList> stringArray(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList result;
    for (const QJsonValue &element : value.toArray()) {
        // One non-string element rejects the whole array, so ["a", 1] gives nothing.
        if (!element.isString())
            return std::nullopt;
        result.append(element.toString());
    }
    return result;
}

} // namespace

DuplicateLaunchRequest::DuplicateLaunchRequest(const QStringList &arguments, const QList<QUrl> &fileUrls,
                                               const QDateTime &createdAt)
    : m_arguments(arguments)
    , m_fileUrls(fileUrls)
    , m_createdAt(createdAt)
{ }

bool DuplicateLaunchRequest::operator==(const DuplicateLaunchRequest &other) const
{
    return m_arguments == other.m_arguments && m_fileUrls == other.m_fileUrls
        && m_createdAt == other.m_createdAt;
}

QByteArray DuplicateLaunchRequest::toJson() const
{
    QJsonArray urls;
    for (const QUrl &url : m_fileUrls)
        urls.append(url.toString(QUrl::FullyEncoded));
    QDateTime seconds = m_createdAt.toUTC();
    // Milliseconds are dropped so the text fits parseDate's pattern, which allows no fraction. A
    // time of 12:00:05.750 is written as 12:00:05Z and no longer compares equal after a round
    // trip.
    seconds.setTime(QTime(seconds.time().hour(), seconds.time().minute(), seconds.time().second()));
    const QJsonObject object {
        { argumentsKey, QJsonArray::fromStringList(m_arguments) },
        { fileUrlsKey, urls },
        { createdAtKey, seconds.toString(Qt::ISODate) },
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<DuplicateLaunchRequest> DuplicateLaunchRequest::fromJson(const QByteArray &json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // A parse error, or a top-level array instead of an object, rejects the input.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    const auto arguments = stringArray(object.value(argumentsKey));
    const auto urlTexts = stringArray(object.value(fileUrlsKey));
    const QJsonValue dateValue = object.value(createdAtKey);
    // A missing key gives an undefined QJsonValue, which fails these checks the same way a wrong
    // type does.
    if (!arguments || !urlTexts || !dateValue.isString())
        return std::nullopt;

    QList<QUrl> urls;
    for (const QString &text : *urlTexts) {
        const QUrl url(text, QUrl::StrictMode);
        // Empty text is rejected too, and a single bad URL rejects the whole request.
        if (text.isEmpty() || !url.isValid())
            return std::nullopt;
        urls.append(url);
    }

    const auto createdAt = parseDate(dateValue.toString());
    if (!createdAt)
        return std::nullopt;
    return DuplicateLaunchRequest(*arguments, urls, *createdAt);
}
