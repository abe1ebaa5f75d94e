#pragma once
// The folder of the generated benchmark records (made by scripts/bench.sh): WAVELOOK_BENCH_DIR when set,
// else bench/out of the checkout.

#include <QByteArray>
#include <QString>

inline QString BenchDir() {
    const QByteArray dir = qgetenv("WAVELOOK_BENCH_DIR");
    return dir.isEmpty() ? QStringLiteral(WAVELOOK_BENCH_DIR) : QString::fromLocal8Bit(dir);
}
