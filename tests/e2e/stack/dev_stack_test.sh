#!/usr/bin/env bash
# Behaviour of scripts/dev-stack itself: start/status/stop, refusals, and that stop ends
# only the processes that start began. Runs its own stack on its own ports.
set -uo pipefail

script=${1:?usage: dev_stack_test.sh <path to scripts/dev-stack>}
export VELLIX_STACK_DIR=${VELLIX_STACK_TEST_DIR:?}
export VELLIX_STACK_PORT_OFFSET=${VELLIX_STACK_TEST_OFFSET:-2000}
export VELLIX_STACK_FRESH=1
: "${VELLIX_DEVSERVER:?}"
devserver_port=$((8790 + VELLIX_STACK_PORT_OFFSET))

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

rm -rf "$VELLIX_STACK_DIR"

bash "$script" status >/dev/null; rc=$?
check "status of a stack never started exits 3" test "$rc" -eq 3

out=$(VELLIX_PROJECT_ID=vellix-prod bash "$script" start 2>&1); rc=$?
check "a project id without demo- is refused" test "$rc" -ne 0
check "... with a message" grep -q 'must start with "demo-"' <<<"$out"

out=$(VELLIX_STACK_PORT_OFFSET=abc bash "$script" status 2>&1); rc=$?
check "a non-numeric offset is refused" test "$rc" -ne 0

# A busy port: start refuses before starting anything.
python3 -c "
import socket, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(('127.0.0.1', $devserver_port)); s.listen(1); time.sleep(60)" &
helpers+=($!)
for _ in $(seq 1 50); do (exec 3<>"/dev/tcp/127.0.0.1/$devserver_port") 2>/dev/null && break; sleep 0.1; done
out=$(bash "$script" start 2>&1); rc=$?
check "start refuses a busy port" test "$rc" -ne 0
check "... naming it" grep -q "port $devserver_port" <<<"$out"
check "... and leaves no emulator behind" test ! -e "$VELLIX_STACK_DIR/emulator.pid"
kill "${helpers[0]}" 2>/dev/null; wait "${helpers[0]}" 2>/dev/null

out=$(bash "$script" start 2>&1); rc=$?
check "start brings both services up" test "$rc" -eq 0
check "... and says where" grep -q "127.0.0.1:$devserver_port" <<<"$out"
check "stack.env names the devserver" grep -q "VELLIX_DEVSERVER_URL=http://127.0.0.1:$devserver_port" "$VELLIX_STACK_DIR/stack.env"
check "devserver answers" curl -fsS -m 5 "http://127.0.0.1:$devserver_port/dev/health" -o /dev/null
bash "$script" status >/dev/null; rc=$?
check "status of a running stack exits 0" test "$rc" -eq 0
devserver_pid=$(cat "$VELLIX_STACK_DIR/devserver.pid")
emulator_pid=$(cat "$VELLIX_STACK_DIR/emulator.pid")

out=$(bash "$script" start 2>&1); rc=$?
check "a second start leaves the running stack alone" test "$rc" -eq 0 -a "$(cat "$VELLIX_STACK_DIR/devserver.pid")" = "$devserver_pid"

bash "$script" stop >/dev/null
check "stop ends devserver" bash -c "! kill -0 $devserver_pid 2>/dev/null"
check "stop ends the emulator" bash -c "! kill -0 $emulator_pid 2>/dev/null"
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
