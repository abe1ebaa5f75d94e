#pragma once
// Runs wavelook-cli as a user does and keeps what it said.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

struct TRun {
    int Code = -1;
    QByteArray Out, Err;
    QJsonObject Json() const { return QJsonDocument::fromJson(Out).object(); }
};

inline TRun Cli(const QStringList& Arguments) {
    QProcess p;
    p.start(QStringLiteral(WAVELOOK_CLI), Arguments);
    p.waitForFinished(120000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}
