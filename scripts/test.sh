#!/usr/bin/env bash
# Builds everything under AddressSanitizer + UndefinedBehaviorSanitizer, builds the Debian package and
# checks it (scripts/package.sh --check), and runs every test offscreen (ctest's summary closes the output).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${WAVELOOK_TEST_BUILD:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWAVELOOK_SANITIZE=ON -DWAVELOOK_TESTS=ON
cmake --build "$build"
scripts/package.sh --check
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300
