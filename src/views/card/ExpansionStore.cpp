/*
 * Keeps per-repository expansion flags in QSettings, each key holding a JSON object of objects of
 * booleans stored as a byte array. Each read or write opens the settings through SettingsAccess
 * for that one call only. Toggles go through setEntry(), which loads the whole map, changes one
 * entry and saves it all back. encode() and decode() convert between the nested QHash and JSON,
 * and decode() rejects the whole input on any wrong shape.
 */
#include "views/card/ExpansionStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <memory>
#include <optional>

namespace {

// The store's own settings object, or the application's standard settings for the length of
// one operation (QSettings objects on one file share their data within the process).
class SettingsAccess
{
public:
    // With a null pointer a QSettings is built here and destroyed with this object.
    explicit SettingsAccess(QSettings *settings)
    {
        if (settings) {
            m_settings = settings;
        } else {
            m_owned = std::make_unique<QSettings>();
            m_settings = m_owned.get();
        }
    }
    QSettings *operator->() const { return m_settings; }

private:
    std::unique_ptr<QSettings> m_owned;
    QSettings *m_settings = nullptr;
};

} // namespace

RepositorySectionExpansionStore::RepositorySectionExpansionStore()
    : RepositorySectionExpansionStore(nullptr, defaultBranchExpansionKey, defaultSubsectionExpansionKey)
{ }

RepositorySectionExpansionStore::RepositorySectionExpansionStore(QSettings *settings,
                                                                 QString persistedBranchExpansionKey,
                                                                 QString persistedSubsectionExpansionKey)
    : m_settings(settings)
    , m_branchKey(std::move(persistedBranchExpansionKey))
    , m_subsectionKey(std::move(persistedSubsectionExpansionKey))
{ }

// QJsonObject keeps its keys sorted, so the output does not depend on QHash iteration order.
QByteArray RepositorySectionExpansionStore::encode(const OuterMap &state)
{
    QJsonObject outer;
    for (auto path = state.cbegin(); path != state.cend(); ++path) {
        QJsonObject inner;
        for (auto entry = path.value().cbegin(); entry != path.value().cend(); ++entry)
            inner.insert(entry.key(), entry.value());
        outer.insert(path.key(), inner);
    }
    return QJsonDocument(outer).toJson(QJsonDocument::Compact);
}

// One non-object repository value or one non-boolean flag discards the whole data, not just that
// entry. "{}" decodes to an empty map, not nullopt.
std::optional<RepositorySectionExpansionStore::OuterMap>
RepositorySectionExpansionStore::decode(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    OuterMap state;
    const QJsonObject outer = document.object();
    for (auto path = outer.constBegin(); path != outer.constEnd(); ++path) {
        if (!path.value().isObject())
            return std::nullopt;
        const QJsonObject innerObject = path.value().toObject();
        InnerMap inner;
        for (auto entry = innerObject.constBegin(); entry != innerObject.constEnd(); ++entry) {
            if (!entry.value().isBool())
                return std::nullopt;
            inner.insert(entry.key(), entry.value().toBool());
        }
        state.insert(path.key(), inner);
    }
    return state;
}

RepositorySectionExpansionStore::OuterMap
RepositorySectionExpansionStore::loadDictionaryState(const QString &key) const
{
    const SettingsAccess settings(m_settings);
    const QVariant stored = settings->value(key);
    // A value stored in any other type, such as a string, reads as empty.
    if (stored.typeId() != QMetaType::QByteArray)
        return {};
    return decode(stored.toByteArray()).value_or(OuterMap());
}

void RepositorySectionExpansionStore::saveDictionaryState(const OuterMap &state, const QString &key) const
{
    const SettingsAccess settings(m_settings);
    settings->setValue(key, encode(state));
}

RepositorySectionExpansionStore::InnerMap
RepositorySectionExpansionStore::branchChangesExpanded(const QString &path) const
{
    // A missing path gives a default-constructed, empty InnerMap.
    return loadDictionaryState(m_branchKey).value(path);
}

bool RepositorySectionExpansionStore::isSubsectionExpanded(const QString &path,
                                                           const QString &subsectionName) const
{
    return subsectionsExpanded(path).value(subsectionName, false);
}

RepositorySectionExpansionStore::InnerMap
RepositorySectionExpansionStore::subsectionsExpanded(const QString &path) const
{
    return loadDictionaryState(m_subsectionKey).value(path);
}

void RepositorySectionExpansionStore::setSubsectionExpanded(const QString &path,
                                                            const QString &subsectionName,
                                                            bool expanded) const
{
    setEntry(m_subsectionKey, path, subsectionName, expanded);
}

void RepositorySectionExpansionStore::setBranchChangesExpanded(const QString &path, const QString &branchName,
                                                               bool expanded) const
{
    setEntry(m_branchKey, path, branchName, expanded);
}

// state[path] creates the inner map on first use, and insert() overwrites an existing name.
// Because unreadable data loads as empty, the first toggle replaces it with a map holding only
// this one entry.
void RepositorySectionExpansionStore::setEntry(const QString &key, const QString &path, const QString &name,
                                               bool value) const
{
    OuterMap state = loadDictionaryState(key);
    state[path].insert(name, value);
    saveDictionaryState(state, key);
}
