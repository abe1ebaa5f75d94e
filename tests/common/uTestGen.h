#pragma once
// Runs the generator (WAVELOOK_GEN) as "wavelook-gen variant ARGUMENTS…": small records of every form the
// program reads, with values known in advance.

#include <QProcess>
#include <QStringList>
#include <QtGlobal>

inline bool Generate(const QStringList& Arguments) {
    QProcess p;
    p.start(QStringLiteral(WAVELOOK_GEN), QStringList{QStringLiteral("variant")} + Arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return false;
    }
    return true;
}
