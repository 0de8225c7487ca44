#pragma once

#include <QString>

// The diagnostic log of scans, git runs and the GitHub integration: ~/.config/quorvane/scan.log,
// one line per event, "[" + UTC time of the call (ISO 8601, whole seconds, "Z") + "] " + message.
// Before a line that would take the file past 8 MiB the file becomes scan.log.1 (replacing the
// older one) and a new scan.log is started. Both are readable by their owner only (made so when
// the log is opened, should an earlier run have left them readable by others).
//
// All file work runs in call order on one background thread ("com.quorvane.scan-log"), started
// on first use; failures are ignored and cost at most the line being written.
namespace ScanLog {

// Queues one line and returns at once; callable from any thread. The message is passed through
// sanitize() first.
void write(const QString &message);

// The message as it goes into the file, always one line:
// - secrets of URLs are hidden: everything between "scheme://" and the URL's last "@" becomes
//   "***" ("scheme://user:pass/word@host" and "scheme://token@host" become "scheme://***@host"),
//   and query strings and fragments are dropped; a URL ends at white space, a quote or an angle
//   bracket;
// - other credentials become "***": the value of an "Authorization:" header up to the end of its
//   line, the value after "Bearer", the value of a credential key ("token", "GH_TOKEN",
//   "access_token", npm's "_authToken" and "//host/:_authToken", "authToken", "auth_token",
//   "apitoken", "api_key", "client_secret", "password", "passwd"), and the rest of a GitHub token
//   after its prefix ("ghp_", "gho_", "ghu_", "ghs_", "ghr_", "github_pat_") wherever it begins:
//   after a percent escape too ("Bearer%20ghp_…"), and glued to a word ("xghp_…") once what
//   follows the prefix is as long as a token's value (16 letters or digits). A key's value is
//   hidden when it is
//   assigned with "=", quoted (up to its closing quote), percent-encoded (up to the next white
//   space or quote) or token-like ("token abc123…"); a plain word after a blank or colon, such as
//   "expired" or "prompt", stays;
// - line feed, carriage return and tab become "\n", "\r" and "\t"; every other control character
//   (C0, DEL, C1), the Unicode line and paragraph separators and the bidi controls (U+061C,
//   U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) become "\u{XX}" with the code point in
//   lower-case hex. Backslashes are kept as they are;
// - a message longer than 64 KiB in UTF-8 keeps its first 64 KiB (whole characters), followed
//   by "[… N bytes cut]".
QString sanitize(const QString &message);

// At most `maxCharacters` of `text` (never half a surrogate pair) for a log line, its secrets hidden
// as sanitize() does before the cut: a secret cut in two no longer looks like one.
QString excerpt(const QString &text, qsizetype maxCharacters);

// Blocks until every line queued before the call is in the file (or dropped).
void flush();

// Writes to `path` from the next line on (after the lines already queued); an empty path restores
// the default under the current home directory.
void setLogFilePathForTesting(const QString &path);

} // namespace ScanLog
