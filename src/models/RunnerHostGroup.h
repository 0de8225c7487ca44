#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringList>

// The machine a self-hosted runner is shown under: the key of the runner panel's sections
// and host filter chips.
class RunnerHostGroup
{
public:
    RunnerHostGroup() = default;
    RunnerHostGroup(QString id, QString title, int sortRank);

    // Assigns a runner to its group from its name and labels alone.
    static RunnerHostGroup derive(const QString &name, const QStringList &labels);

    // Lower-case key of the group; also its identity.
    const QString &id() const { return m_id; }
    // Section heading and chip text.
    const QString &title() const { return m_title; }
    // Lower comes first.
    int sortRank() const { return m_sortRank; }

    friend bool operator==(const RunnerHostGroup &, const RunnerHostGroup &) = default;

private:
    QString m_id;
    QString m_title;
    int m_sortRank = 0;
};

size_t qHash(const RunnerHostGroup &group, size_t seed = 0);
