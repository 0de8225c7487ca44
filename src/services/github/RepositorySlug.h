#pragma once

#include <QString>

// "owner/repo" names before they go into a gh argument or an API path.
namespace RepositorySlug {

// Exactly two non-empty parts joined by one "/", each of ASCII letters, digits, "-", "_" and
// ".", and neither "." nor "..": anything else could address another API path.
bool isValid(const QString &slug);

} // namespace RepositorySlug
