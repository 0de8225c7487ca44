#include "services/dependencies/PackageIndexAnswers.h"

#include "services/dependencies/NodeOutdatedParser.h"
#include "services/dependencies/ProjectPaths.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace DependencyScanner {

namespace {

constexpr qsizetype longestAddress = 300;
constexpr qsizetype longestReason = 400;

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

QString withoutUserInformation(const QString &url)
{
    const QString address = QUrl(url).toString(QUrl::RemoveUserInfo);
    return address.isEmpty() ? url : address;
}

QString cut(QString text, qsizetype longest)
{
    text = text.simplified();
    if (text.size() > longest)
        text = text.left(longest - 1) + QChar(0x2026);
    return text;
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
    // Each link a page holds is logged as "Found link <link> (from <page>), version: …" or
    // "Skipping link: <why>: <link> (from <page>)". A page pip skipped whole gives neither, nor does
    // one without links; a login page's own links are skipped as no file of the project.
    static const QRegularExpression foundLink(QStringLiteral("\\bFound link \\S+ \\(from "));
    static const QRegularExpression skippedLink(QStringLiteral("\\bSkipping link: (.+): \\S+ \\(from "));
    static const QRegularExpression notAProjectFile(
        QStringLiteral("^(?:not a file|unsupported archive format|invalid wheel filename|wrong project "
                       "name|Missing project version)\\b"));
    // "Skipping page <page> because the GET request got Content-Type: application/json. The only
    // supported Content-Types are …": the first sentence is the reason.
    static const QRegularExpression skippedPage(QStringLiteral("\\bSkipping page (\\S+) (because .*)"));
    QSet<QString> missing;
    QSet<QString> found;
    PackageIndexAnswers answers;
    bool anyFileListed = false;
    std::optional<QString> skipped;
    QString firstPage;
    for (const QString &line : QString::fromUtf8(log).split(QLatin1Char('\n'))) {
        if (foundLink.match(line).hasMatch()) {
            anyFileListed = true;
            continue;
        }
        if (const QRegularExpressionMatch match = skippedLink.match(line); match.hasMatch()) {
            // A file of the project this interpreter cannot use is an answer all the same.
            anyFileListed = anyFileListed || !notAProjectFile.match(match.captured(1)).hasMatch();
            continue;
        }
        if (const QRegularExpressionMatch match = fetched.match(line); match.hasMatch()) {
            found.insert(projectOfPage(match.captured(1)));
            if (firstPage.isEmpty())
                firstPage = match.captured(1);
            continue;
        }
        if (const QRegularExpressionMatch match = skippedPage.match(line); match.hasMatch()) {
            if (!skipped) {
                QString because = match.captured(2).section(QStringLiteral(". "), 0, 0).trimmed();
                while (because.endsWith(QLatin1Char('.')))
                    because.chop(1);
                skipped = QStringLiteral("Skipping page %1 %2")
                              .arg(withoutUserInformation(match.captured(1)), because);
            }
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
    // pip lists nothing outdated then and exits 0. One page with a file is an answer, and the
    // packages pip skipped stay unlisted as for a 404.
    if (!anyFileListed && skipped)
        answers.noUsableAnswer = packageIndexNoUsableAnswerMessage(*skipped);
    else if (!anyFileListed && !firstPage.isEmpty())
        answers.noUsableAnswer = packageIndexNoUsableAnswerMessage(withoutUserInformation(firstPage)
                                                                   + QStringLiteral(" lists no versions"));
    return answers;
}

QString packageIndexNoUsableAnswerMessage(const QString &reason)
{
    return QStringLiteral("The package index gave no usable answer: ") + cut(reason, longestReason);
}

QString packageIndexServerErrorMessage(int status, const QString &url)
{
    const QString phrase = reasonPhrase(status);
    const QString address = cut(withoutUserInformation(url), longestAddress);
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
