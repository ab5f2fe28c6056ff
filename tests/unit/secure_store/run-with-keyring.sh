#!/usr/bin/env bash
# Runs the secure-store test in a private D-Bus session with a keyring in the given state:
#   unlocked  gnome-keyring unlocked with a throw-away password
#   silent    a secret service that takes every call and never answers
#   none      no session bus at all
set -euo pipefail
mode=$1; test_bin=$2; shift 2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
export VELLIX_KEYRING_MODE=$mode
case $mode in
  none)
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$home/no-bus
    exec "$test_bin" "$@" ;;
  unlocked)
    exec dbus-run-session -- bash -c 'printf "throwaway\n" | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$0" "$@"' "$test_bin" "$@" ;;
  silent)
    here=$(cd "$(dirname "$0")" && pwd)
    exec dbus-run-session -- bash -c '/usr/bin/python3 "$0" & sleep 1; "$1" "${@:2}"; rc=$?; kill %1; exit $rc' \
      "$here/silent_secret_service.py" "$test_bin" "$@" ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
