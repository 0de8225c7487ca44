#pragma once

#include <QJsonObject>
#include <QLatin1String>
#include <QList>
#include <QString>

#include <optional>

// Strict reading of the GitHub API documents of the runner scan: a required key that is missing,
// or any key of the wrong type, makes the whole document unreadable. The first problem is kept as
// a short description ("key \"busy\" not found"), the reads after it give empty values.
class RunnerJsonReader
{
public:
    // Parses `json`; its top level must be an object. `error` receives the first problem.
    RunnerJsonReader(const QString &json, QString &error);

    bool ok() const { return m_ok; }
    const QJsonObject &root() const { return m_root; }

    // A required array whose elements are all objects.
    QList<QJsonObject> objectList(const QJsonObject &object, QLatin1String key);
    std::optional<QString> text(const QJsonObject &object, QLatin1String key);
    std::optional<qint64> integer(const QJsonObject &object, QLatin1String key);
    std::optional<bool> boolean(const QJsonObject &object, QLatin1String key);
    // Missing or null is absent; any other type is a problem.
    std::optional<QString> optionalText(const QJsonObject &object, QLatin1String key);
    std::optional<qint64> optionalInteger(const QJsonObject &object, QLatin1String key);

private:
    void fail(const QString &problem);
    bool present(const QJsonObject &object, QLatin1String key);

    QString &m_error;
    bool m_ok = true;
    QJsonObject m_root;
};
