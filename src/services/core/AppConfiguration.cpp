/*
 * Reads and writes the app's JSON settings file. fromJson starts from a default configuration and
 * lets a KeyReader overwrite each field whose key is present, stopping at the first key of the
 * wrong type; opacities are clamped only once every key has been read. load turns a missing file
 * into defaults and an unreadable one into defaults plus a renamed backup and a LoadFailure, so a
 * later save cannot overwrite the user's data. save creates the directory, refuses non-finite
 * opacities and writes the whole object through AtomicFileWriter.
 */
#include "services/core/AppConfiguration.h"

#include "models/HomePath.h"
#include "models/JsonRead.h"
#include "platform/AtomicFileWriter.h"
#include "platform/StateFileReader.h"
#include "services/core/RepositoryDiscovery.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// Load and save problems go to standard output, where the user running the app from a
// terminal sees them; they never reach the caller.
void printLine(const QString &line)
{
    // The newline is added before encoding so the line goes out in one fwrite; the flush makes it
    // appear at once even when stdout is a buffered pipe.
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Names a JSON value's type in the wording of the error messages; Undefined falls out of the
// switch and reads as "nothing".
QString jsonTypeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return QStringLiteral("a Boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

// Reads the keys of one object; the first mismatch is kept in `error` and every later read
// is skipped, so the caller checks once at the end.
class KeyReader
{
public:
    // Keeps a reference, so the object must outlive the reader; fromJson holds both in one stack
    // frame.
    explicit KeyReader(const QJsonObject &object)
        : m_object(object)
    { }

    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }

    // The list replaces `out` only when every element is a string; for [ "a", 3 ] the message ends
    // in "found a number element" and `out` keeps its earlier value.
    void read(const char *key, QStringList &out)
    {
        const QJsonValue value = present(key);
        if (value.isUndefined())
            return;
        if (!value.isArray())
            return mismatch(key, QStringLiteral("an array of strings"), value);
        QStringList list;
        const QJsonArray array = value.toArray();
        list.reserve(array.size());
        for (const QJsonValue &item : array) {
            if (!item.isString())
                return mismatch(key, QStringLiteral("an array of strings"), item, QStringLiteral(" element"));
            list.append(item.toString());
        }
        out = list;
    }

    void read(const char *key, QString &out)
    {
        const QJsonValue value = present(key);
        if (value.isUndefined())
            return;
        if (!value.isString())
            return mismatch(key, QStringLiteral("a string"), value);
        out = value.toString();
    }

    void read(const char *key, bool &out)
    {
        const QJsonValue value = present(key);
        if (value.isUndefined())
            return;
        if (!value.isBool())
            return mismatch(key, QStringLiteral("a Boolean"), value);
        out = value.toBool();
    }

    // When JsonRead::integer gives none, a finite whole value is reported as out of range, printed
    // with no decimals or exponent, and any other value, such as 2.5, as not an integer.
    void read(const char *key, qint64 &out)
    {
        const QJsonValue value = present(key);
        if (value.isUndefined())
            return;
        if (!value.isDouble())
            return mismatch(key, QStringLiteral("an integer"), value);
        const std::optional<qint64> number = JsonRead::integer(value);
        if (!number) {
            const double found = value.toDouble();
            if (std::isfinite(found) && found == std::trunc(found))
                return fail(key, QStringLiteral("the integer %1 is out of range").arg(found, 0, 'f', 0));
            return fail(key, QStringLiteral("expected an integer, found %1").arg(found));
        }
        out = *number;
    }

    // Infinities and NaN are refused here, which also keeps save from meeting a value it cannot
    // encode.
    void read(const char *key, double &out)
    {
        const QJsonValue value = present(key);
        if (value.isUndefined())
            return;
        if (!value.isDouble())
            return mismatch(key, QStringLiteral("a number"), value);
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return fail(key, QStringLiteral("expected a finite number"));
        out = number;
    }

    // The text must equal one of appModeText's spellings exactly, letter case included; otherwise
    // the message lists every accepted spelling, quoted and joined by " or ".
    void read(const char *key, AppConfiguration::AppMode &out)
    {
        const QJsonValue value = present(key);
        if (value.isUndefined())
            return;
        if (!value.isString())
            return mismatch(key, QStringLiteral("a string"), value);
        const std::optional<AppConfiguration::AppMode> mode
            = AppConfiguration::appModeFromText(value.toString());
        if (!mode) {
            QStringList cases;
            for (AppConfiguration::AppMode m : AppConfiguration::allAppModes())
                cases.append(QLatin1Char('"') + AppConfiguration::appModeText(m) + QLatin1Char('"'));
            return fail(key,
                        QStringLiteral("cannot initialize AppMode from invalid value \"%1\" (expected %2)")
                            .arg(value.toString(), cases.join(QStringLiteral(" or "))));
        }
        out = *mode;
    }

private:
    // The value of a key that is there and not null; Undefined otherwise (or after a failure).
    QJsonValue present(const char *key) const
    {
        // After the first failure every read sees Undefined and returns early, so the first error
        // message is the one kept.
        if (failed())
            return QJsonValue(QJsonValue::Undefined);
        const QJsonValue value = m_object.value(QLatin1String(key));
        // A null counts as absent: the field keeps its default instead of failing.
        if (value.isNull())
            return QJsonValue(QJsonValue::Undefined);
        return value;
    }

    void mismatch(const char *key, const QString &expected, const QJsonValue &found,
                  const QString &where = {})
    {
        fail(key, QStringLiteral("expected %1, found %2%3").arg(expected, jsonTypeName(found), where));
    }

    void fail(const char *key, const QString &what)
    {
        m_error = QStringLiteral("type mismatch for key \"%1\": %2").arg(QLatin1String(key), what);
    }

    // A reference to the caller's object, not a copy.
    const QJsonObject &m_object;
    QString m_error;
};

double clampOpacity(double value)
{
    // Brings 1.5 down to 1.0 and -0.2 up to 0.0; NaN cannot reach here because the double read
    // refuses it.
    return std::clamp(value, 0.0, 1.0);
}

// On success the backup path goes into keptPath, otherwise the rename's error text into keepError;
// the file stays where it was when the rename fails.
void moveAside(const QString &path, AppConfiguration::LoadFailure &failure)
{
    const QString backup = AppConfiguration::corruptBackupPath(path, QDateTime::currentDateTimeUtc());
    QFile file(path);
    if (file.rename(backup)) {
        printLine(QStringLiteral("Moved the unreadable config aside to ") + backup);
        failure.keptPath = backup;
    } else {
        printLine(QStringLiteral("Failed to move the unreadable config aside: ") + file.errorString());
        failure.keepError = file.errorString();
    }
}

} // namespace

QString AppConfiguration::appModeText(AppMode mode)
{
    // Both enumerators return inside the switch; only a value outside the enumeration reaches the
    // empty string.
    switch (mode) {
    case AppMode::MenuBarOnly:
        return QStringLiteral("menuBarOnly");
    case AppMode::Regular:
        return QStringLiteral("regular");
    }
    return QString();
}

// Compares exactly against each mode's text, so "Regular" or " regular" gives none.
std::optional<AppConfiguration::AppMode> AppConfiguration::appModeFromText(const QString &text)
{
    for (AppMode mode : allAppModes()) {
        if (text == appModeText(mode))
            return mode;
    }
    return std::nullopt;
}

QList<AppConfiguration::AppMode> AppConfiguration::allAppModes()
{
    return { AppMode::MenuBarOnly, AppMode::Regular };
}

// The tilde is kept as written; this only lists the text.
QStringList AppConfiguration::defaultScanDirectories()
{
    return { QStringLiteral("~/projects") };
}

QString AppConfiguration::configFilePath()
{
    // The file lives at a fixed place below the home directory that HomePath reports.
    return HomePath::home() + QStringLiteral("/.config/quorvane/config.json");
}

// Every field is written, defaults included, and appMode as its text, so a saved file names every
// key that fromJson reads.
QJsonObject AppConfiguration::toJson() const
{
    QJsonObject object;
    object.insert(QLatin1String("repoPaths"), QJsonArray::fromStringList(repoPaths));
    object.insert(QLatin1String("scanDirectories"), QJsonArray::fromStringList(scanDirectories));
    object.insert(QLatin1String("discoveryIgnorePaths"), QJsonArray::fromStringList(discoveryIgnorePaths));
    object.insert(QLatin1String("scanIntervalMinutes"), scanIntervalMinutes);
    object.insert(QLatin1String("showRemoteBranches"), showRemoteBranches);
    object.insert(QLatin1String("showTags"), showTags);
    object.insert(QLatin1String("showDirtyCountInMenuBar"), showDirtyCountInMenuBar);
    object.insert(QLatin1String("showIssues"), showIssues);
    object.insert(QLatin1String("keepAwakeOnLaunch"), keepAwakeOnLaunch);
    object.insert(QLatin1String("gitHubBridgeMonitoringEnabled"), gitHubBridgeMonitoringEnabled);
    object.insert(QLatin1String("showRunnerMonitoring"), showRunnerMonitoring);
    object.insert(QLatin1String("runnerRepoSlugs"), QJsonArray::fromStringList(runnerRepoSlugs));
    object.insert(QLatin1String("runnerNamePrefix"), runnerNamePrefix);
    object.insert(QLatin1String("runnerRefreshIntervalSeconds"), runnerRefreshIntervalSeconds);
    object.insert(QLatin1String("appMode"), appModeText(appMode));
    object.insert(QLatin1String("appBackdropOpacity"), appBackdropOpacity);
    object.insert(QLatin1String("popoverBackdropOpacity"), popoverBackdropOpacity);
    object.insert(QLatin1String("pythonPackageIndexURL"), pythonPackageIndexURL);
    return object;
}

// Missing or null keys keep the default configuration's values, so an empty object gives the
// defaults; on a type mismatch nothing is returned and the message goes to `error` when it is
// given.
std::optional<AppConfiguration> AppConfiguration::fromJson(const QJsonObject &object, QString *error)
{
    AppConfiguration config;
    KeyReader reader(object);
    reader.read("repoPaths", config.repoPaths);
    reader.read("scanDirectories", config.scanDirectories);
    reader.read("discoveryIgnorePaths", config.discoveryIgnorePaths);
    reader.read("scanIntervalMinutes", config.scanIntervalMinutes);
    reader.read("showRemoteBranches", config.showRemoteBranches);
    reader.read("showTags", config.showTags);
    reader.read("showDirtyCountInMenuBar", config.showDirtyCountInMenuBar);
    reader.read("showIssues", config.showIssues);
    reader.read("keepAwakeOnLaunch", config.keepAwakeOnLaunch);
    reader.read("gitHubBridgeMonitoringEnabled", config.gitHubBridgeMonitoringEnabled);
    reader.read("showRunnerMonitoring", config.showRunnerMonitoring);
    reader.read("runnerRepoSlugs", config.runnerRepoSlugs);
    reader.read("runnerNamePrefix", config.runnerNamePrefix);
    reader.read("runnerRefreshIntervalSeconds", config.runnerRefreshIntervalSeconds);
    reader.read("appMode", config.appMode);
    reader.read("appBackdropOpacity", config.appBackdropOpacity);
    reader.read("popoverBackdropOpacity", config.popoverBackdropOpacity);
    reader.read("pythonPackageIndexURL", config.pythonPackageIndexURL);
    if (reader.failed()) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    // Clamping comes after the failure check, so out-of-range opacities are corrected rather than
    // rejected.
    config.appBackdropOpacity = clampOpacity(config.appBackdropOpacity);
    config.popoverBackdropOpacity = clampOpacity(config.popoverBackdropOpacity);
    return config;
}

// Two failures come before any key is read: bytes that do not parse, with the parser's message and
// offset, and a top level that is not an object, such as an array.
std::optional<AppConfiguration> AppConfiguration::fromJson(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = QStringLiteral("the data is not valid JSON (%1 at offset %2)")
                         .arg(parseError.errorString())
                         .arg(parseError.offset);
        return std::nullopt;
    }
    if (!document.isObject()) {
        if (error)
            *error = QStringLiteral("the top level of the data is not a JSON object");
        return std::nullopt;
    }
    return fromJson(document.object(), error);
}

// The backup name is the file path plus ".corrupt-" plus the UTC time to the second; if that name
// is taken, "-2", "-3" and so on are appended until one is free.
QString AppConfiguration::corruptBackupPath(const QString &filePath, const QDateTime &time)
{
    const QString base = filePath + QStringLiteral(".corrupt-")
        + time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const auto taken = [](const QString &candidate) {
        const QFileInfo info(candidate);
        // isSymLink catches a dangling link, for which exists() follows the link and reports
        // false.
        return info.exists() || info.isSymLink();
    };
    QString candidate = base;
    for (int n = 2; taken(candidate); ++n)
        candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}

AppConfiguration AppConfiguration::load(std::optional<LoadFailure> *failure)
{
    const QString path = configFilePath();
    // A missing file is the normal first start: defaults and no failure report.
    if (!QFileInfo::exists(path))
        return AppConfiguration();

    QString error;
    std::optional<AppConfiguration> config;
    const StateFileReader::Result file = StateFileReader::read(path);
    // Checked again in case the file disappeared between the existence check and the read.
    if (file.status == StateFileReader::Result::Status::Missing)
        return AppConfiguration();
    // A file that could not be read reports the reader's error text, while one that was read but
    // did not decode reports fromJson's message.
    if (file.status == StateFileReader::Result::Status::Read)
        config = fromJson(file.bytes, &error);
    else
        error = file.error;
    if (config)
        return *config;

    printLine(QStringLiteral("Failed to load config: ") + error);
    // The defaults hold no repositories, so the first save would otherwise replace the
    // user's file; keep it under another name instead.
    LoadFailure found { error, {}, {} };
    // Moving the file aside happens even when the caller passes no `failure`.
    moveAside(path, found);
    if (failure)
        *failure = found;
    return AppConfiguration();
}

bool AppConfiguration::save(QString *error) const
{
    const auto fail = [error](const QString &why) {
        printLine(QStringLiteral("Failed to save config: ") + why);
        if (error)
            *error = why;
        return false;
    };

    const QString path = configFilePath();
    const QString directory = QFileInfo(path).absolutePath();
    std::error_code ec;
    // With an error_code the call does not throw, and a directory that already exists is not an
    // error.
    std::filesystem::create_directories(QFile::encodeName(directory).toStdString(), ec);
    if (ec)
        return fail(QStringLiteral("cannot create directory %1: %2")
                        .arg(directory, QString::fromLocal8Bit(ec.message().c_str())));

    // JSON has no form for infinities or NaN, and fields set directly in code skip fromJson's
    // checks.
    if (!std::isfinite(appBackdropOpacity) || !std::isfinite(popoverBackdropOpacity))
        return fail(QStringLiteral("cannot encode a non-finite backdrop opacity"));
    const QByteArray bytes = QJsonDocument(toJson()).toJson(QJsonDocument::Indented);

    // The writer returns an error text, or none when the bytes reached the file.
    if (const std::optional<QString> writeError = AtomicFileWriter::write(path, bytes))
        return fail(*writeError);
    return true;
}

QStringList AppConfiguration::discoverRepos(const std::optional<QStringList> &scanDirectories,
                                            const std::optional<QStringList> &ignorePaths)
{
    // Without scan directories the default list is searched; without ignore paths nothing is
    // skipped.
    return RepositoryDiscovery::discoverRepos(scanDirectories.value_or(defaultScanDirectories()),
                                              ignorePaths.value_or(QStringList()));
}
