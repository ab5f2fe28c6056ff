#!/usr/bin/env bash
# Builds and runs the transport benchmark in its own build tree (build/bench-transport).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${VELLIX_BENCH_BUILD_DIR:-$root/build/bench-transport}
cmake -S "$root" -B "$build" -G Ninja -DVELLIX_PROFILE=dev -DCMAKE_BUILD_TYPE=Release -DVELLIX_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target bench_transport -j2
QT_QPA_PLATFORM=offscreen "$build/bench/transport/bench_transport"
