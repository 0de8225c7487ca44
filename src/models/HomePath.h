#pragma once

#include <QString>

// The user's home directory and the "~" forms we show and accept.
namespace HomePath {

// The current user's home directory as the platform reports it (HOME).
QString home();

// "~" + the rest when `path` is the home directory or lies below it, matched as whole path
// components only (/home/al does not shorten /home/alice/x); otherwise `path` unchanged.
QString abbreviate(const QString &path);

// Expands a leading "~" (or "~user") to a home directory; other paths come back unchanged.
QString expandTilde(const QString &path);

} // namespace HomePath
