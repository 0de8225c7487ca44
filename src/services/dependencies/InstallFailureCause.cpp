#include "services/dependencies/InstallFailureCause.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace DependencyScanner {

namespace {

constexpr qsizetype mostLines = 4;
constexpr qsizetype longestLine = 200;
// npm repeats its cause over several lines; the first two say it.
constexpr int mostNpmLines = 2;

// The line as a terminal shows it, without escapes or control characters, on one line.
QString cleanLine(QString line)
{
    static const QRegularExpression escapes(
        QStringLiteral("\\x1B(?:\\[[0-?]*[ -/]*[@-~]|\\][^\\x07\\x1B]*(?:\\x07|\\x1B\\\\)?|[@-Z\\\\-_])"));
    line.remove(escapes);
    // A carriage return starts the line over, as progress output does.
    const qsizetype lastReturn = line.lastIndexOf(QLatin1Char('\r'));
    if (lastReturn >= 0 && lastReturn + 1 < line.size())
        line = line.mid(lastReturn + 1);
    line.removeIf([](QChar c) { return c.category() == QChar::Other_Control && c != QLatin1Char('\t'); });
    return line.simplified();
}

QString cut(const QString &line)
{
    return line.size() > longestLine ? line.left(longestLine - 1) + QChar(0x2026) : line;
}

bool startsWithError(const QString &line)
{
    static const QRegularExpression pattern(QStringLiteral("^error(?:[:\\s]|$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(line).hasMatch();
}

// pip's "error: subprocess-exited-with-error" and the like only name the kind of failure; the
// summary after it says what failed.
bool isPipErrorCode(const QString &line)
{
    static const QRegularExpression pattern(QStringLiteral("^error: [a-z0-9-]+$"));
    return pattern.match(line).hasMatch();
}

// The text of an npm error line, or none for another line; empty for its bookkeeping.
std::optional<QString> npmErrorText(const QString &line)
{
    static const QRegularExpression prefix(QStringLiteral("^npm (?:ERR!|error)(?:\\s+|$)"));
    const QRegularExpressionMatch match = prefix.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    const QString text = line.mid(match.capturedLength());
    static const QRegularExpression field(QStringLiteral("^(?:code|errno|syscall)\\s+\\S+$"));
    static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
    static const QStringList bookkeeping {
        QStringLiteral("A complete log of this run"),
        QStringLiteral("Log files were not written"),
        QStringLiteral("For a full report see"),
        QStringLiteral("You can rerun the command with"),
    };
    // Older npm puts the log's path on a line of its own.
    const bool logPath = !text.contains(QLatin1Char(' ')) && text.endsWith(QLatin1String(".log"));
    if (!text.contains(letter) || logPath || field.match(text).hasMatch()
        || std::any_of(bookkeeping.cbegin(), bookkeeping.cend(),
                       [&text](const QString &start) { return text.startsWith(start); }))
        return QString();
    return text;
}

struct OutputReading
{
    QStringList causes;
    QStringList lines;
};

// The cause lines of one output, and all its lines as shown.
OutputReading readOutput(const QString &output)
{
    static const QRegularExpression outputStart(QStringLiteral("\\[\\d+ lines? of output\\]$"));
    QStringList causes;
    const auto keep = [&causes](const QString &line) {
        if (!line.isEmpty() && !causes.contains(line))
            causes.append(line);
    };

    QStringList lines;
    bool inStepOutput = false;
    QString stepLast;
    int npmLines = 0;
    for (const QString &raw : output.split(QLatin1Char('\n'))) {
        const QString line = cleanLine(raw);
        if (line.isEmpty())
            continue;
        lines.append(line);
        // A build step's own output, which pip frames: its errors, and its last line, which is
        // the exception or the step's own failure.
        if (inStepOutput) {
            if (line == QLatin1String("[end of output]")) {
                inStepOutput = false;
                keep(stepLast);
            } else {
                stepLast = line;
                if (line.contains(QLatin1String("error:")) && !isPipErrorCode(line))
                    keep(line);
            }
            continue;
        }
        if (outputStart.match(line).hasMatch()) {
            inStepOutput = true;
            stepLast.clear();
            continue;
        }
        if (const std::optional<QString> npm = npmErrorText(line)) {
            if (!npm->isEmpty() && npmLines < mostNpmLines) {
                ++npmLines;
                keep(*npm);
            }
        } else if (line.startsWith(QLatin1String("ERROR: "))) {
            keep(line.mid(7));
        } else if (line.startsWith(QStringLiteral("\u00D7 "))) {
            keep(line.mid(2));
        } else if (line.contains(QLatin1String("ERR_PNPM_"))
                   || (startsWithError(line) && !isPipErrorCode(line))) {
            keep(line);
        }
    }
    // Output cut off inside a step still has that step's last line.
    if (inStepOutput)
        keep(stepLast);
    return { causes, lines };
}

} // namespace

QString installFailureCause(const QString &errorOutput, const QString &standardOutput)
{
    const OutputReading errors = readOutput(errorOutput);
    QStringList causes = errors.causes;
    // pnpm writes its errors on standard output.
    if (causes.isEmpty())
        causes = readOutput(standardOutput).causes;
    if (causes.isEmpty())
        causes = errors.lines.mid(qMax<qsizetype>(0, errors.lines.size() - 2));
    causes = causes.mid(0, mostLines);
    for (QString &cause : causes)
        cause = cut(cause);
    return causes.join(QStringLiteral(" | "));
}

} // namespace DependencyScanner
