#!/usr/bin/env bash
# A minimised window comes back through the command that shows it, under a real window manager
# on Xvfb: each of the four windows that have no taskbar entry of their own is opened by its
# command, minimised through the window manager (xdotool, as a pager does), and opened again by
# the same command; then its WM_STATE must be Normal, its _NET_WM_STATE free of
# _NET_WM_STATE_HIDDEN, it must be the topmost of the program's windows and the active window.
# The error box, minimised, comes back by itself: it holds every other window of the program.
# Every service is started here and stopped by its pid; every wait is bounded. A missing window
# manager skips (exit code 77).
#   shown-from-minimised.sh DRIVE_WINDOWS_PROGRAM icewm|openbox|xfwm4
set -euo pipefail
program=$1 wm=$2
command -v "$wm" >/dev/null || { echo "SKIP: $wm is not installed"; exit 77; }
for tool in Xvfb xprop xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
if [ -z "${KVILON_OWN_BUS:-}" ]; then
  # A session bus of the test's own (xfwm4 reads its settings through it), which ends with the
  # command it runs, and with it whatever it started; none is started behind the test's back.
  command -v dbus-run-session >/dev/null || { echo "SKIP: dbus-run-session is not installed"; exit 77; }
  exec dbus-run-session -- env KVILON_OWN_BUS=1 "$0" "$@"
fi
# shellcheck source=tests/support/shell-fixtures.sh
. "$(dirname "$0")/../support/shell-fixtures.sh"
work=$(mktemp -d)
stop() {
  exec 4>&- || true
  stop_tracked
  rm -rf "$work" 2>/dev/null || true
}
trap stop EXIT
fail_stops=1 fail_label=$wm fail_log=$work/program.err

start_xvfb "$work" 20

mkdir -p "$work/config"
wm_command=("$wm")
[ "$wm" != xfwm4 ] || wm_command=(xfwm4 --compositor=off --sm-client-disable)
start_wm "$wm" "$work/wm.log" 15 env HOME="$work" XDG_CONFIG_HOME="$work/config" "${wm_command[@]}"

mkfifo "$work/input"
XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" KVILON_LOGIN=demo \
  KVILON_DIGEST_URL=http://127.0.0.1:9/ KVILON_SERVICE_URL=http://127.0.0.1:9 QT_QPA_PLATFORM=xcb \
  "$program" <"$work/input" >"$work/program.out" 2>"$work/program.err" &
track_pid $!
exec 4>"$work/input"
wait_for 30 grep -q '^ready' "$work/program.out" || fail "the login window did not open"

# Sends one line and waits for the program's "done" after it; prints what it answered. Counts
# the answers so far itself, as it runs in a subshell too.
ask() {
  local before
  before=$(grep -c '^done' "$work/program.out" || true)
  echo "$1" >&4
  answered() { [ "$(grep -c '^done' "$work/program.out")" -gt "$before" ]; }
  wait_for 20 answered || fail "no answer to '$1'"
  grep -v '^done' "$work/program.out" | tail -n 1
}
wm_state() { xprop -id "$1" WM_STATE | sed -n 's/^[[:space:]]*window state: //p'; }
is_state() { [ "$(wm_state "$1")" = "$2" ]; }
not_hidden() { ! xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }
active_window() { xprop -root _NET_ACTIVE_WINDOW | grep -o '0x[0-9a-f]*' | head -n 1; }
same_id() { [ "$((${1:-0}))" -eq "$((${2:-0}))" ]; }
is_active() { same_id "$(active_window)" "$1"; }
# The topmost of the program's windows in the window manager's stacking order.
topmost() {
  local top=""
  for id in $(xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*'); do
    for own in "${own_ids[@]}"; do same_id "$id" "$own" && top=$id; done
  done
  echo "$top"
}
is_topmost() { same_id "$(topmost)" "$1"; }
# The client window the window manager manages: Qt's own window, or its frame's client.
minimise() { xdotool windowminimize "$1"; }

own_ids=("$(sed -n 's/^ready //p' "$work/program.out")")
for form in account author settings addons; do
  id=$(ask "open $form" | sed -n 's/^id \(0x[0-9a-f]*\) .*/\1/p')
  [ -n "$id" ] || fail "no window for $form"
  own_ids+=("$id")
  wait_for 20 is_state "$id" Normal || fail "$form is not shown: WM_STATE $(wm_state "$id")"
  # A user minimises a window that has settled: shown and active.
  wait_for 20 is_active "$id" || fail "$form is not active when shown: $(active_window) is"
  minimise "$id"
  wait_for 20 is_state "$id" Iconic || fail "$form was not minimised: WM_STATE $(wm_state "$id")"
  ask "open $form" >/dev/null
  wait_for 20 is_state "$id" Normal ||
    fail "$form stays minimised after its command: WM_STATE $(wm_state "$id")"
  wait_for 20 not_hidden "$id" || fail "$form still hidden: $(xprop -id "$id" _NET_WM_STATE)"
  wait_for 20 is_topmost "$id" || fail "$form is not on top: $(topmost) is"
  wait_for 20 is_active "$id" || fail "$form is not active: $(active_window) is"
  echo "$wm: $form back from minimised, on top and active"
done

# The error box: minimised, it comes back at once, on top and active.
ask error >/dev/null
box_shown() {
  for id in $(xprop -root _NET_CLIENT_LIST | grep -o '0x[0-9a-f]*'); do
    local known=0
    for own in "${own_ids[@]}"; do same_id "$id" "$own" && known=1; done
    [ "$known" = 0 ] && is_state "$id" Normal && { echo "$id"; return 0; }
  done
  return 1
}
wait_for 20 box_shown || fail "the error box did not open"
box=$(box_shown)
own_ids+=("$box")
minimise "$box"
# The window manager may already have put it back; either way it must end Normal.
wait_for 20 is_state "$box" Normal || fail "the box stays minimised: WM_STATE $(wm_state "$box")"
wait_for 20 not_hidden "$box" || fail "the box still hidden: $(xprop -id "$box" _NET_WM_STATE)"
wait_for 20 is_topmost "$box" || fail "the box is not on top: $(topmost) is"
wait_for 20 is_active "$box" || fail "the box is not active: $(active_window) is"
echo "$wm: the error box back from minimised, on top and active"
