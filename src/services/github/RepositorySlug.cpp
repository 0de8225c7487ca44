/*
 * Checks an owner/repo string by splitting it at its first slash and testing both halves against a
 * fixed ASCII character set.
 */
#include "services/github/RepositorySlug.h"

#include <QStringView>

namespace {

bool isValidPart(QStringView part)
{
    // Dots are otherwise allowed, so a lone "." or ".." is refused here; "a/.." fails.
    if (part.isEmpty() || part == u"." || part == u"..")
        return false;
    for (const QChar c : part) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || u == u'-' || u == u'_' || u == u'.';
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace

namespace RepositorySlug {

bool isValid(const QString &slug)
{
    const qsizetype slash = slug.indexOf(u'/');
    // A string with no slash fails; a string with two slashes, like "a/b/c", leaves "b/c" as the
    // repo, and its slash then fails the character test.
    if (slash < 0)
        return false;
    const QStringView owner = QStringView(slug).left(slash);
    const QStringView repo = QStringView(slug).mid(slash + 1);
    return isValidPart(owner) && isValidPart(repo);
}

} // namespace RepositorySlug
