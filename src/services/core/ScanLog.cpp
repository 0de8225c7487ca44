#include "services/core/ScanLog.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace ScanLog {

namespace {

constexpr quint64 RotationLimit = 8 * 1024 * 1024;
// Far below the rotation limit, so one event can never flush the whole log away.
constexpr qsizetype LineLimit = 64 * 1024;

// A URL runs from its scheme to the next white space, quote or angle bracket.
bool endsUrl(QChar c)
{
    return c.isSpace() || c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('<')
        || c == QLatin1Char('>') || c == QLatin1Char('`');
}

// One URL without its secrets: everything up to its last "@" is user information (a password may
// hold "/", "?" or "@" unescaped, so hiding too much beats showing part of one), and the query
// and fragment are dropped (tokens travel there).
QString withoutSecrets(QStringView url, qsizetype authorityStart)
{
    QString out = url.left(authorityStart).toString();
    QStringView rest = url.mid(authorityStart);
    const qsizetype at = rest.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        out += QLatin1String("***");
        rest = rest.mid(at);
    }
    qsizetype end = 0;
    while (end < rest.size() && rest.at(end) != QLatin1Char('?') && rest.at(end) != QLatin1Char('#'))
        ++end;
    return out + rest.left(end);
}

QString hideUrlSecrets(const QString &message)
{
    static const QRegularExpression &scheme
        = *new QRegularExpression(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://"));
    if (!message.contains(QLatin1String("://")))
        return message;
    QString out;
    qsizetype done = 0;
    QRegularExpressionMatchIterator matches = scheme.globalMatch(message);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedStart() < done)
            continue;
        qsizetype end = match.capturedEnd();
        while (end < message.size() && !endsUrl(message.at(end)))
            ++end;
        out += QStringView(message).mid(done, match.capturedStart() - done);
        out += withoutSecrets(QStringView(message).mid(match.capturedStart(), end - match.capturedStart()),
                              match.capturedLength());
        done = end;
    }
    out += QStringView(message).mid(done);
    return out;
}

// Calls `replace` for every match of `pattern` and puts its answer in place of the match.
template<typename Replace>
QString replaceEach(const QString &text, const QRegularExpression &pattern, Replace replace)
{
    QString out;
    qsizetype done = 0;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        out += QStringView(text).mid(done, match.capturedStart() - done);
        out += replace(match);
        done = match.capturedEnd();
    }
    if (done == 0)
        return text;
    out += QStringView(text).mid(done);
    return out;
}

// A word such as "expired" after "token" is prose, not a secret: a value counts when it is long,
// or has a digit and is not short. Hiding a little too much beats showing a credential.
bool looksLikeSecret(QStringView value)
{
    if (value.size() >= 20)
        return true;
    return value.size() >= 8 && std::any_of(value.begin(), value.end(), [](QChar c) { return c.isDigit(); });
}

// The value after a credential key. Prose follows a key only after a blank or a colon ("token:
// expired", "password prompt failed"), so a value that is assigned with "=", quoted or
// percent-encoded is always a secret, and others only when they look like one.
QString keyValueHidden(const QRegularExpressionMatch &match)
{
    const QStringView value = QStringView(match.capturedView(0)).mid(match.capturedLength(u"kept"));
    if (match.hasCaptured(u"double") || match.hasCaptured(u"single")
        || match.capturedView(u"separator").contains(QLatin1Char('=')) || value.contains(QLatin1Char('%'))
        || looksLikeSecret(value))
        return match.captured(u"kept") + QLatin1String("***");
    return match.captured(0);
}

// Credentials that tools print outside URLs: authorization headers, bearer values, the values of
// credential keys, and GitHub's prefixed tokens. The header's value runs to the end of its line.
QString hideTokens(const QString &message)
{
    // The patterns are never destroyed: the log thread may still be writing a line while the
    // process exits and runs its static destructors.
    static const QRegularExpression &header
        = *new QRegularExpression(QStringLiteral("(authorization[\"']?[ \\t]*:[ \\t]*)[^\\s][^\\r\\n]*"),
                                  QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression &bearer
        = *new QRegularExpression(QStringLiteral("(?<![A-Za-z0-9])(bearer\\s+)[A-Za-z0-9_.~+/=-]+"),
                                  QRegularExpression::CaseInsensitiveOption);
    // "token", "GH_TOKEN", "access_token", npm's "_authToken" (also as "//host/:_authToken"),
    // "authToken", "auth_token", "apitoken", "api_key", "client_secret", "password", "passwd". A
    // quoted value runs to its closing quote; one with a percent escape (which the plain form would
    // end early, showing the rest) to the next white space or quote. The lines: key, separator and
    // opening quote; a double-quoted value (with backslash escapes); a single-quoted one; a bare
    // one.
    static const QRegularExpression &keyValue = *new QRegularExpression(
        QStringLiteral(
            R"re((?<![A-Za-z0-9]))re"
            R"re((?<kept>(?:token|auth[_-]?token|api[_-]?token|api[_-]?key|client[_-]?secret|password|passwd)["']?)re"
            R"re((?<separator>[ \t]*[:=][ \t]*|[ \t]+)(?:(?<double>")|(?<single>'))?))re"
            R"re((?(<double>)(?:[^"\\\r\n]|\\.)+)re"
            R"re(|(?(<single>)[^'\r\n]+)re"
            R"re(|(?:[A-Za-z0-9_.~+/=-]*%[0-9A-Fa-f]{2}[^\s"'`]*|[A-Za-z0-9_.~+/=-]+))))re"),
        QRegularExpression::CaseInsensitiveOption);
    // A GitHub token is found wherever it begins: after a word boundary or a percent escape
    // ("Bearer%20ghp_…") with any value, glued to a word ("xghp_…") once its value is as long as a
    // token's, so that a word such as "highs_low" stays.
    static const QRegularExpression &prefixed = *new QRegularExpression(
        QStringLiteral("(?|(?:(?<![A-Za-z0-9])|(?<=%[0-9A-Fa-f]{2}))(gh[pousr]_|github_pat_)[A-Za-z0-9_]+"
                       "|(gh[pousr]_|github_pat_)(?=[A-Za-z0-9]{16})[A-Za-z0-9_]+)"));
    const auto hidden = [](const QRegularExpressionMatch &match) -> QString {
        return match.captured(1) + QLatin1String("***");
    };
    QString out = replaceEach(message, header, hidden);
    out = replaceEach(out, bearer, hidden);
    out = replaceEach(out, keyValue, keyValueHidden);
    return replaceEach(out, prefixed, hidden);
}

// What sanitize() hides, in its order.
QString hideSecrets(const QString &message)
{
    return hideTokens(hideUrlSecrets(message));
}

// Unicode's Bidi_Control characters: they can make a line read in another order than it was
// written.
bool isBidiControl(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069);
}

// Characters that go into the file as "\u{XX}" escapes: controls, and the line and paragraph
// separators and bidi controls, which change how the line reads.
bool isEscaped(QChar c)
{
    return c.category() == QChar::Other_Control || c.unicode() == 0x2028 || c.unicode() == 0x2029
        || isBidiControl(c.unicode());
}

// Cuts a message whose UTF-8 form is longer than LineLimit at a character boundary and says so.
QString capped(const QString &message)
{
    if (message.size() * 3 <= LineLimit)
        return message;
    const QByteArray bytes = message.toUtf8();
    if (bytes.size() <= LineLimit)
        return message;
    qsizetype keep = LineLimit;
    while (keep > 0 && (static_cast<unsigned char>(bytes.at(keep)) & 0xC0) == 0x80)
        --keep;
    return QString::fromUtf8(bytes.left(keep))
        + QStringLiteral("[\u2026 %1 bytes cut]").arg(bytes.size() - keep);
}

struct Item
{
    enum class Kind { Line, SetPath };
    Kind kind;
    qint64 secondsSinceEpoch;
    QString text;
};

// The file side; touched only on the log thread.
class LogFile
{
public:
    void setPath(const QString &path)
    {
        close();
        m_path = path;
        m_pathSet = !path.isEmpty();
    }

    void writeLine(qint64 secondsSinceEpoch, const QString &message)
    {
        const QString time = QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::UTC).toString(Qt::ISODate);
        const QString text
            = QLatin1Char('[') + time + QLatin1String("] ") + sanitize(message) + QLatin1Char('\n');
        const QByteArray line = text.toUtf8();
        rotateIfNeeded(static_cast<quint64>(line.size()));
        append(line);
    }

private:
    const QByteArray &encodedPath()
    {
        if (!m_pathSet) {
            // Computed once per path; the directory is created here, errors ignored.
            const QString dir = QDir::homePath() + QLatin1String("/.config/quorvane");
            QDir().mkpath(dir);
            m_path = dir + QLatin1String("/scan.log");
            m_pathSet = true;
            m_encoded.clear();
        }
        if (m_encoded.isEmpty())
            m_encoded = QFile::encodeName(m_path);
        return m_encoded;
    }

    static void makeOwnerOnly(int fd)
    {
        struct stat info;
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0)
            ::fchmod(fd, 0600);
    }

    void open()
    {
        const QByteArray &path = encodedPath();
        // Only its owner may read it: tool output can carry more than the rules above catch.
        m_fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return;
        makeOwnerOnly(m_fd);
        // The older generation too: an earlier version left it readable by others, and it keeps
        // that mode until the next rotation replaces it.
        const QByteArray rotated = path + ".1";
        struct stat info;
        if (::lstat(rotated.constData(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0)
            ::chmod(rotated.constData(), 0600);
        const off_t end = ::lseek(m_fd, 0, SEEK_END);
        m_size = end > 0 ? static_cast<quint64>(end) : 0;
    }

    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_size = 0;
        m_encoded.clear();
    }

    // Whether the open handle is still the file at the log path (not deleted or moved away).
    bool handleIsCurrent()
    {
        struct stat atPath;
        struct stat handle;
        return ::stat(encodedPath().constData(), &atPath) == 0 && ::fstat(m_fd, &handle) == 0
            && atPath.st_dev == handle.st_dev && atPath.st_ino == handle.st_ino;
    }

    void rotateIfNeeded(quint64 upcomingBytes)
    {
        if (m_fd < 0)
            open();
        if (m_size + upcomingBytes <= RotationLimit)
            return;
        const QByteArray path = encodedPath();
        const QByteArray rotated = path + ".1";
        close();
        ::unlink(rotated.constData());
        ::rename(path.constData(), rotated.constData());
        open();
    }

    bool writeAll(const QByteArray &data)
    {
        const char *next = data.constData();
        qsizetype left = data.size();
        while (left > 0) {
            const ssize_t written = ::write(m_fd, next, static_cast<size_t>(left));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            next += written;
            left -= written;
        }
        return true;
    }

    void append(const QByteArray &line)
    {
        if (m_fd >= 0 && !handleIsCurrent())
            close();
        if (m_fd < 0)
            open();
        if (m_fd < 0)
            return;
        if (writeAll(line)) {
            m_size += static_cast<quint64>(line.size());
            return;
        }
        close();
        open();
        if (m_fd >= 0 && writeAll(line))
            m_size += static_cast<quint64>(line.size());
    }

    QString m_path;
    bool m_pathSet = false;
    QByteArray m_encoded;
    int m_fd = -1;
    quint64 m_size = 0;
};

struct Queue
{
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable progressed;
    std::deque<Item> items;
    quint64 submitted = 0;
    quint64 completed = 0;
    bool started = false;
};

// Never destroyed: the detached log thread may still be waiting on it while the process exits.
Queue &queue()
{
    static Queue *instance = new Queue;
    return *instance;
}

void run()
{
    pthread_setname_np(pthread_self(), "scan-log");
    Queue &q = queue();
    LogFile file;
    for (;;) {
        std::unique_lock lock(q.mutex);
        q.wake.wait(lock, [&] { return !q.items.empty(); });
        Item item = std::move(q.items.front());
        q.items.pop_front();
        lock.unlock();

        if (item.kind == Item::Kind::SetPath)
            file.setPath(item.text);
        else
            file.writeLine(item.secondsSinceEpoch, item.text);

        lock.lock();
        ++q.completed;
        lock.unlock();
        q.progressed.notify_all();
    }
}

void submit(Item item)
{
    Queue &q = queue();
    {
        std::lock_guard lock(q.mutex);
        if (!q.started) {
            // The serial queue "com.quorvane.scan-log": one thread, alive for the rest of the process.
            std::thread(run).detach();
            q.started = true;
        }
        q.items.push_back(std::move(item));
        ++q.submitted;
    }
    q.wake.notify_one();
}

} // namespace

void write(const QString &message)
{
    submit({ Item::Kind::Line, QDateTime::currentSecsSinceEpoch(), message });
}

void setLogFilePathForTesting(const QString &path)
{
    submit({ Item::Kind::SetPath, 0, path });
}

void flush()
{
    Queue &q = queue();
    std::unique_lock lock(q.mutex);
    const quint64 target = q.submitted;
    q.progressed.wait(lock, [&] { return q.completed >= target; });
}

QString excerpt(const QString &text, qsizetype maxCharacters)
{
    const QString hidden = hideSecrets(text);
    if (hidden.size() <= maxCharacters)
        return hidden;
    qsizetype keep = std::max<qsizetype>(maxCharacters, 0);
    // Never end on half of a surrogate pair.
    if (keep > 0 && hidden.at(keep - 1).isHighSurrogate())
        --keep;
    return hidden.left(keep);
}

QString sanitize(const QString &message)
{
    QString out;
    out.reserve(message.size());
    for (const QChar c : hideSecrets(message)) {
        switch (c.unicode()) {
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (isEscaped(c))
                out += QLatin1String("\\u{") + QString::number(c.unicode(), 16) + QLatin1Char('}');
            else
                out += c;
        }
    }
    return capped(out);
}

} // namespace ScanLog
