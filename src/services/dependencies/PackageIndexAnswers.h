#pragma once

#include "models/DependencyEcosystemResult.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace DependencyScanner {

// What a package index answered besides packages, which pip only logs and otherwise skips: the
// names it does not have, and a server error.
struct PackageIndexAnswers
{
    // Normalised names the index answered 404 or 410 for, and never a page for; sorted.
    QStringList notFound;
    // "The package index answered 500 Internal Server Error for <address>" for the first 5xx.
    std::optional<QString> serverError;
};

// The answers in a log written by `pip --log`.
PackageIndexAnswers packageIndexAnswersFromPipLog(const QByteArray &log);

// "The package index answered <status> for <address>", without the address's user information
// and cut; "<status>" is "500 Internal Server Error" or the code alone for an unusual one.
QString packageIndexServerErrorMessage(int status, const QString &url);

// The result with the required packages the index does not have named: an up-to-date result
// becomes an error, as those packages were never checked; any other keeps its status. The
// result itself without any.
DependencyEcosystemResult withRequirementsTheIndexLacks(const DependencyEcosystemResult &result,
                                                        const QStringList &required,
                                                        const QStringList &notFound);

} // namespace DependencyScanner
