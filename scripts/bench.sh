#!/usr/bin/env bash
# Release build, benchmark records, and the load benchmarks: in-process (Google Benchmark) and whole-process
# wall time of `wavelook-cli info --data` beside a plain line count of the same file, with peak memory.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DWAVELOOK_TESTS=OFF >/dev/null
cmake --build build
mkdir -p bench/out
for rows in 100000 1000000; do
  [ -f bench/out/bench_$rows.dat ] || build/bench/wavelook-gen bench bench/out --rows $rows
done
cat bench/out/bench_1000000.dat >/dev/null # into the page cache
for b in build/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] && "$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
done
hyperfine -N -w 1 -r 9 'wc -l bench/out/bench_1000000.dat' \
  'build/cli/wavelook-cli info bench/out/bench_1000000.cfg --data'
/usr/bin/time -f 'peak resident memory: %M KB, wall %e s' \
  build/cli/wavelook-cli info bench/out/bench_1000000.cfg --data >/dev/null
