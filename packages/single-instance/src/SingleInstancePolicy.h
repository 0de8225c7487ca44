#pragma once

#include <QString>

class QSettings;

// Whether the lock is taken at all: always, or unless a settings switch allows several copies.
class SingleInstancePolicy
{
public:
    enum class Kind { UserDefaults, AlwaysSingle };

    // Several copies may run when the Boolean under `allowMultipleInstancesKey` is true; a
    // missing key reads as false. `defaults` is not owned and must outlive every configuration
    // that uses this policy; null means the application's standard QSettings().
    static SingleInstancePolicy userDefaults(QSettings *defaults, const QString &allowMultipleInstancesKey);
    static SingleInstancePolicy alwaysSingle();

    Kind kind() const { return m_kind; }
    QSettings *defaults() const { return m_defaults; }
    QString allowMultipleInstancesKey() const { return m_key; }

    // Reads the switch now (settings may have been changed by the user since start).
    bool allowsMultipleInstances() const;

private:
    SingleInstancePolicy() = default;

    Kind m_kind = Kind::AlwaysSingle;
    QSettings *m_defaults = nullptr;
    QString m_key;
};
