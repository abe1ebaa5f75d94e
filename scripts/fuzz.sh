#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (address and undefined-behaviour sanitizers) and runs
# each for SECONDS (default 60), growing its corpus in fuzz/corpus/<target>. Findings are written to
# fuzz/out/ (crash-*, leak-*, timeout-*, oom-*), which the script lists at the end.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
#   FUZZ_JOBS=2 bash scripts/fuzz.sh 600 record     # two fuzzing processes on one target
#   bash scripts/fuzz.sh --minimize [TARGET...]      # merge each corpus into a minimal one
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh clang-14 libclang-rt-14-dev
minimize=0
if [ "${1:-}" = "--minimize" ]; then
  minimize=1
  shift
fi
seconds=60
if [ $minimize -eq 0 ] && [ $# -gt 0 ]; then
  seconds=$1
  shift
fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(cfg record ini formula template points funclib)

build=${WAVELOOK_FUZZ_BUILD:-build-fuzz}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWAVELOOK_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++-14 ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER} >/dev/null
cmake --build "$build" --target wavelook-gen $(printf 'fuzz_%s ' "${targets[@]}")

# The readers write their scratch files into a folder of this run, in memory when there is one.
scratch=$(mktemp -d "${FUZZ_TMP:-$([ -d /dev/shm ] && echo /dev/shm || echo /tmp)}/wavelook-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p fuzz/out
bash fuzz/seeds.sh "$build/wavelook-gen" "$scratch/seeds"
export TMPDIR=$scratch
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}

for t in "${targets[@]}"; do
  corpus=fuzz/corpus/$t
  mkdir -p "$corpus"
  dict=()
  [ -f fuzz/dict/$t.dict ] && dict=(-dict=fuzz/dict/$t.dict)
  if [ $minimize -eq 1 ]; then
    # A new corpus of the inputs that keep every feature the old one reached, then the old one goes.
    fresh=$(mktemp -d "$scratch/min.XXXXXX")
    "$build/fuzz/fuzz_$t" -merge=1 -rss_limit_mb=2048 -timeout=2 "${dict[@]}" "$fresh" "$corpus" \
      $scratch/seeds/$t 2>&1 | grep -E '^MERGE-OUTER: [0-9]+ new files' || true
    rm -rf "$corpus" && mkdir -p "$corpus" && cp "$fresh"/* "$corpus"/ 2>/dev/null || true
    echo "$t: $(ls "$corpus" | wc -l) files, $(du -sh "$corpus" | cut -f1)"
    continue
  fi
  echo "== fuzz_$t for $seconds s"
  jobs=${FUZZ_JOBS:-1}
  log=fuzz/out/$t.log
  seeds=()
  [ -d $scratch/seeds/$t ] && seeds=($scratch/seeds/$t)
  nice -n 19 "$build/fuzz/fuzz_$t" "$corpus" "${seeds[@]}" "${dict[@]}" \
    -rss_limit_mb=2048 -timeout=2 -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix=fuzz/out/$t- ${jobs:+$([ "$jobs" -gt 1 ] && echo -jobs=$jobs -workers=$jobs)} \
    ${FUZZ_FLAGS:-} >"$log" 2>&1 || true
  # With several jobs libFuzzer writes each one's output to fuzz-<N>.log in the working folder.
  for part in fuzz-*.log; do
    [ -f "$part" ] && cat "$part" >>"$log" && rm -f "$part"
  done
  # The last status line and the final statistics: executions, coverage, speed.
  grep -E '^#[0-9]+.*(pulse|DONE|NEW|REDUCE)' "$log" | tail -1 || true
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" || true
done
found=$(ls fuzz/out | grep -E '^[a-z]+-(crash|leak|timeout|oom|slow-unit)-' || true)
if [ -n "$found" ]; then
  echo "Findings in fuzz/out:"
  echo "$found"
  exit 1
fi
echo "No findings."
