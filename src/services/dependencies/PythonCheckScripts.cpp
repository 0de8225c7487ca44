/*
 * Loads the embedded Python check scripts from the Qt resources and prepends the shared
 * requirement helpers to every script except PackageIndex. run() writes the input JSON to a
 * temporary file and starts the interpreter with "-c", the script text, and one compact JSON
 * argument that names the file. An empty script text stops run() before any process starts.
 */
#include "services/dependencies/PythonCheckScripts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

// The resources live in a static library, so they are registered by hand before first use.
static void initPythonScriptResources()
{
    Q_INIT_RESOURCE(pythonscripts);
}

static QString resourceText(const QString &name)
{
    QFile file(name);
    // A resource that cannot be opened gives empty text, which run() treats as a failure.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

namespace PythonCheckScripts {

QString scriptText(Script script)
{
    // The static initializer runs the resource registration exactly once, even when several
    // threads call this first.
    static const bool registered = (initPythonScriptResources(), true);
    Q_UNUSED(registered);
    QString name;
    bool readsRequirements = true;
    switch (script) {
    case Script::BlockedUpdates:
        name = QStringLiteral(":/dependencies/blocked_updates.py");
        break;
    case Script::UpdateOrigins:
        name = QStringLiteral(":/dependencies/update_origins.py");
        break;
    case Script::MissingRequirements:
        name = QStringLiteral(":/dependencies/missing_requirements.py");
        break;
    case Script::PackageIndex:
        name = QStringLiteral(":/dependencies/package_index.py");
        readsRequirements = false;
        break;
    }
    const QString body = resourceText(name);
    // PackageIndex is returned without the helpers; an empty body is returned as it is.
    if (body.isEmpty() || !readsRequirements)
        return body;
    // Each script runs alone with -c, so the helpers they share go in front of it.
    const QString helpers = resourceText(QStringLiteral(":/dependencies/requirement_helpers.py"));
    // Missing helpers make the whole text empty instead of a script without its helpers, so run()
    // refuses to start.
    return helpers.isEmpty() ? QString() : helpers + QLatin1Char('\n') + body;
}

CommandResult run(const QString &pythonExecutable, Script script, const QJsonDocument &input,
                  const QString &cwd, double timeout, const QJsonObject &extraArguments)
{
    // Serializes the document compactly, then takes the byte overload.
    return run(pythonExecutable, script, input.toJson(QJsonDocument::Compact), cwd, timeout, extraArguments);
}

CommandResult run(const QString &pythonExecutable, Script script, const QByteArray &inputJson,
                  const QString &cwd, double timeout, const QJsonObject &extraArguments)
{
    const QString text = scriptText(script);
    // QTemporaryFile replaces XXXXXX with unique characters and, by default, deletes the file when
    // `file` goes out of scope, which happens after runCommand has returned.
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("quorvane-python-input-XXXXXX.json")));
    // A short write or a failed flush counts as failure, just like a failed open.
    if (text.isEmpty() || !file.open() || file.write(inputJson) != inputJson.size() || !file.flush()) {
        CommandResult failed;
        failed.launchError
            = QStringLiteral("Failed to launch command: could not prepare the check script input");
        return failed;
    }
    // Closing flushes everything to disk before the child reads the file; the file name stays
    // valid after the close.
    file.close();
    QJsonObject argument = extraArguments;
    // QJsonObject::insert replaces any "inputFile" key that extraArguments already holds.
    argument.insert(QLatin1String("inputFile"), file.fileName());
    const QString argumentText = QString::fromUtf8(QJsonDocument(argument).toJson(QJsonDocument::Compact));
    // With "-c", the interpreter sees argumentText as sys.argv[1].
    return runCommand(pythonExecutable, { QStringLiteral("-c"), text, argumentText }, cwd, timeout);
}

} // namespace PythonCheckScripts
