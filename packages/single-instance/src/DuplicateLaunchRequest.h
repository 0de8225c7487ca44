#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <optional>

// What a later launch hands to the running copy: its arguments and files, and when it asked.
class DuplicateLaunchRequest
{
public:
    DuplicateLaunchRequest(const QStringList &arguments, const QList<QUrl> &fileUrls,
                           const QDateTime &createdAt);

    QStringList arguments() const { return m_arguments; }
    QList<QUrl> fileUrls() const { return m_fileUrls; }
    QDateTime createdAt() const { return m_createdAt; }

    // True when there is nothing to hand over (no arguments and no files).
    bool isEmpty() const { return m_arguments.isEmpty() && m_fileUrls.isEmpty(); }

    bool operator==(const DuplicateLaunchRequest &other) const;

    // One compact JSON object: "arguments", "fileURLs" (absolute URL texts) and "createdAt"
    // (UTC, whole seconds, "YYYY-MM-DDThh:mm:ssZ").
    QByteArray toJson() const;
    // Nothing unless all three keys are present with the right types, every URL parses and the
    // date has exactly the form written by toJson().
    static std::optional<DuplicateLaunchRequest> fromJson(const QByteArray &json);

private:
    QStringList m_arguments;
    QList<QUrl> m_fileUrls;
    QDateTime m_createdAt;
};
