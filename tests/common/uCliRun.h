#pragma once
// Runs wavelook-cli (WAVELOOK_CLI) as a user does and keeps what it printed and its exit status.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

struct TRun {
    int Code = -1;
    QByteArray Out, Err;
    QJsonObject Json() const { return QJsonDocument::fromJson(Out).object(); }
};

// Env: the program's environment (default: the test's own).
inline TRun Cli(const QStringList& Arguments,
                const QProcessEnvironment& Env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(Env);
    p.start(QStringLiteral(WAVELOOK_CLI), Arguments);
    p.waitForFinished(120000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}
