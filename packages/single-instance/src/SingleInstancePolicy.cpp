/*
 * Decides whether the lock is skipped. Only the settings-backed kind can allow several copies, and
 * it reads the switch afresh on each call.
 */
#include "SingleInstancePolicy.h"

#include <QSettings>

SingleInstancePolicy SingleInstancePolicy::userDefaults(QSettings *defaults,
                                                        const QString &allowMultipleInstancesKey)
{
    SingleInstancePolicy policy;
    policy.m_kind = Kind::UserDefaults;
    policy.m_defaults = defaults;
    policy.m_key = allowMultipleInstancesKey;
    return policy;
}

SingleInstancePolicy SingleInstancePolicy::alwaysSingle()
{
    return SingleInstancePolicy();
}

bool SingleInstancePolicy::allowsMultipleInstances() const
{
    if (m_kind != Kind::UserDefaults)
        return false;
    if (m_defaults)
        return m_defaults->value(m_key, false).toBool();
    // A default-constructed QSettings uses the application's organisation and name, so these must
    // be set before this call.
    const QSettings standard;
    return standard.value(m_key, false).toBool();
}
