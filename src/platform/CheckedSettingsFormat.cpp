/*
 * Stores a QSettings map as one JSON object. A null, bool or string value is written as plain
 * JSON; every other value becomes a one-key object whose key tags its type ("int", "list",
 * "variant", …) and whose value holds the payload. encode and decode recurse through lists and
 * maps, and decode rejects anything that does not match a tag exactly. read and write are the
 * callbacks that format() registers with QSettings; install makes the format the default, sets
 * aside a file it cannot use, and copies the earlier native-format settings into a new file.
 */
#include "platform/CheckedSettingsFormat.h"

#include "platform/AtomicFileWriter.h"
#include "platform/StateFileReader.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QVariant>
#include <QtEndian>

#include <cmath>
#include <limits>
#include <optional>

namespace CheckedSettingsFormat {

namespace {

// Fixed, so that streamed variants are always read back with the same layout they were written
// with, whatever the library's default stream version.
constexpr QDataStream::Version streamVersion = QDataStream::Qt_6_0;

// Types kept as a serialised QVariant. Only types of a fixed shape: reading a container from
// damaged bytes could ask for any amount of memory before noticing the damage.
bool isStreamable(int typeId)
{
    switch (typeId) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::QChar:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QUrl:
    case QMetaType::QUuid:
    case QMetaType::QSize:
    case QMetaType::QSizeF:
    case QMetaType::QPoint:
    case QMetaType::QPointF:
    case QMetaType::QRect:
    case QMetaType::QRectF:
    case QMetaType::QLine:
    case QMetaType::QLineF:
    case QMetaType::QColor:
    case QMetaType::QKeySequence:
        // A listed type that is not registered in this process is refused too, so neither encode
        // nor streamed handles it.
        return QMetaType(typeId).isValid();
    default:
        return false;
    }
}

QJsonValue tagged(const char *tag, const QJsonValue &payload)
{
    return QJsonObject { { QLatin1String(tag), payload } };
}

// JSON has no infinities or NaN; those are kept as text.
QJsonValue number(double value)
{
    // QString::number writes "inf", "-inf" or "nan", the exact texts that number(const QJsonValue
    // &) accepts.
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue(QString::number(value));
}

std::optional<double> number(const QJsonValue &payload)
{
    if (payload.isDouble())
        return payload.toDouble();
    const QString text = payload.toString();
    if (text == QLatin1String("inf"))
        return std::numeric_limits<double>::infinity();
    if (text == QLatin1String("-inf"))
        return -std::numeric_limits<double>::infinity();
    if (text == QLatin1String("nan"))
        return std::numeric_limits<double>::quiet_NaN();
    return std::nullopt;
}

// Accepts only whole, finite numbers within the range; for the "int" tag, 2.5 and 3e9 are
// rejected. NaN fails the negated comparison.
std::optional<qint64> integer(const QJsonValue &payload, double minimum, double maximum)
{
    if (!payload.isDouble())
        return std::nullopt;
    const double value = payload.toDouble();
    if (!(value >= minimum && value <= maximum) || std::trunc(value) != value)
        return std::nullopt;
    return qint64(value);
}

std::optional<QByteArray> base64(const QJsonValue &payload)
{
    if (!payload.isString())
        return std::nullopt;
    // Aborting on errors makes stray characters fail the value instead of being skipped; a
    // character outside Latin-1 becomes '?', which also fails.
    const auto decoded = QByteArray::fromBase64Encoding(payload.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

std::optional<QVariant> streamed(const QByteArray &bytes)
{
    // A serialised QVariant starts with its type id.
    if (bytes.size() < 4 || !isStreamable(int(qFromBigEndian<quint32>(bytes.constData()))))
        return std::nullopt;
    QDataStream stream(bytes);
    stream.setVersion(streamVersion);
    QVariant value;
    stream >> value;
    if (stream.status() != QDataStream::Ok || !stream.atEnd())
        return std::nullopt;
    return value;
}

std::optional<QJsonValue> encode(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QJsonValue(QJsonValue::Null);
    case QMetaType::Bool:
        return QJsonValue(value.toBool());
    case QMetaType::QString:
        return QJsonValue(value.toString());
    case QMetaType::Int:
        return tagged("int", value.toInt());
    case QMetaType::UInt:
        // Every uint fits exactly in a double, so it is stored as a plain number, unlike the
        // 64-bit types.
        return tagged("uint", qint64(value.toUInt()));
    case QMetaType::LongLong:
        // As text: a JSON number holds 53 bits exactly.
        return tagged("int64", QString::number(value.toLongLong()));
    case QMetaType::ULongLong:
        return tagged("uint64", QString::number(value.toULongLong()));
    case QMetaType::Double:
        return tagged("double", number(value.toDouble()));
    case QMetaType::Float:
        return tagged("float", number(value.toFloat()));
    case QMetaType::QByteArray:
        return tagged("bytes", QString::fromLatin1(value.toByteArray().toBase64()));
    case QMetaType::QStringList:
        return tagged("strings", QJsonArray::fromStringList(value.toStringList()));
    case QMetaType::QVariantList: {
        QJsonArray items;
        for (const QVariant &item : value.toList()) {
            // A single item that cannot be saved makes the whole list unsaveable, and the same
            // holds for maps; write() then drops the key that holds it.
            const std::optional<QJsonValue> encoded = encode(item);
            if (!encoded)
                return std::nullopt;
            items.append(*encoded);
        }
        return tagged("list", items);
    }
    case QMetaType::QVariantMap: {
        QJsonObject entries;
        const QVariantMap map = value.toMap();
        for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
            const std::optional<QJsonValue> encoded = encode(entry.value());
            if (!encoded)
                return std::nullopt;
            entries.insert(entry.key(), *encoded);
        }
        return tagged("map", entries);
    }
    default:
        break;
    }
    // Any type with no tag of its own is streamed as a QVariant, if it is on the fixed-shape list.
    if (!isStreamable(value.typeId()))
        return std::nullopt;
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(streamVersion);
    stream << value;
    if (stream.status() != QDataStream::Ok)
        return std::nullopt;
    return tagged("variant", QString::fromLatin1(bytes.toBase64()));
}

// Mirrors encode and returns nothing for any shape that encode never writes, so read() can drop
// just that key.
std::optional<QVariant> decode(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QVariant();
    case QJsonValue::Bool:
        return QVariant(value.toBool());
    case QJsonValue::String:
        return QVariant(value.toString());
    case QJsonValue::Object:
        break;
    default:
        // Plain numbers and arrays are never written.
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    // A tagged value holds exactly one key; {} or an object with two keys is rejected.
    if (object.size() != 1)
        return std::nullopt;
    const QString tag = object.constBegin().key();
    const QJsonValue payload = object.constBegin().value();
    if (tag == QLatin1String("int")) {
        const auto n = integer(payload, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        return n ? std::optional<QVariant>(QVariant(int(*n))) : std::nullopt;
    }
    if (tag == QLatin1String("uint")) {
        const auto n = integer(payload, 0, std::numeric_limits<uint>::max());
        return n ? std::optional<QVariant>(QVariant(uint(*n))) : std::nullopt;
    }
    if (tag == QLatin1String("int64") || tag == QLatin1String("uint64")) {
        bool ok = false;
        // A payload that is not a string reads as empty text, and text that is not a number or is
        // out of range leaves ok false.
        const QVariant n = tag == QLatin1String("int64") ? QVariant(payload.toString().toLongLong(&ok))
                                                         : QVariant(payload.toString().toULongLong(&ok));
        return ok ? std::optional<QVariant>(n) : std::nullopt;
    }
    if (tag == QLatin1String("double") || tag == QLatin1String("float")) {
        const std::optional<double> n = number(payload);
        if (!n)
            return std::nullopt;
        // A "float" payload is narrowed from double after the same inf/nan handling.
        return tag == QLatin1String("double") ? QVariant(*n) : QVariant(float(*n));
    }
    if (tag == QLatin1String("bytes")) {
        const std::optional<QByteArray> bytes = base64(payload);
        return bytes ? std::optional<QVariant>(QVariant(*bytes)) : std::nullopt;
    }
    if (tag == QLatin1String("strings")) {
        if (!payload.isArray())
            return std::nullopt;
        QStringList strings;
        // One item that is not a string rejects the whole list.
        for (const QJsonValue item : payload.toArray()) {
            if (!item.isString())
                return std::nullopt;
            strings.append(item.toString());
        }
        return QVariant(strings);
    }
    if (tag == QLatin1String("list")) {
        if (!payload.isArray())
            return std::nullopt;
        QVariantList items;
        for (const QJsonValue item : payload.toArray()) {
            std::optional<QVariant> decoded = decode(item);
            if (!decoded)
                return std::nullopt;
            items.append(std::move(*decoded));
        }
        return QVariant(items);
    }
    if (tag == QLatin1String("map")) {
        if (!payload.isObject())
            return std::nullopt;
        QVariantMap entries;
        const QJsonObject items = payload.toObject();
        for (auto item = items.constBegin(); item != items.constEnd(); ++item) {
            std::optional<QVariant> decoded = decode(item.value());
            if (!decoded)
                return std::nullopt;
            entries.insert(item.key(), std::move(*decoded));
        }
        return QVariant(entries);
    }
    if (tag == QLatin1String("variant")) {
        const std::optional<QByteArray> bytes = base64(payload);
        // Goes through streamed(), so the type-id check applies to every "variant" payload.
        return bytes ? streamed(*bytes) : std::nullopt;
    }
    return std::nullopt;
}

// With a test device set, the bytes go to that file instead of the device QSettings passed in, so
// a write to "/dev/full" fails just as a full disk would.
bool writeChecked(QIODevice &device, const QByteArray &bytes)
{
    QIODevice *target = &device;
    QFile testing;
    if (const QString path = AtomicFileWriter::writeDeviceForTesting(); !path.isEmpty()) {
        testing.setFileName(path);
        if (!testing.open(QIODevice::WriteOnly))
            return false;
        target = &testing;
    }
    if (target->write(bytes) != bytes.size())
        return false;
    // A buffered file device reports a failed write only here; QSaveFile would commit anyway.
    if (auto *file = qobject_cast<QFileDevice *>(target))
        return file->flush() && file->error() == QFileDevice::NoError;
    return true;
}

// Only bytes that parse as JSON and give an object count; an array, a bare value or damaged text
// does not.
bool isSettingsFile(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    return error.error == QJsonParseError::NoError && document.isObject();
}

} // namespace

QSettings::Format format()
{
    // Registered once, on the first call; later calls return the same format value.
    static const QSettings::Format registered
        = QSettings::registerFormat(QStringLiteral("json"), &read, &write, Qt::CaseSensitive);
    return registered;
}

void install()
{
    QSettings::setDefaultFormat(format());
    // After setDefaultFormat, a plain QSettings() reports the path of the JSON file.
    const QString fileName = QSettings().fileName();
    // QSettings would replace a file it cannot read at its next write; keep it under another name.
    const StateFileReader::Result existing = StateFileReader::read(fileName);
    // A file the reader reports as Unusable, or one it read whose bytes are not a JSON object, is
    // moved aside before QSettings can overwrite it.
    if (existing.status == StateFileReader::Result::Status::Unusable
        || (existing.status == StateFileReader::Result::Status::Read && !isSettingsFile(existing.bytes)))
        StateFileReader::setAside(fileName);
    QSettings current;
    // A file still here passed the checks above, so nothing is copied. Copying happens on a first
    // start or right after a set-aside, when the earlier INI settings are copied again if any
    // exist.
    if (QFileInfo::exists(current.fileName()))
        return;
    // Earlier versions kept the same settings in the native format (an INI file named *.conf).
    QSettings earlier(QSettings::NativeFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                      QCoreApplication::applicationName());
    // Without fallbacks only this application's own file is read, not organization-wide or
    // system-wide settings.
    earlier.setFallbacksEnabled(false);
    const QStringList keys = earlier.allKeys();
    if (keys.isEmpty())
        return;
    for (const QString &key : keys)
        current.setValue(key, earlier.value(key));
    current.sync();
}

bool read(QIODevice &device, QSettings::SettingsMap &map)
{
    // Settings are small; a larger file is not read into memory at all.
    if (device.size() > StateFileReader::DefaultLimit)
        return false;
    QJsonParseError error;
    const QJsonDocument document
        = QJsonDocument::fromJson(device.read(StateFileReader::DefaultLimit + 1), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    for (auto entry = object.constBegin(); entry != object.constEnd(); ++entry) {
        // One damaged value costs only its own key.
        if (std::optional<QVariant> value = decode(entry.value()))
            map.insert(entry.key(), std::move(*value));
    }
    return true;
}

bool write(QIODevice &device, const QSettings::SettingsMap &map)
{
    QJsonObject object;
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
        // A value that cannot be encoded is left out with a warning while the other keys are still
        // saved.
        if (const std::optional<QJsonValue> value = encode(entry.value()))
            object.insert(entry.key(), *value);
        else
            qWarning("Settings key %s holds a value of type %s that cannot be saved", qPrintable(entry.key()),
                     entry.value().typeName());
    }
    return writeChecked(device, QJsonDocument(object).toJson(QJsonDocument::Indented));
}

} // namespace CheckedSettingsFormat
