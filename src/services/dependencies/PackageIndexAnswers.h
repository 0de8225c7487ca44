#pragma once

#include "models/DependencyEcosystemResult.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace DependencyScanner {

// What a package index answered besides packages, which pip only logs and otherwise skips: the
// names it does not have, a server error, and answers that were no index pages at all.
struct PackageIndexAnswers
{
    // Normalised names the index answered 404 or 410 for, and never a page for; sorted.
    QStringList notFound;
    // "The package index answered 500 Internal Server Error for <address>" for the first 5xx.
    std::optional<QString> serverError;
    // "The package index gave no usable answer: <pip's reason>" when not one page listed a file
    // and at least one answer was no index page: pip skipped it (a JSON error, a page of another
    // type) or it listed nothing (a login page). pip then lists nothing outdated and exits 0.
    std::optional<QString> noUsableAnswer;
};

// The answers in a log written by `pip --log`.
PackageIndexAnswers packageIndexAnswersFromPipLog(const QByteArray &log);

// "The package index answered <status> for <address>", without the address's user information
// and cut; "<status>" is "500 Internal Server Error" or the code alone for an unusual one.
QString packageIndexServerErrorMessage(int status, const QString &url);

// "The package index gave no usable answer: <reason>", on one line and cut.
QString packageIndexNoUsableAnswerMessage(const QString &reason);

// The result with the required packages the index does not have named: an up-to-date result
// becomes an error, as those packages were never checked; any other keeps its status. The
// result itself without any.
DependencyEcosystemResult withRequirementsTheIndexLacks(const DependencyEcosystemResult &result,
                                                        const QStringList &required,
                                                        const QStringList &notFound);

} // namespace DependencyScanner
