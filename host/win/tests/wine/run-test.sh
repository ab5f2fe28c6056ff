#!/bin/sh
# run-test.sh <prefix> <program.exe> [arguments...]
# Runs a cross-built test under Wine. Passes only when the program exits with 0 and its last
# line reports "N passed, 0 failed": a crash, or an exit before the summary, is a failure.
set -u
prefix=${1:?prefix}
program=${2:?program}
shift 2
VELLIX_WINE_PREFIX=$prefix
. "$(dirname "$0")/wine-env.sh"

if [ ! -f "$prefix/.vellix-ready" ]; then
    echo "run-test: the Wine prefix $prefix is not set up (the setup fixture did not run)" >&2
    exit 1
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$WINE" "$program" "$@" </dev/null >"$out" 2>&1
rc=$?
# Wine writes CRLF for text-mode output.
tr -d '\r' <"$out"
if [ "$rc" -ne 0 ]; then
    echo "run-test: $(basename "$program") exited with code $rc"
    exit "$rc"
fi
if ! tr -d '\r' <"$out" | tail -n 1 | grep -Eq '^[0-9]+ passed, 0 failed$'; then
    echo "run-test: $(basename "$program") ended without a passing summary line"
    exit 1
fi
exit 0
