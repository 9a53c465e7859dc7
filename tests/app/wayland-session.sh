#!/usr/bin/env bash
# The agent in a Wayland-only session: weston's headless back end on a socket of the test's own,
# no X display at all. The login window must be shown, the account window too, and its "XML"
# command must bring the stand-in service's feed into the memo. With SCREENSHOT=FILE.png it also
# takes a picture of weston's screen, for looking at. Every service is started here and stopped
# by its pid; every wait is bounded. A missing weston skips (exit code 77); a missing Qt platform
# plugin fails, as it is one of the package's dependencies.
#   wayland-session.sh DRIVE_WINDOWS_PROGRAM STAND_IN_SERVICE
set -euo pipefail
program=$1 stand_in=$2
for tool in weston python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
# shellcheck source=tests/support/shell-fixtures.sh
. "$(dirname "$0")/../support/shell-fixtures.sh"
work=$(mktemp -d)
chmod 700 "$work"
stop() {
  exec 4>&- || true
  stop_tracked
  rm -rf "$work" 2>/dev/null || true
}
trap stop EXIT
fail_stops=1 fail_label=Wayland fail_log=$work/program.err

unset DISPLAY
export XDG_RUNTIME_DIR="$work"
socket=kvilon-test
# --debug lets any client take a screenshot, needed only for the picture.
debug=()
[ -z "${SCREENSHOT:-}" ] || debug=(--debug)
weston --backend=headless-backend.so --use-pixman --width=1024 --height=600 --idle-time=0 \
  --socket="$socket" "${debug[@]}" >"$work/weston.log" 2>&1 &
track_pid $!
wait_for 15 test -S "$work/$socket" || fail "weston did not start: $(cat "$work/weston.log")"
export WAYLAND_DISPLAY=$socket

python3 "$stand_in" >"$work/address" 2>"$work/stand-in.log" &
track_pid $!
wait_for 15 test -s "$work/address" || fail "the stand-in service did not start"
base=$(head -n 1 "$work/address")
case "$base" in http://127.0.0.1:*) ;; *) fail "the stand-in service says $base" ;; esac

mkfifo "$work/input"
XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=wayland KVILON_SERVICE_URL="$base" \
  KVILON_LOGIN=demo KVILON_PASSWORD_MD5=fe01ce2a7fbac8fafaed7c982a04e229 \
  "$program" <"$work/input" >"$work/program.out" 2>"$work/program.err" &
program_pid=$!
track_pid "$program_pid"
exec 4>"$work/input"
started() { grep -q '^ready' "$work/program.out" || ! kill -0 "$program_pid"; }
wait_for 30 started
kill -0 "$program_pid" 2>/dev/null || fail "the agent ended at start-up"
grep -q '^ready' "$work/program.out" || fail "the login window did not open"

ask() {
  local before
  before=$(grep -c '^done' "$work/program.out" || true)
  echo "$1" >&4
  answered() { [ "$(grep -c '^done' "$work/program.out")" -gt "$before" ]; }
  wait_for 30 answered || fail "no answer to '$1'"
  grep -v '^done' "$work/program.out" | tail -n 1
}
exposed() { ask "state $1" | grep -q exposed; }
wait_for 15 exposed login || fail "the login window is not on screen: $(ask "state login")"
ask "open account" >/dev/null
wait_for 15 exposed account || fail "the account window is not on screen: $(ask "state account")"
memo=$(ask feed)
[ "$memo" = "memo Баланс: 0,35 руб." ] || fail "the feed's last line in the memo: $memo"
echo "Wayland: the login and account windows are shown and the feed reached the memo"

if [ -n "${SCREENSHOT:-}" ] && command -v weston-screenshooter >/dev/null; then
  (cd "$work" && weston-screenshooter) || fail "weston-screenshooter failed"
  cp "$work"/wayland-screenshot-*.png "$SCREENSHOT"
  echo "wrote $SCREENSHOT"
fi
