#!/usr/bin/env bash
# The set-up window wholly inside the screen's work area, title bar included, on a real X server
# with a real window manager: for each screen size and scale of the table, Xvfb and icewm are
# started, the set-up tool opens, and its frame (xwininfo and _NET_FRAME_EXTENTS) is held against
# the root window's _NET_WORKAREA. Every service is started here and stopped by its pid; every
# wait is bounded.
#   on-screen.sh SETUP_PROGRAM
set -euo pipefail
program=$1
# shellcheck source=tests/support/shell-fixtures.sh
. "$(dirname "$0")/../support/shell-fixtures.sh"
start_work_folder

# screen size, scale
rows=(
  "1280x1024 1"
  "1366x768 1"
  "1366x768 2"
  "1024x600 1"
)

# The frame's left, top, right and bottom edges, from the client's place and the frame extents.
frame_edges() {
  local id=$1 x y w h extents l r t b
  x=$(xwininfo -id "$id" | sed -n 's/^ *Absolute upper-left X: *//p')
  y=$(xwininfo -id "$id" | sed -n 's/^ *Absolute upper-left Y: *//p')
  w=$(xwininfo -id "$id" | sed -n 's/^ *Width: *//p')
  h=$(xwininfo -id "$id" | sed -n 's/^ *Height: *//p')
  extents=$(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/^.* = //p' | tr -d ' ')
  IFS=, read -r l r t b <<<"${extents:-0,0,0,0}"
  echo "$((x - l)) $((y - t)) $((x + w + r)) $((y + h + b))"
}
setup_window() {
  xprop -root _NET_CLIENT_LIST | grep -o '0x[0-9a-f]*' | head -n 1
}
inside_work_area() {
  local id left top right bottom ax ay aw ah
  id=$(setup_window) || return 1
  [ -n "$id" ] || return 1
  xprop -id "$id" _NET_FRAME_EXTENTS | grep -q ' = ' || return 1
  read -r left top right bottom <<<"$(frame_edges "$id")"
  IFS=, read -r ax ay aw ah <<<"$(xprop -root _NET_WORKAREA | sed -n 's/^.* = //p' | tr -d ' ' |
    cut -d, -f1-4)"
  [ "$left" -ge "$ax" ] && [ "$top" -ge "$ay" ] && [ "$right" -le $((ax + aw)) ] &&
    [ "$bottom" -le $((ay + ah)) ]
}

for row in "${rows[@]}"; do
  read -r size scale <<<"$row"
  fail_label="$size at $scale"
  mkdir -p "$work/$size-$scale/home"
  start_xvfb "$work/$size-$scale" 10 "$size"
  start_wm icewm "$work/$size-$scale/icewm.log" 10 env HOME="$work/$size-$scale/home" icewm
  # No session bus: the keyring is not there, which the window says and goes on.
  env -u DBUS_SESSION_BUS_ADDRESS HOME="$work/$size-$scale/home" \
    XDG_CONFIG_HOME="$work/$size-$scale/home/.config" QT_QPA_PLATFORM=xcb \
    QT_SCALE_FACTOR="$scale" "$program" >"$work/$size-$scale/setup.log" 2>&1 &
  track_pid $!
  wait_for 20 setup_window || fail "the set-up window did not open: $(cat "$work/$size-$scale/setup.log")"
  # The window corrects its place once it sees the frame drawn, so its place is waited for.
  if wait_for 10 inside_work_area; then
    echo "ok: $fail_label: frame $(frame_edges "$(setup_window)") inside the work area" \
      "$(xprop -root _NET_WORKAREA | sed -n 's/^.* = //p' | cut -d, -f1-4)"
  else
    id=$(setup_window)
    fail "the frame $(frame_edges "$id") (left top right bottom) is not inside the work area" \
      "$(xprop -root _NET_WORKAREA | sed -n 's/^.* = //p' | cut -d, -f1-4)"
  fi
  stop_tracked
done
end_if_failed
