#pragma once
// What many tests do with files and failures: read or write a whole file, make the kinds of file a disk
// can hold at a path (links to devices and FIFOs, sparse files), and take the message of a failure.

#include "uGlobal.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <sys/stat.h>

// The message of the Exception that Action raises; empty when it raises none.
inline QString ErrorOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

inline QByteArray ReadAll(const QString& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteAll(const QString& Path, const QByteArray& Bytes) {
    QFile f(Path);
    return f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size();
}

#ifdef WAVELOOK_GEN
// Writes a record with `wavelook-gen variant Arguments...`; false (with the generator's complaint) when it
// fails.
inline bool Generate(const QStringList& Arguments) {
    QProcess p;
    p.start(QStringLiteral(WAVELOOK_GEN), QStringList{QStringLiteral("variant")} + Arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return false;
    }
    return true;
}
#endif

// Puts at Path what Kind names: "zero" a link to /dev/zero, "fifo link" a link to a FIFO, "fifo" a FIFO,
// "big" a sparse regular file of Size bytes, anything else a regular file holding Bytes.
inline bool MakeFile(const QString& Kind, const QString& Path, const QByteArray& Bytes = {},
                     qint64 Size = 0) {
    if (Kind == u"zero") return QFile::link(QStringLiteral("/dev/zero"), Path);
    if (Kind == u"fifo") return ::mkfifo(QFile::encodeName(Path).constData(), 0600) == 0;
    if (Kind == u"fifo link") {
        const QString fifo = Path + QStringLiteral(".pipe");
        return ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 && QFile::link(fifo, Path);
    }
    if (Kind == u"big") {
        QFile f(Path);
        return f.open(QIODevice::WriteOnly) && f.resize(Size);
    }
    return WriteAll(Path, Bytes);
}
