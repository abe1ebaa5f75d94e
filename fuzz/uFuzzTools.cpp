/*
 * Gives the fuzz targets one scratch folder per process and writes their input files into it; any
 * failure prints a finding and aborts the process.
 */
#include "uFuzzTools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

QString FuzzDir() {
    // Created once, on the first call, and kept for the whole process, so every call returns the
    // same path.
    static const QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/wavelook-fuzz-XXXXXX"));
    if (!dir.isValid()) FuzzFail("no scratch folder", dir.errorString());
    return dir.path();
}

QString FuzzWrite(const QString& Name, QByteArrayView Bytes) {
    const QString path = FuzzDir() + QLatin1Char('/') + Name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(Bytes.data(), Bytes.size()) != Bytes.size())
        FuzzFail("cannot write a scratch file", path);
    return path;
}

void FuzzFail(const char* What, const QString& Detail) {
    std::fprintf(stderr, "FUZZ FINDING: %s %s\n", What, Detail.toUtf8().constData());
    // The message is flushed before abort so it is not lost when the process stops.
    std::fflush(stderr);
    std::abort();
}
