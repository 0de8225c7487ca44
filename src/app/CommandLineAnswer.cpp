/*
 * Answers --help, -h and --version with text for standard output instead of starting the app. Both
 * forArguments overloads end in the QStringList one, which checks help before version. The version
 * line is built from the main bundle's short version and build values.
 */
#include "app/CommandLineAnswer.h"

#include "AppBundle.h"

namespace CommandLineAnswer {

namespace {

QString versionText()
{
    const AppBundle bundle = AppBundle::main();
    const QString version = bundle.infoValue(QStringLiteral("CFBundleShortVersionString")).toString();
    const QString build = bundle.infoValue(QStringLiteral("CFBundleVersion")).toString();
    // An empty short version prints as "0". For example, version "1.4" and build "212" give
    // "Quorvane 1.4 (212)" and a newline, and an empty build drops the parenthesis.
    QString text = QStringLiteral("Quorvane ") + (version.isEmpty() ? QStringLiteral("0") : version);
    if (!build.isEmpty())
        text += QStringLiteral(" (") + build + QLatin1Char(')');
    return text + QLatin1Char('\n');
}

QString helpText()
{
    return QStringLiteral("Usage: quorvane [options]\n"
                          "Shows the state of your local git repositories in the tray or a window.\n"
                          "\n"
                          "Options:\n"
                          "  --app-mode=menubar  run from the tray for this launch\n"
                          "  --app-mode=regular  run as a regular window for this launch\n"
                          "  -h, --help          print this help and exit\n"
                          "  --version           print the version and exit\n");
}

} // namespace

std::optional<QString> forArguments(const QStringList &arguments)
{
    // Only exact matches count, so forms like "--help=x" or "-hv" are not recognised and the app
    // starts.
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h")))
        return helpText();
    if (arguments.contains(QStringLiteral("--version")))
        return versionText();
    return std::nullopt;
}

std::optional<QString> forArguments(int argc, char **argv)
{
    QStringList arguments;
    // Starts at 1 to skip the program name; each argument is decoded from the local 8-bit
    // encoding.
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return forArguments(arguments);
}

} // namespace CommandLineAnswer
