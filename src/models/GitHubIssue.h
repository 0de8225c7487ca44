#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// One open issue of the GitHub repository behind a monitored repository. The JSON form is
// stored by the issue cache, so its keys are fixed.
class GitHubIssue
{
public:
    GitHubIssue() = default;
    GitHubIssue(qint64 id, qint64 number, QString title, QString state, QStringList labels, QString author,
                QString createdAt, std::optional<QString> updatedAt, QString url);

    // Every builder sets the identity to the issue number.
    qint64 id() const { return m_id; }
    qint64 number() const { return m_number; }
    const QString &title() const { return m_title; }
    const QString &state() const { return m_state; }
    const QStringList &labels() const { return m_labels; }
    const QString &author() const { return m_author; }
    // Timestamps stay as the source wrote them; they are not parsed.
    const QString &createdAt() const { return m_createdAt; }
    const std::optional<QString> &updatedAt() const { return m_updatedAt; }
    const QString &url() const { return m_url; }

    // All keys; "updatedAt" only when present.
    QJsonObject toJson() const;
    // None when the value is not an object, a required key is missing or has the wrong type.
    // A missing or null "updatedAt" reads as absent; unknown keys are ignored.
    static std::optional<GitHubIssue> fromJson(const QJsonValue &value);

    friend bool operator==(const GitHubIssue &, const GitHubIssue &) = default;

private:
    qint64 m_id = 0;
    qint64 m_number = 0;
    QString m_title;
    QString m_state;
    QStringList m_labels;
    QString m_author;
    QString m_createdAt;
    std::optional<QString> m_updatedAt;
    QString m_url;
};
