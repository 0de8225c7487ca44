#pragma once

#include <QByteArray>
#include <QString>

// How the runners turn a child's output bytes into text. Both decode UTF-8 with replacement
// characters for invalid bytes, so undecodable output is never mistaken for no output. When
// `cutBytes` were dropped past the capture limit, the text ends in "\n[… <cutBytes> bytes cut]".
namespace ProcessOutput {

// Standard output with line feeds and carriage returns stripped from both ends; blanks and tabs
// stay (porcelain lines may begin with a blank).
QString standardOutputText(const QByteArray &bytes, qint64 cutBytes = 0);

// Standard error with all white space stripped from both ends.
QString standardErrorText(const QByteArray &bytes, qint64 cutBytes = 0);

} // namespace ProcessOutput
