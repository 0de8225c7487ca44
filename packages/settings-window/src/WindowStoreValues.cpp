/*
 * These are the helpers the window stores share. number turns a stored setting into a finite
 * length or nothing, and clamp bounds a length.
 */
#include "WindowStoreValues.h"

#include <QVariant>

#include <algorithm>
#include <cmath>

namespace WindowStoreValues {

std::optional<qreal> number(const QSettings &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    bool ok = false;
    qreal result = 0;
    // Booleans and all other types reach default and leave ok false, so true is never read as 1.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        result = value.toDouble(&ok);
        break;
    case QMetaType::QString:
        result = value.toString().toDouble(&ok);
        break;
    default:
        break;
    }
    // NaN and infinities are rejected here even when the conversion succeeded.
    if (!ok || !std::isfinite(result))
        return std::nullopt;
    return result;
}

qreal clamp(qreal value, qreal minimum, qreal maximum)
{
    return std::min(std::max(value, minimum), maximum);
}

} // namespace WindowStoreValues
