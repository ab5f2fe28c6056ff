#!/usr/bin/env bash
# Behaviour of scripts/dev-stack itself: start/status/stop, refusals, restarting only the
# service that ended, and that stop ends only the processes that start began. Runs its own
# stack on free ports, so it needs none of the fixed ones.
set -uo pipefail

script=${1:?usage: dev_stack_test.sh <path to scripts/dev-stack>}
export VELLIX_STACK_DIR=${VELLIX_STACK_TEST_DIR:?}
export VELLIX_STACK_PORTS=free
export VELLIX_STACK_FRESH=1
: "${VELLIX_DEVSERVER:?}"
unset VELLIX_STACK_PORT_OFFSET VELLIX_DEVSERVER_PORT VELLIX_AUTH_PORT VELLIX_HUB_PORT VELLIX_LOGGING_PORT

failures=0
check() { # description, then the command that must succeed
  local what=$1; shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}
helpers=()
cleanup() {
  bash "$script" stop >/dev/null 2>&1
  for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null; done
}
trap cleanup EXIT
recorded() { sed -n "s/^$1=//p" "$VELLIX_STACK_DIR/stack.env"; }
alive() { kill -0 "$1" 2>/dev/null; }
dead() { ! kill -0 "$1" 2>/dev/null; }

rm -rf "$VELLIX_STACK_DIR"

bash "$script" status >/dev/null; rc=$?
check "status of a stack never started exits 3" test "$rc" -eq 3

out=$(VELLIX_PROJECT_ID=vellix-prod bash "$script" start 2>&1); rc=$?
check "a project id without demo- is refused" test "$rc" -ne 0
check "... with a message" grep -q 'must start with "demo-"' <<<"$out"

out=$(VELLIX_STACK_PORT_OFFSET=abc bash "$script" status 2>&1); rc=$?
check "a non-numeric offset is refused" test "$rc" -ne 0
out=$(VELLIX_STACK_PORTS=some bash "$script" status 2>&1); rc=$?
check "an unknown port mode is refused" test "$rc" -ne 0

# A busy port that was asked for by number: start refuses before starting anything.
busy_file=$(mktemp)
python3 -c "
import socket, sys, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(('127.0.0.1', 0)); s.listen(1)
open(sys.argv[1], 'w').write(str(s.getsockname()[1])); time.sleep(120)" "$busy_file" &
helpers+=($!)
for _ in $(seq 1 50); do [[ -s $busy_file ]] && break; sleep 0.1; done
busy_port=$(cat "$busy_file")
rm -f "$busy_file"
out=$(VELLIX_DEVSERVER_PORT=$busy_port bash "$script" start 2>&1); rc=$?
check "start refuses a busy port" test "$rc" -ne 0
check "... naming it" grep -q "port $busy_port" <<<"$out"
check "... and leaves no emulator behind" test ! -e "$VELLIX_STACK_DIR/emulator.pid"
kill "${helpers[0]}" 2>/dev/null; wait "${helpers[0]}" 2>/dev/null

out=$(bash "$script" start 2>&1); rc=$?
check "start brings both services up" test "$rc" -eq 0
devserver_port=$(recorded VELLIX_DEVSERVER_PORT)
auth_port=$(recorded VELLIX_AUTH_PORT)
check "free ports were picked" test -n "$devserver_port" -a -n "$auth_port" -a "$devserver_port" != "$auth_port"
check "... and it says where" grep -q "127.0.0.1:$devserver_port" <<<"$out"
check "stack.env names the devserver" test "$(recorded VELLIX_DEVSERVER_URL)" = "http://127.0.0.1:$devserver_port"
check "devserver answers" curl -fsS -m 5 -H 'X-Dev-Control: 1' "http://127.0.0.1:$devserver_port/dev/health" -o /dev/null
bash "$script" status >/dev/null; rc=$?
check "status of a running stack exits 0" test "$rc" -eq 0
devserver_pid=$(cat "$VELLIX_STACK_DIR/devserver.pid")
emulator_pid=$(cat "$VELLIX_STACK_DIR/emulator.pid")

out=$(bash "$script" start 2>&1); rc=$?
check "a second start leaves the running stack alone" test "$rc" -eq 0 -a "$(cat "$VELLIX_STACK_DIR/devserver.pid")" = "$devserver_pid"

# Only devserver ends: the next start brings it back and leaves the emulator and its users.
toolkit="http://127.0.0.1:$auth_port/identitytoolkit.googleapis.com/v1/accounts"
credentials='{"email":"keeper@example.com","password":"pw-123456","returnSecureToken":true}'
check "a user signs up at the emulator" \
  curl -fsS -m 10 -H 'Content-Type: application/json' -d "$credentials" "$toolkit:signUp?key=demo-api-key" -o /dev/null
kill -TERM "$devserver_pid"
for _ in $(seq 1 100); do dead "$devserver_pid" && break; sleep 0.1; done
out=$(bash "$script" start 2>&1); rc=$?
check "start after devserver ended succeeds" test "$rc" -eq 0
check "... starting devserver only" grep -q "starting devserver only" <<<"$out"
check "... leaving the emulator running" alive "$emulator_pid"
check "... whose user can still sign in" \
  curl -fsS -m 10 -H 'Content-Type: application/json' -d "$credentials" "$toolkit:signInWithPassword?key=demo-api-key" -o /dev/null
check "... and devserver is back on its port" test "$(recorded VELLIX_DEVSERVER_PORT)" = "$devserver_port"
check "... answering" curl -fsS -m 5 -H 'X-Dev-Control: 1' "http://127.0.0.1:$devserver_port/dev/health" -o /dev/null
devserver_pid=$(cat "$VELLIX_STACK_DIR/devserver.pid")

# Only the emulator ends: devserver keeps running.
kill -TERM -- "-$emulator_pid" 2>/dev/null || kill -TERM "$emulator_pid"
for _ in $(seq 1 100); do dead "$emulator_pid" && break; sleep 0.1; done
out=$(bash "$script" start 2>&1); rc=$?
check "start after the emulator ended succeeds" test "$rc" -eq 0
check "... starting the emulator only" grep -q "starting the Auth Emulator only" <<<"$out"
check "... leaving devserver running" test "$(cat "$VELLIX_STACK_DIR/devserver.pid")" = "$devserver_pid"
check "... and the emulator is back on its port" test "$(recorded VELLIX_AUTH_PORT)" = "$auth_port"
emulator_pid=$(cat "$VELLIX_STACK_DIR/emulator.pid")

bash "$script" stop >/dev/null
check "stop ends devserver" dead "$devserver_pid"
check "stop ends the emulator" dead "$emulator_pid"
check "... and frees its port" bash -c "! (exec 3<>/dev/tcp/127.0.0.1/$devserver_port) 2>/dev/null"

# A pid file naming someone else's process (a recycled pid) must not get it killed.
sleep 60 &
helpers+=($!)
echo "$!" >"$VELLIX_STACK_DIR/devserver.pid"
bash "$script" stop >/dev/null
check "stop spares a process it did not start" kill -0 "$!"

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
