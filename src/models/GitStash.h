/*
 * Holds one stash entry as a plain value; equality and the qHash overload both use the reference
 * and the subject, so equal entries hash alike and can key a QSet or QHash.
 */
#pragma once

#include <QHashFunctions>
#include <QString>

// One stash entry: its selector ("stash@{0}") and message (empty when git printed none).
class GitStash
{
public:
    GitStash() = default;
    GitStash(QString reference, QString subject)
        : m_reference(std::move(reference))
        , m_subject(std::move(subject))
    { }

    // The selector is the identity, so two entries with one selector but different messages share
    // an id yet compare unequal.
    QString id() const { return m_reference; }
    const QString &reference() const { return m_reference; }
    const QString &subject() const { return m_subject; }

    friend bool operator==(const GitStash &, const GitStash &) = default;

private:
    QString m_reference;
    QString m_subject;
};

inline size_t qHash(const GitStash &stash, size_t seed = 0)
{
    return qHashMulti(seed, stash.reference(), stash.subject());
}
