#pragma once

#include <QSettings>
#include <QString>
#include <QtGlobal>

#include <optional>

// What the window stores share: reading a stored length and keeping lengths within limits.
namespace WindowStoreValues {

// The finite number stored under `key`, or nothing when the key is missing or holds anything
// else. Files store numbers as text, so text that reads wholly as a number counts as one.
std::optional<qreal> number(const QSettings &settings, const QString &key);

// Raised to `minimum`, then lowered to `maximum`; `maximum` wins when the limits cross.
qreal clamp(qreal value, qreal minimum, qreal maximum);

// Runs `use` on `defaults`, or on the application's standard QSettings when that is null.
template<typename Use> auto withSettings(QSettings *defaults, Use use)
{
    if (defaults)
        return use(*defaults);
    QSettings standard;
    return use(standard);
}

} // namespace WindowStoreValues
