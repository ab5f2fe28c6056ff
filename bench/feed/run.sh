#!/usr/bin/env bash
# Builds and runs the album benchmark in its own build tree (build/bench-feed); an existing tree
# (VELLIX_BENCH_BUILD_DIR=build/ci) is built as it is configured. Arguments go to the program
# (--posts <n, 200>, --step <pixels per frame, 24>, --rounds <n, 3>).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${VELLIX_BENCH_BUILD_DIR:-$root/build/bench-feed}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DVELLIX_PROFILE=dev -DCMAKE_BUILD_TYPE=Release -DVELLIX_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target bench_feed -j2
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/feed/bench_feed" "$@"
