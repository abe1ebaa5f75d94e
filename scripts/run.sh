#!/usr/bin/env bash
# Builds the release programs and starts Wavelook on the bundled sample record (or the files given).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DWAVELOOK_TESTS=OFF >/dev/null
cmake --build build
[ $# -gt 0 ] || set -- samples/sample.cfg
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # No screen here: open the record offscreen, report the time to its first paint, and quit.
  echo "No display found: opening $* offscreen." >&2
  QT_QPA_PLATFORM=offscreen WAVELOOK_FIRST_PAINT=1 exec build/app/wavelook "$@"
fi
exec build/app/wavelook "$@"
