#pragma once

#include <QString>
#include <QStringList>

// Reads back what the scan log wrote, for tests.
namespace ScanLogProbe {

// Points the scan log at a fresh file "scan.log" inside `directory` (created if needed) and
// returns its path.
QString useFreshLog(const QString &directory);

// Waits for the queued lines, then returns the messages of the file at `path`, one per line, with
// the "[time] " prefix removed. A line not of the form "[YYYY-MM-DDTHH:MM:SSZ] message" shows as
// "malformed line: …", a last line without a line feed as "unterminated: …".
QStringList messages(const QString &path);

} // namespace ScanLogProbe
