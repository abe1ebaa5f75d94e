#!/usr/bin/env bash
# Release build, benchmark records, and every benchmark: in-process (Google Benchmark), the whole-process
# wall time of `wavelook-cli info --data` beside a plain line count of the same file with peak memory, the
# same of the BINARY record read with `--extended`, and
# the program's start to the first paint of the loaded 10^6-row record, and wavelook-cli render of it to PDF
# beside info --data, wavelook-cli export of it to BINARY and CSV beside info --data, and wavelook-cli batch
# over many records. Medians of several runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DWAVELOOK_TESTS=OFF >/dev/null
cmake --build build
mkdir -p bench/out
for rows in 100000 1000000; do
  [ -f bench/out/bench_$rows.dat ] || build/bench/wavelook-gen bench bench/out --rows $rows
done
# The same 10^6 rows as a BINARY record (80 MB), read with extended reading.
[ -f bench/out/bench_1000000_binary.dat ] ||
  build/bench/wavelook-gen bench bench/out --rows 1000000 --type binary
cat bench/out/bench_1000000.dat bench/out/bench_1000000_binary.dat >/dev/null # into the page cache
for b in build/bench/bench_*; do
  if [ -f "$b" ] && [ -x "$b" ]; then
    "$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
  fi
done
hyperfine -N -w 1 -r 9 --export-json bench/out/load.json 'wc -l bench/out/bench_1000000.dat' \
  'build/cli/wavelook-cli info bench/out/bench_1000000.cfg --data'
python3 -c 'import json; [print("median %-70s %.1f ms" % (r["command"], 1000 * r["median"])) for r in json.load(open("bench/out/load.json"))["results"]]'
# The BINARY record: megabytes of data file per second of the whole process, and its peak memory.
hyperfine -N -w 2 -r 15 --export-json bench/out/binary.json \
  'build/cli/wavelook-cli info bench/out/bench_1000000_binary.cfg --data --extended'
python3 -c 'import json, os; r = json.load(open("bench/out/binary.json"))["results"][0]; mb = os.path.getsize("bench/out/bench_1000000_binary.dat") / 1e6; print("median %-70s %.1f ms, %.0f MB/s" % (r["command"], 1000 * r["median"], mb / r["median"]))'
/usr/bin/time -f 'peak resident memory of info --data --extended (BINARY): %M KB' \
  build/cli/wavelook-cli info bench/out/bench_1000000_binary.cfg --data --extended >/dev/null
# The record's charts composed into a PDF, beside reading it.
hyperfine -N -w 1 -r 5 --export-json bench/out/render.json \
  'build/cli/wavelook-cli info bench/out/bench_1000000.cfg --data' \
  'build/cli/wavelook-cli render bench/out/bench_1000000.cfg --out bench/out/render.pdf'
python3 -c 'import json; r = [x["median"] for x in json.load(open("bench/out/render.json"))["results"]]; print("median render / info --data: %.0f ms / %.0f ms = %.2f" % (1000 * r[1], 1000 * r[0], r[1] / r[0]))'
stat -c 'PDF of the 10^6-row record: %s bytes' bench/out/render.pdf
# Export of the 10^6-row record beside reading it: to BINARY COMTRADE (at most 1.5 times info --data) and to
# CSV (at most 3 times), with the written files' sizes.
hyperfine -N -w 1 -r 5 --export-json bench/out/export.json \
  'build/cli/wavelook-cli info bench/out/bench_1000000.cfg --data' \
  'build/cli/wavelook-cli export bench/out/bench_1000000.cfg --out bench/out/export_binary.cfg --binary' \
  'build/cli/wavelook-cli export bench/out/bench_1000000.cfg --out bench/out/export.csv'
python3 -c 'import json; r = [x["median"] for x in json.load(open("bench/out/export.json"))["results"]]; print("median export BINARY / info --data: %.0f ms / %.0f ms = %.2f (limit 1.5)" % (1000 * r[1], 1000 * r[0], r[1] / r[0])); print("median export CSV / info --data: %.0f ms / %.0f ms = %.2f (limit 3)" % (1000 * r[2], 1000 * r[0], r[2] / r[0]))'
stat -c 'exported %n: %s bytes' bench/out/export_binary.dat bench/out/export.csv
rm -f bench/out/export_binary.cfg bench/out/export_binary.dat bench/out/export.csv
/usr/bin/time -f 'peak resident memory of info --data: %M KB' \
  build/cli/wavelook-cli info bench/out/bench_1000000.cfg --data >/dev/null
for i in 1 2 3 4 5; do
  QT_QPA_PLATFORM=offscreen WAVELOOK_FIRST_PAINT=1 build/app/wavelook bench/out/bench_1000000.cfg 2>/dev/null
done | sort -t: -k2 -n | sed -n 3p | sed 's/^/median /'
# wavelook-cli batch: 200 generated records (2000 rows of the benchmark record's 96 channels, hard links of
# one) read by one worker and by two, the speed-up of two; and 10,000 small records (hard links of the
# sample, 100 folders of 100) with the default number of workers.
if [ ! -f bench/out/batch200/rec199.dat ]; then
  mkdir -p bench/out/batch200
  build/bench/wavelook-gen bench bench/out/batch200 --rows 2000 --name rec0
  for i in $(seq 1 199); do
    ln -f bench/out/batch200/rec0.cfg bench/out/batch200/rec$i.cfg
    ln -f bench/out/batch200/rec0.dat bench/out/batch200/rec$i.dat
  done
fi
if [ ! -f bench/out/batch10k/d99/r99.dat ]; then
  for d in $(seq 0 99); do
    mkdir -p bench/out/batch10k/d$d
    for r in $(seq 0 99); do
      ln -f samples/sample.cfg bench/out/batch10k/d$d/r$r.cfg
      ln -f samples/sample.dat bench/out/batch10k/d$d/r$r.dat
    done
  done
fi
hyperfine -N -w 1 -r 7 --export-json bench/out/batch.json --output=null \
  'build/cli/wavelook-cli batch bench/out/batch200 --jobs 1' \
  'build/cli/wavelook-cli batch bench/out/batch200 --jobs 2'
python3 -c 'import json; r = [x["median"] for x in json.load(open("bench/out/batch.json"))["results"]]; print("median batch of 200 records, 1 job / 2 jobs: %.2f s / %.2f s = %.2f x (%.0f / %.0f records per second)" % (r[0], r[1], r[0] / r[1], 200 / r[0], 200 / r[1]))'
hyperfine -N -w 1 -r 3 --export-json bench/out/batch10k.json --output=null \
  'build/cli/wavelook-cli batch bench/out/batch10k'
python3 -c 'import json; r = json.load(open("bench/out/batch10k.json"))["results"][0]; print("median batch of 10,000 small records: %.1f s" % r["median"])'
