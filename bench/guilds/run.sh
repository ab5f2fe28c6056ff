#!/usr/bin/env bash
# Builds and runs the guild views benchmark in its own build tree (build/bench-guilds); an
# existing tree (VELLIX_BENCH_BUILD_DIR=build/ci) is built as it is configured. Arguments go to
# the program (--step <pixels per frame>, --shots <dir>).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${VELLIX_BENCH_BUILD_DIR:-$root/build/bench-guilds}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DVELLIX_PROFILE=dev -DCMAKE_BUILD_TYPE=Release -DVELLIX_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target bench_guild_lists -j2
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/guilds/bench_guild_lists" "$@"
