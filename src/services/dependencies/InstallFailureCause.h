#pragma once

#include <QString>

namespace DependencyScanner {

// The lines of a failed install's error output that say why it failed, joined by " | ": pip's
// "ERROR:" lines, the summary ("× …") of a failed build step with the last line of that step's
// own output, npm's "npm error"/"npm ERR!" and pnpm's "ERR_PNPM_" lines without their prefixes
// and bookkeeping (error codes, the path of the log), and other lines starting with "error".
// Without any of those, such lines of the standard output (where pnpm writes its errors), else the
// last two lines of the error output. Terminal escapes and control characters are removed; at
// most four lines of at most 200 characters each. Empty for output without text.
QString installFailureCause(const QString &errorOutput, const QString &standardOutput = QString());

} // namespace DependencyScanner
