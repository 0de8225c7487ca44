#include "services/dependencies/PackageIndexAnswers.h"

#include "services/dependencies/NodeOutdatedParser.h"
#include "services/dependencies/ProjectPaths.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace DependencyScanner {

namespace {

constexpr qsizetype longestAddress = 300;

QString reasonPhrase(int status)
{
    switch (status) {
    case 500:
        return QStringLiteral("Internal Server Error");
    case 501:
        return QStringLiteral("Not Implemented");
    case 502:
        return QStringLiteral("Bad Gateway");
    case 503:
        return QStringLiteral("Service Unavailable");
    case 504:
        return QStringLiteral("Gateway Timeout");
    default:
        return QString();
    }
}

// The project a simple-API page address is of: its last path segment.
QString projectOfPage(const QString &url)
{
    const QStringList segments = QUrl(url).path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return segments.isEmpty() ? QString() : normalizedPythonPackageName(segments.last());
}

} // namespace

PackageIndexAnswers packageIndexAnswersFromPipLog(const QByteArray &log)
{
    // pip logs "Could not fetch URL <page>: 404 Client Error: …" for an answer, and "…: …Max
    // retries exceeded… too many 500 error responses" once its retries ran out on one.
    static const QRegularExpression failed(QStringLiteral(
        "Could not fetch URL (\\S+): (?:(\\d{3}) (?:Client|Server) Error\\b|.*\\btoo many (\\d{3}) "
        "error responses\\b)"));
    static const QRegularExpression fetched(QStringLiteral("Fetched page (\\S+)"));
    QSet<QString> missing;
    QSet<QString> found;
    PackageIndexAnswers answers;
    for (const QString &line : QString::fromUtf8(log).split(QLatin1Char('\n'))) {
        if (const QRegularExpressionMatch match = fetched.match(line); match.hasMatch()) {
            found.insert(projectOfPage(match.captured(1)));
            continue;
        }
        const QRegularExpressionMatch match = failed.match(line);
        if (!match.hasMatch())
            continue;
        const int status = (match.hasCaptured(2) ? match.captured(2) : match.captured(3)).toInt();
        if (status == 404 || status == 410)
            missing.insert(projectOfPage(match.captured(1)));
        else if (status >= 500 && !answers.serverError)
            answers.serverError = packageIndexServerErrorMessage(status, match.captured(1));
    }
    // Another index may have had the page.
    missing -= found;
    missing.remove(QString());
    answers.notFound = QStringList(missing.cbegin(), missing.cend());
    answers.notFound.sort();
    return answers;
}

QString packageIndexServerErrorMessage(int status, const QString &url)
{
    const QString phrase = reasonPhrase(status);
    QString address = QUrl(url).toString(QUrl::RemoveUserInfo);
    if (address.isEmpty())
        address = url;
    address = address.simplified();
    if (address.size() > longestAddress)
        address = address.left(longestAddress - 1) + QChar(0x2026);
    return QStringLiteral("The package index answered %1 for %2")
        .arg(phrase.isEmpty() ? QString::number(status) : QString::number(status) + QLatin1Char(' ') + phrase,
             address);
}

DependencyEcosystemResult withRequirementsTheIndexLacks(const DependencyEcosystemResult &result,
                                                        const QStringList &required,
                                                        const QStringList &notFound)
{
    QStringList lacking;
    for (const QString &name : required) {
        if (notFound.contains(normalizedPythonPackageName(name)) && !lacking.contains(name))
            lacking.append(name);
    }
    if (lacking.isEmpty())
        return result;
    const QString note = QStringLiteral("The package index does not have %1; check the name or the index")
                             .arg(abbreviatedList(lacking, QStringLiteral(", ")));
    const DependencyHealth status
        = result.status() == DependencyHealth::UpToDate ? DependencyHealth::Error : result.status();
    return DependencyEcosystemResult(result.ecosystem(), result.project(), result.manager(), status,
                                     result.updates(), joinDependencyMessages({ result.message(), note }));
}

} // namespace DependencyScanner
