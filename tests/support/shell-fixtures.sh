# shellcheck shell=bash
# What the shell tests share; they source it:
#   . "$(dirname "$0")/../support/shell-fixtures.sh"
# Failures that are counted (or end the test at once), processes started in the background and
# stopped by their pids, newest first, a bounded wait, and the servers several tests start: Xvfb,
# a window manager and a session bus that never answers. Nothing here is found or stopped by its
# name.

support_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# fail MESSAGE: says what failed, on stderr, and counts it. With fail_stops set the first failure
# ends the test (exit 1), after the text of the file fail_log names, if any. fail_label, if set,
# is shown after FAIL (the window manager or session under test).
failures=0
fail_stops=
fail_log=
fail_label=
fail() {
  echo "FAIL${fail_label:+ ($fail_label)}: $*" >&2
  failures=$((failures + 1))
  if [ -n "$fail_stops" ]; then
    if [ -n "$fail_log" ]; then
      echo "--- program's errors:" >&2
      cat "$fail_log" >&2 || true
    fi
    exit 1
  fi
}
# end_if_failed: ends the test with exit 1 if any check failed.
end_if_failed() {
  [ "$failures" = 0 ] || exit 1
}

# track_pid PID: a process the test started, to be stopped by stop_tracked.
pids=()
track_pid() {
  pids+=("$1")
}
# ended PID: the process is gone or a zombie (it has ended and its parent has not reaped it).
ended() {
  local stat
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 0
  stat=${stat##*) }
  [ "${stat%% *}" = Z ]
}
# reap PID: waits for a process asked to end; one still there after 10 s (a window manager busy
# with a session bus at its end, say) is killed, so that no test hangs on its own cleanup.
reap() {
  local tries
  for ((tries = 0; tries < 100; tries++)); do
    ended "$1" && break
    sleep 0.1
  done
  ended "$1" || kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
# stop_tracked: stops every process given to track_pid, newest first, and waits for each.
stop_tracked() {
  local i pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do reap "$pid"; done
  pids=()
}
# start_work_folder: a new folder for the test's files in $work, removed when the test ends,
# after every tracked process has been stopped.
start_work_folder() {
  work=$(mktemp -d)
  trap 'stop_tracked; rm -rf "$work"' EXIT
}
# stop_pid PID: stops one of them now and waits for it.
stop_pid() {
  local pid kept=()
  kill "$1" 2>/dev/null || true
  reap "$1"
  for pid in "${pids[@]}"; do [ "$pid" = "$1" ] || kept+=("$pid"); done
  pids=("${kept[@]}")
}

# wait_for SECONDS COMMAND...: polls COMMAND (its output dropped) every 0.1 s, for at most
# SECONDS; false when time runs out.
wait_for() {
  local seconds=$1 tries
  shift
  for ((tries = 0; tries < seconds * 10; tries++)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

# start_xvfb FOLDER SECONDS [WIDTHxHEIGHT]: an X server on a free display, 1280x1024 unless
# told, with no TCP listener; its display number and log go into FOLDER. Exports DISPLAY once
# the server has said its display.
start_xvfb() {
  local folder=$1 seconds=$2 size=${3:-1280x1024}
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$folder/display" \
    2>"$folder/xvfb.log" &
  track_pid $!
  wait_for "$seconds" test -s "$folder/display" || fail "Xvfb did not start: $(cat "$folder/xvfb.log")"
  DISPLAY=":$(head -n 1 "$folder/display")"
  export DISPLAY
}

# wm_ready: a window manager has claimed the display (the EWMH check window is set).
wm_ready() {
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}
# start_wm NAME LOG SECONDS COMMAND...: the window manager COMMAND runs (its output into LOG),
# and has SECONDS to claim the display.
start_wm() {
  local name=$1 log=$2 seconds=$3
  shift 3
  "$@" >"$log" 2>&1 &
  track_pid $!
  wait_for "$seconds" wm_ready || fail "$name did not start: $(cat "$log")"
}

# start_silent_bus SOCKET SECONDS: a session bus at SOCKET that takes every connection and never
# answers; waits at most SECONDS for its socket. Its pid is also in silent_bus_pid.
silent_bus_pid=
start_silent_bus() {
  local socket=$1 seconds=$2
  python3 "$support_dir/silent-bus.py" "$socket" &
  silent_bus_pid=$!
  track_pid "$silent_bus_pid"
  wait_for "$seconds" test -S "$socket"
}
