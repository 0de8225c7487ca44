#pragma once

#include <QString>

namespace DependencyScanner {

// The lines of a failed install's (or package manager check's) error output that say why it
// failed, joined by " | ": pip's "ERROR:" lines, the summary ("× …") of a failed build step with
// the last line of that step's own output, npm's "npm error"/"npm ERR!" lines without their prefix
// and bookkeeping (error codes, the path of the log), pnpm's error lines (those it labels with an
// error code between thin spaces, as " ECONNREFUSED  request to … failed", and any with
// "ERR_PNPM_"; never its " WARN " lines), and other lines starting with "error". Without any of
// those, such lines of the standard output (where pnpm writes its errors), else the last two
// lines of the error output, else the last two lines of the standard output that are no warning,
// progress, stack frame or command line. Terminal escapes and control characters are removed; at
// most four lines of at most 200 characters each. Empty for output without text.
QString installFailureCause(const QString &errorOutput, const QString &standardOutput = QString());

} // namespace DependencyScanner
