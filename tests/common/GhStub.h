#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A stand-in for the GitHub command-line client: a small shell script in a temporary directory
// that records each run (arguments, environment, process id) and answers from files the test
// writes. A run is keyed by its first argument ("issue", "pr"), or for `gh api` by the API path
// with "/", "?", "&" and "=" turned into "_".
class GhStub
{
public:
    GhStub();

    // The script's path, to be handed to the code under test as where gh lives.
    QString executable() const;

    // Runs with `key` print `json` and exit 0.
    void reply(const QString &key, const QByteArray &json);
    // Runs with `key` print `error` on standard error and exit with `status`.
    void fail(const QString &key, const QByteArray &error = "boom", int status = 1);
    // Only the first run with `key` fails; later ones answer as set up otherwise.
    void failOnce(const QString &key, const QByteArray &error = "boom");
    // Runs with `key` ignore SIGTERM and never end on their own.
    void hang(const QString &key);

    // How many times the script ran.
    int runCount() const;
    // What run number `run` (from 1) got.
    QStringList arguments(int run) const;
    QStringList environment(int run) const;
    qint64 pid(int run) const;

    static QString apiKey(const QString &apiPath);

private:
    QString file(const QString &name) const;
    QStringList lines(const QString &name) const;

    QTemporaryDir m_dir;
};
