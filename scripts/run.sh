#!/usr/bin/env bash
# Builds the release programs and shows the bundled sample record (or the record given as argument).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DWAVELOOK_TESTS=OFF >/dev/null
cmake --build build
record=${1:-samples/sample.cfg}
build/cli/wavelook-cli info "$record" --data
