#!/usr/bin/env bash
# ./run's process handling against the already-built agent (KVILON_RUN_AGENT skips the build):
# every way ./run can end leaves neither the agent nor the stand-in service running; the check
# for settings holds in a large environment; and a test process that dies does not leave its
# stand-in holding the test's output open.
#   run-exits.sh PATH_TO_RUN PATH_TO_KVILON_AGENT PATH_TO_TST_STANDIN
set -uo pipefail
run_script=$1
agent=$2
tst_standin=$3
if ! command -v python3 >/dev/null; then
  echo "python3 is not installed (scripts/install-deps installs it)"
  exit 77
fi
# shellcheck source=tests/support/shell-fixtures.sh
. "$(dirname "$0")/../support/shell-fixtures.sh"
work=$(mktemp -d)
stand_ins=() # the stand-ins seen, ended by pid at the end if one is still running
cleanup() {
  local pid
  for pid in $(jobs -p); do kill -KILL "$pid" 2>/dev/null; done
  for pid in $(jobs -p); do wait "$pid" 2>/dev/null; done
  for pid in "${stand_ins[@]}"; do
    if is_stand_in "$pid"; then kill -KILL "$pid" 2>/dev/null; fi
  done
  exec 3<&- 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mapfile -t inherited < <(compgen -e KVILON_)
unset "${inherited[@]}" DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME=$work/config
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus
mkdir -p "$XDG_CONFIG_HOME"
# Each ./run in a process group of its own: a background job then keeps SIGINT (without job
# control the shell would start it with SIGINT ignored), and a group can be signalled as a
# terminal's Ctrl+C signals it.
set -m

# child_of PID TEST: the pid of a child of PID for which `TEST CHILD` holds, if any.
child_of() {
  local stat child fields parent
  for stat in /proc/[0-9]*/stat; do
    child=${stat#/proc/}
    child=${child%/stat}
    read -r fields 2>/dev/null <"$stat" || continue
    fields=${fields##*) }
    read -r _ parent _ <<<"$fields"
    if [ "$parent" = "$1" ] && "$2" "$child"; then
      echo "$child"
      return 0
    fi
  done
  return 1
}
is_agent() { [ "$(readlink "/proc/$1/exe" 2>/dev/null)" = "$(readlink -f "$agent")" ]; }
is_stand_in() { tr '\0' ' ' 2>/dev/null <"/proc/$1/cmdline" | grep -q 'stand-in-service'; }
# agent_of PID: the agent that ./run (PID) runs, itself or its child, once it has started.
agent_of() {
  if is_agent "$1"; then echo "$1"; else child_of "$1" is_agent; fi
}
said_no_settings() { grep -q '^run: no settings' "$work/out"; }
# ended_noting_stand_in PID: as ended, and notes the stand-in that PID started while it runs.
ended_noting_stand_in() {
  local stand_in
  if stand_in=$(child_of "$1" is_stand_in); then stand_ins+=("$stand_in"); fi
  ended "$1"
}

# A stand-in for the agent that writes down what it was given and ends with code 3, after a
# moment in which the test notes the stand-in service (to end it should it be left running).
fake_agent=$work/fake-agent
cat >"$fake_agent" <<'EOF'
#!/bin/sh
sleep 0.5
{
  printf 'arguments: %s\n' "$*"
  printf 'KVILON_SERVICE_URL=%s\n' "${KVILON_SERVICE_URL-unset}"
  printf 'KVILON_LOGIN=%s\n' "${KVILON_LOGIN-unset}"
  printf 'KVILON_DIGEST_URL=%s\n' "${KVILON_DIGEST_URL-unset}"
} >"$FAKE_AGENT_LOG"
exit 3
EOF
chmod +x "$fake_agent"

# Signals to ./run while the agent runs on the stand-in: ./run has become the agent, the signal
# ends it, and the stand-in follows within a few seconds.
#   name | signal | to the group (a terminal's Ctrl+C) | ./run's status as its parent sees it
signal_cases=(
  "SIGINT|INT|no|130"
  "Ctrl+C at the terminal|INT|group|130"
  "SIGTERM|TERM|no|143"
  "SIGHUP|HUP|no|129"
  "SIGKILL|KILL|no|137"
)
for row in "${signal_cases[@]}"; do
  IFS='|' read -r name signal group expected <<<"$row"
  : >"$work/out"
  KVILON_RUN_AGENT=$agent "$run_script" >"$work/out" 2>"$work/err" &
  pid=$!
  agent_pid=
  if wait_for 30 said_no_settings; then
    for _ in $(seq 100); do
      agent_pid=$(agent_of "$pid") && break
      sleep 0.1
    done
  fi
  if [ -z "$agent_pid" ]; then
    fail "$name: ./run did not start the agent on the stand-in: $(cat "$work/out" "$work/err")"
    continue
  fi
  stand_in=$(child_of "$pid" is_stand_in) || {
    fail "$name: no stand-in service started by ./run"
    continue
  }
  stand_ins+=("$stand_in")
  if [ "$group" = group ]; then kill "-$signal" -- "-$pid"; else kill "-$signal" "$pid"; fi
  wait_for 10 ended "$agent_pid" || fail "$name: the agent is still running"
  [ "$agent_pid" = "$pid" ] || kill -KILL "$agent_pid" 2>/dev/null
  wait_for 10 ended "$pid" || fail "$name: ./run is still running"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid"
  status=$?
  [ "$status" = "$expected" ] || fail "$name: ./run ended with $status, expected $expected"
  wait_for 5 ended "$stand_in" || fail "$name: the stand-in service is still running"
done

# The agent ending by itself: its code is ./run's, and the stand-in ends after it.
: >"$work/out"
KVILON_RUN_AGENT=$fake_agent FAKE_AGENT_LOG=$work/agent.log "$run_script" >"$work/out" \
  2>"$work/err" &
pid=$!
wait_for 30 ended_noting_stand_in "$pid" || fail "agent ends: ./run is still running"
wait "$pid"
status=$?
[ "$status" = 3 ] || fail "agent ends: ./run ended with $status, expected the agent's 3"
if base=$(sed -n 's/^KVILON_SERVICE_URL=\(http:\/\/127\.0\.0\.1:[0-9]*\)$/\1/p' "$work/agent.log") &&
  [ -n "$base" ]; then
  port=${base##*:}
  # Nothing answers on the stand-in's port any more once it has ended.
  port_closed() { ! (exec 4<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
  wait_for 5 port_closed || fail "agent ends: the stand-in still answers on $base"
else
  fail "agent ends: the agent was not pointed at the stand-in: $(cat "$work/agent.log")"
fi

# What the check for settings sees, in a large environment (a pipe from env to a reader that
# stops at its first match breaks in one), and what reaches the agent.
#   name | settings file | variable set | arguments | expected lines of the agent's log (regex)
large=$(head -c 60000 /dev/zero | tr '\0' 'x')
settings_cases=(
  "nothing configured|no|||KVILON_SERVICE_URL=http://127\.0\.0\.1:[0-9]+ KVILON_LOGIN=demo KVILON_DIGEST_URL=http://127\.0\.0\.1:[0-9]+/md5/"
  "the user's own login variable|no|KVILON_LOGIN=ivan||KVILON_SERVICE_URL=unset KVILON_LOGIN=ivan KVILON_DIGEST_URL=unset"
  "the user's own service variable|no|KVILON_SERVICE_URL=http://127.0.0.1:9||KVILON_SERVICE_URL=http://127\.0\.0\.1:9 KVILON_LOGIN=unset KVILON_DIGEST_URL=unset"
  "a settings file|yes|||KVILON_SERVICE_URL=unset KVILON_LOGIN=unset KVILON_DIGEST_URL=unset"
  "arguments|no||--show-settings|KVILON_SERVICE_URL=unset KVILON_LOGIN=unset KVILON_DIGEST_URL=unset"
)
for row in "${settings_cases[@]}"; do
  IFS='|' read -r name file variable arguments expected <<<"$row"
  rm -rf "$XDG_CONFIG_HOME/kvilon-agent"
  if [ "$file" = yes ]; then
    mkdir -p "$XDG_CONFIG_HOME/kvilon-agent"
    printf 'login = file-login\n' >"$XDG_CONFIG_HOME/kvilon-agent/kvilon-agent.conf"
  fi
  : >"$work/agent.log"
  # Variables well past a pipe's buffer on either side of the setting.
  vars=()
  for i in $(seq 8); do vars+=("KVILONTEST_BEFORE_$i=$large" "ZZ_AFTER_$i=$large"); done
  [ -z "$variable" ] || vars+=("$variable")
  read -r -a argv <<<"$arguments"
  env "${vars[@]}" KVILON_RUN_AGENT="$fake_agent" FAKE_AGENT_LOG="$work/agent.log" \
    "$run_script" "${argv[@]}" >"$work/out" 2>"$work/err" &
  pid=$!
  wait_for 30 ended_noting_stand_in "$pid" || fail "$name: ./run is still running"
  wait "$pid"
  status=$?
  [ "$status" = 3 ] || fail "$name: ./run ended with $status: $(cat "$work/err")"
  got=$(grep '^KVILON_' "$work/agent.log" | tr '\n' ' ')
  [[ "$got" =~ ^${expected}\ $ ]] || fail "$name: the agent got: $got"
  if [ -n "$arguments" ]; then
    grep -qx "arguments: $arguments" "$work/agent.log" || fail "$name: $(cat "$work/agent.log")"
  fi
done
rm -rf "$XDG_CONFIG_HOME/kvilon-agent"

# A stand-in test that dies: its stand-in ends and lets go of the test's output, so that whatever
# reads that output (CTest) sees its end. The test is killed as soon as its stand-in has said it
# is up; should the test have finished first, that attempt proves nothing and is made again.
killed=no
for _ in 1 2 3; do
  rm -f "$work/test-err"
  mkfifo "$work/test-err"
  # In this script's process group: a group of its own, left without its leader while that is
  # stopped, would get SIGHUP from the kernel, which ends the stand-in for the wrong reason.
  set +m
  "$tst_standin" >/dev/null 2>"$work/test-err" &
  pid=$!
  set -m
  exec 3<"$work/test-err"
  up=no
  while IFS= read -r -t 30 line <&3; do
    if [[ $line == "stand-in service: feed"* ]]; then
      up=yes
      break
    fi
  done
  # Stopped at once, so that it is still there while its stand-in is looked up; then killed.
  if [ "$up" = yes ] && kill -STOP "$pid" 2>/dev/null && ! ended "$pid"; then
    stand_in=$(child_of "$pid" is_stand_in) && stand_ins+=("$stand_in")
    kill -KILL "$pid"
    killed=yes
    # timeout's exit code 124 means the output was still held open after 10 seconds.
    timeout 10 cat <&3 >/dev/null
    status=$?
    [ "$status" = 0 ] || fail "dying test: its output is still held open (timeout: $status)"
  fi
  exec 3<&-
  wait "$pid" 2>/dev/null
  [ "$killed" = no ] || break
done
[ "$killed" = yes ] || fail "dying test: tst_standin could not be caught while it ran"

end_if_failed
echo "all ./run exits passed"
