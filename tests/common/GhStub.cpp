#include "common/GhStub.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// The constructor replaces @DIR@ with the temporary directory's path; the path sits inside single
// quotes in the script.
const char Script[] = R"SH(#!/bin/sh
dir='@DIR@'
# A hanging run may be ended any moment after it starts, so it ignores SIGTERM and records itself
# before anything else, with built-ins only; the count is written last, once the pid is there.
trap '' TERM
n=0
if [ -e "$dir/count" ]; then read n < "$dir/count"; fi
n=$((n + 1))
echo $$ > "$dir/pid.$n"
echo "$n" > "$dir/count"
printf '%s\n' "$@" > "$dir/args.$n"
if [ "$1" = api ]; then key=$(printf '%s' "$2" | tr '/?&=' '____'); else key=$1; fi
if [ ! -e "$dir/$key.hang" ]; then trap - TERM; fi
tr '\0' '\n' < /proc/$$/environ > "$dir/env.$n"
if [ -e "$dir/$key.failonce" ]; then
    rm -f "$dir/$key.failonce"
    cat "$dir/$key.stderr" >&2
    exit 1
fi
if [ -e "$dir/$key.fail" ]; then
    cat "$dir/$key.stderr" >&2
    exit "$(cat "$dir/$key.fail")"
fi
if [ -e "$dir/$key.hang" ]; then
    while :; do sleep 1; done
fi
if [ -e "$dir/$key.json" ]; then cat "$dir/$key.json"; fi
exit 0
)SH";

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // A failed open records a test failure and returns from this helper without writing; the
    // caller carries on.
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(content);
}

} // namespace

GhStub::GhStub()
{
    QDir().mkpath(file(QStringLiteral("bin")));
    // Owner-only read, write and execute are set next, since QFile creates the script without
    // execute permission.
    writeFile(executable(), QByteArray(Script).replace("@DIR@", QFile::encodeName(m_dir.path())));
    QFile::setPermissions(executable(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString GhStub::executable() const
{
    return file(QStringLiteral("bin/gh"));
}

void GhStub::reply(const QString &key, const QByteArray &json)
{
    writeFile(file(key + QLatin1String(".json")), json);
}

void GhStub::fail(const QString &key, const QByteArray &error, int status)
{
    writeFile(file(key + QLatin1String(".stderr")), error);
    writeFile(file(key + QLatin1String(".fail")), QByteArray::number(status));
}

void GhStub::failOnce(const QString &key, const QByteArray &error)
{
    writeFile(file(key + QLatin1String(".stderr")), error);
    writeFile(file(key + QLatin1String(".failonce")), "");
}

void GhStub::hang(const QString &key)
{
    writeFile(file(key + QLatin1String(".hang")), "");
}

int GhStub::runCount() const
{
    const QStringList count = lines(QStringLiteral("count"));
    // Gives 0 before the first run, when the script has not yet written its count file.
    return count.isEmpty() ? 0 : count.first().toInt();
}

QStringList GhStub::arguments(int run) const
{
    return lines(QLatin1String("args.") + QString::number(run));
}

QStringList GhStub::environment(int run) const
{
    return lines(QLatin1String("env.") + QString::number(run));
}

qint64 GhStub::pid(int run) const
{
    const QStringList pid = lines(QLatin1String("pid.") + QString::number(run));
    // Gives -1 when run `run` never recorded its pid.
    return pid.isEmpty() ? -1 : pid.first().toLongLong();
}

QString GhStub::apiKey(const QString &apiPath)
{
    QString key = apiPath;
    // Must map the same characters as the script's tr '/?&=' '____', so a key set up by the test
    // matches the one a `gh api` run computes; e.g. "repos/o/r/actions/runners?per_page=100"
    // becomes "repos_o_r_actions_runners_per_page_100".
    for (const QChar c : { u'/', u'?', u'&', u'=' })
        key.replace(c, u'_');
    return key;
}

QString GhStub::file(const QString &name) const
{
    return m_dir.filePath(name);
}

QStringList GhStub::lines(const QString &name) const
{
    QFile file(this->file(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList result = QString::fromUtf8(file.readAll()).split(u'\n');
    // Each record ends with a newline, so the split leaves an empty last element, which is
    // dropped; a run with no arguments writes just "\n" and so yields an empty list.
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}
