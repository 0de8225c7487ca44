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

// The line as a terminal shows it, without escapes or control characters, white space as written.
QString visibleLine(QString line)
{
    static const QRegularExpression escapes(
        QStringLiteral("\\x1B(?:\\[[0-?]*[ -/]*[@-~]|\\][^\\x07\\x1B]*(?:\\x07|\\x1B\\\\)?|[@-Z\\\\-_])"));
    line.remove(escapes);
    // A carriage return starts the line over, as progress output does.
    const qsizetype lastReturn = line.lastIndexOf(QLatin1Char('\r'));
    if (lastReturn >= 0 && lastReturn + 1 < line.size())
        line = line.mid(lastReturn + 1);
    line.removeIf([](QChar c) { return c.category() == QChar::Other_Control && c != QLatin1Char('\t'); });
    return line;
}

// pnpm's label of a message line, which it sets between thin spaces: " WARN " for a warning,
// the error's code (" ERR_PNPM_META_FETCH_FAIL ", " ECONNREFUSED ", " ERROR ") for an error.
QString pnpmLabel(const QString &visible)
{
    static const QRegularExpression label(QStringLiteral("^\\s*\\x{2009}([A-Z][A-Z0-9_]*)\\x{2009}"));
    return label.match(visible).captured(1);
}

// Lines that never say why a run failed: warnings, progress, stack frames and the command line
// that the install transcript puts before each step's output.
bool isNoise(const QString &line, const QString &label)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(?:(?i:(?:npm )?warn(?:ing)?)\\b|Progress: |at \\S|\\$ )"));
    return label == QLatin1String("WARN") || pattern.match(line).hasMatch();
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
    // The lines that are no noise, for output that names no cause in a form known here.
    QStringList plainLines;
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
    QStringList plainLines;
    bool inStepOutput = false;
    QString stepLast;
    int npmLines = 0;
    for (const QString &raw : output.split(QLatin1Char('\n'))) {
        const QString visible = visibleLine(raw);
        const QString line = visible.simplified();
        if (line.isEmpty())
            continue;
        lines.append(line);
        const QString label = pnpmLabel(visible);
        if (!isNoise(line, label))
            plainLines.append(line);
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
        } else if (label == QLatin1String("WARN")) {
            continue;
        } else if (!label.isEmpty() || line.contains(QLatin1String("ERR_PNPM_"))
                   || (startsWithError(line) && !isPipErrorCode(line))) {
            keep(line);
        }
    }
    // Output cut off inside a step still has that step's last line.
    if (inStepOutput)
        keep(stepLast);
    return { causes, lines, plainLines };
}

} // namespace

QString installFailureCause(const QString &errorOutput, const QString &standardOutput)
{
    const OutputReading errors = readOutput(errorOutput);
    QStringList causes = errors.causes;
    // pnpm writes its errors on standard output.
    const OutputReading output = readOutput(standardOutput);
    if (causes.isEmpty())
        causes = output.causes;
    if (causes.isEmpty())
        causes = errors.lines.mid(qMax<qsizetype>(0, errors.lines.size() - 2));
    // Nothing on the error output: the last lines of the standard output that are not noise.
    if (causes.isEmpty())
        causes = output.plainLines.mid(qMax<qsizetype>(0, output.plainLines.size() - 2));
    causes = causes.mid(0, mostLines);
    for (QString &cause : causes)
        cause = cut(cause);
    return causes.join(QStringLiteral(" | "));
}

} // namespace DependencyScanner
