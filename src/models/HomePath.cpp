/*
 * Converts between full paths and their "~" forms. abbreviate trims trailing slashes from the home
 * directory and matches it as whole components. expandTilde resolves "~" to the current home and
 * "~user" through the system's user database.
 */
#include "models/HomePath.h"

#include <QDir>

#include <pwd.h>

namespace HomePath {

QString home()
{
    return QDir::homePath();
}

QString abbreviate(const QString &path)
{
    QString base = home();
    // A home of "/home/alice/" becomes "/home/alice"; a lone "/" is kept, so the loop stops.
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // With a root or empty home, every absolute path would qualify, so nothing is shortened.
    if (base.isEmpty() || base == QLatin1String("/"))
        return path;
    if (path == base)
        return QStringLiteral("~");
    // The slash test keeps "/home/alice2" out; "/home/alice/x" gives "~/x".
    if (path.startsWith(base) && path.at(base.size()) == QLatin1Char('/'))
        return QLatin1Char('~') + path.mid(base.size());
    return path;
}

QString expandTilde(const QString &path)
{
    if (!path.startsWith(QLatin1Char('~')))
        return path;
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    // For "~bob/src" the user is "bob" and the rest "/src"; for "~" both are empty.
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    if (user.isEmpty())
        return home() + rest;
    const QByteArray name = user.toLocal8Bit();
    if (const passwd *entry = ::getpwnam(name.constData()))
        return QString::fromLocal8Bit(entry->pw_dir) + rest;
    // An unknown user leaves the text unchanged, tilde included.
    return path;
}

} // namespace HomePath
