#!/bin/sh
# wine-prefix.sh setup|stop <prefix>
# setup: creates the prefix once (graphics driver "null", crash debugger off) and starts a
#        lingering wine server, so the tests do not each pay for Wine's start.
# stop:  ends the wine server.
# Everything Wine prints goes to <prefix>.log, never into the tests' output.
set -u
action=${1:?setup or stop}
prefix=${2:?prefix directory}
VELLIX_WINE_PREFIX=$prefix
. "$(dirname "$0")/wine-env.sh"
log="$prefix.log"

fail() {
    echo "wine-prefix: $1 (details in $log)" >&2
    tail -n 20 "$log" >&2 2>/dev/null
    exit 1
}

case "$action" in
setup)
    command -v "$WINE" >/dev/null 2>&1 || fail "no '$WINE' on PATH: run scripts/bootstrap"
    command -v "$WINESERVER" >/dev/null 2>&1 || fail "no '$WINESERVER' on PATH: run scripts/bootstrap"
    : >"$log"
    if [ ! -f "$prefix/.vellix-ready" ]; then
        rm -rf "$prefix"
        mkdir -p "$prefix"
        "$WINE" wineboot --init >>"$log" 2>&1 || fail "wineboot failed"
        "$WINESERVER" -w >>"$log" 2>&1
        # Windows can be created without an X server.
        "$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >>"$log" 2>&1 \
            || fail "could not select the null graphics driver"
        # An empty debugger command: a crashing program ends at once with its exception
        # code instead of starting winedbg (which would print pages or wait for input).
        "$WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f >>"$log" 2>&1 \
            || fail "could not switch the crash debugger off"
        "$WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /d 1 /f >>"$log" 2>&1 \
            || fail "could not switch the crash debugger off"
        "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >>"$log" 2>&1 \
            || fail "could not switch the crash dialog off"
        "$WINESERVER" -w >>"$log" 2>&1
        touch "$prefix/.vellix-ready"
    fi
    # A server that stays until "stop" (or 30 s after its last program, should "stop" never
    # run), started outside the tests' output. It refuses when one is already running for
    # this prefix, which is as good; the next line checks that programs run.
    "$WINESERVER" -p30 >>"$log" 2>&1 </dev/null || echo "(a wine server was already running)" >>"$log"
    "$WINE" cmd /c exit 0 >>"$log" 2>&1 </dev/null || fail "wine cannot run a program"
    ;;
stop)
    "$WINESERVER" -k >>"$log" 2>&1
    exit 0
    ;;
*)
    fail "unknown action $action"
    ;;
esac
