/*
 * Turns an outdated-package list printed as JSON into DependencyUpdate values. parseOutdatedJSON
 * checks the top-level shape and hands an object to the dictionary reader and an array to the
 * array reader. Both readers take each field through lookUp, which tries a fixed list of key
 * spellings in order. Each kept entry goes through makeUpdate, which infers the kind of version
 * change from the two strings and sets the origin to unknown.
 */
#include "services/dependencies/OutdatedListReader.h"

#include "models/DependencyVersion.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace DependencyScanner {

namespace {

const char *const nameKeys[] = { "name", "package", "depName" };
const char *const currentKeys[] = { "current", "version", "currentVersion", "installed", "from" };
const char *const latestKeys[] = { "latest", "latestVersion", "latest_version", "wanted", "to" };

QString numberText(double value)
{
    // Whole numbers below 1e15 are printed through qint64, so 1000000.0 becomes "1000000" rather
    // than "1e+06", and the bound keeps the cast exact. Any other value, such as 1.5 or infinity,
    // takes the shortest round-trip form.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The first key whose value is a non-empty string, a number or a boolean.
template<size_t N> std::optional<QString> lookUp(const QJsonObject &object, const char *const (&keys)[N])
{
    // Keys are tried in array order, so "name" wins over "package" when both are present. An empty
    // string, null, array or object does not stop the search; it moves on to the next key.
    for (const char *key : keys) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isString() && !value.toString().isEmpty())
            return value.toString();
        if (value.isDouble())
            return numberText(value.toDouble());
        if (value.isBool())
            return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    }
    return std::nullopt;
}

DependencyUpdate makeUpdate(DependencyEcosystem ecosystem, const QString &package, const QString &current,
                            const QString &latest)
{
    return DependencyUpdate(ecosystem, package, current, latest, DependencyVersion::infer(current, latest),
                            DependencyUpdateOrigin::Unknown);
}

QList<DependencyUpdate> parseArrayPayload(const QJsonArray &array, DependencyEcosystem ecosystem)
{
    QList<DependencyUpdate> updates;
    for (const QJsonValue &element : array) {
        const QJsonObject object = element.toObject();
        const std::optional<QString> name = lookUp(object, nameKeys);
        const std::optional<QString> current = lookUp(object, currentKeys);
        const std::optional<QString> latest = lookUp(object, latestKeys);
        // An entry missing any of the three fields is skipped, as is one whose versions are equal.
        // Unlike the dictionary form, no check is made here for a latest version below the current
        // one.
        if (!name || !current || !latest || *current == *latest)
            continue;
        updates.append(makeUpdate(ecosystem, *name, *current, *latest));
    }
    return updates;
}

QList<DependencyUpdate> parseDictionaryPayload(const QJsonObject &dictionary, DependencyEcosystem ecosystem)
{
    QList<DependencyUpdate> updates;
    // The package name is the dictionary key itself, so the name keys inside the value are never
    // read.
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
        if (!it.value().isObject())
            continue;
        const QJsonObject object = it.value().toObject();
        const std::optional<QString> current = lookUp(object, currentKeys);
        const std::optional<QString> latest = lookUp(object, latestKeys);
        if (!current || !latest || *current == *latest)
            continue;
        // Entries for which isVersionLowerThan reports the latest version below the current one
        // are dropped as well.
        if (DependencyVersion::isVersionLowerThan(*latest, *current))
            continue;
        updates.append(makeUpdate(ecosystem, it.key(), *current, *latest));
    }
    return updates;
}

} // namespace

std::optional<QList<DependencyUpdate>> parseOutdatedJSON(const QString &text, DependencyEcosystem ecosystem)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Text that does not parse gives none rather than an empty list, so callers can tell a failed
    // read apart from a list with nothing outdated.
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (document.isObject())
        return parseDictionaryPayload(document.object(), ecosystem);
    if (!document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    // In the array form, a single element that is not an object, as in [{…}, 3], rejects the whole
    // payload instead of being skipped.
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return std::nullopt;
    }
    return parseArrayPayload(array, ecosystem);
}

} // namespace DependencyScanner
