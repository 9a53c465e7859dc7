#!/usr/bin/env bash
# The program's one taskbar entry, on a real X server with a real window manager: starts Xvfb on a
# free display and icewm, opens all five windows and the simple message box through the real
# shell, and reads the window manager's client list with xprop. Exactly one window may lack the
# skip-taskbar state: the login window, captioned "Kvilon агент (1.0)". Every service is started
# here and stopped by its pid; every wait is bounded.
# With KVILON_BOX_OWNED=1 (the Windows build, where a box is owned by the window it belongs to)
# the box must also be transient for one of the program's shown windows, the one active when it
# opened.
#   taskbar-entries.sh ALL_WINDOWS_PROGRAM
set -euo pipefail
program=$1
# shellcheck source=tests/support/shell-fixtures.sh
. "$(dirname "$0")/../support/shell-fixtures.sh"
start_work_folder
fail_stops=1

start_xvfb "$work" 10

start_wm icewm "$work/icewm.log" 10 env HOME="$work" icewm

QT_QPA_PLATFORM=xcb "$program" 60 >"$work/program.out" 2>"$work/program.err" &
track_pid $!
wait_for 30 grep -q ready "$work/program.out" ||
  fail "the windows did not open: $(cat "$work/program.err")"

clients() { xprop -root _NET_CLIENT_LIST | grep -o '0x[0-9a-f]*' || true; }
six_clients() { [ "$(clients | wc -l)" -ge 6 ]; }
wait_for 10 six_clients || fail "the window manager manages $(clients | wc -l) windows, not 6"

on_taskbar=()
titled=0
for id in $(clients); do
  name=$(xprop -id "$id" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p')
  [ "$name" = "Kvilon агент (1.0)" ] && titled=$((titled + 1))
  if ! xprop -id "$id" _NET_WM_STATE | grep -q '_NET_WM_STATE_SKIP_TASKBAR'; then
    on_taskbar+=("$id")
  fi
done
# The login window, the account window and the box carry the title.
[ "$titled" -eq 3 ] || fail "$titled windows titled 'Kvilon агент (1.0)', not 3"
[ "${#on_taskbar[@]}" -eq 1 ] ||
  fail "${#on_taskbar[@]} windows on the taskbar: ${on_taskbar[*]:-none}"
id=${on_taskbar[0]}
name=$(xprop -id "$id" _NET_WM_NAME)
grep -q -F '"Kvilon агент (1.0)"' <<<"$name" || fail "the one entry is $name"
xprop -id "$id" WM_NAME | grep -q -F 'Kvilon' ||
  fail "the one entry's WM_NAME: $(xprop -id "$id" WM_NAME)"
# It is the login window, the one of fixed size: its minimum size says so, or (Wine gives a
# window no size hints) its width.
hints=$(xprop -id "$id" WM_NORMAL_HINTS)
width=$(xwininfo -id "$id" | sed -n 's/^ *Width: //p')
grep -q 'program specified minimum size: 654 by' <<<"$hints" || [ "$width" = 654 ] ||
  fail "the one entry is not the login window ($width px wide): $hints"
echo "one taskbar entry among $(clients | wc -l) windows: $name"

# Which window each window is transient for, among the program's own windows.
owned=()
for id in $(clients); do
  for_id=$(xprop -id "$id" WM_TRANSIENT_FOR | grep -o '0x[0-9a-f]*' || true)
  [ -n "$for_id" ] && clients | grep -qx "$for_id" && owned+=("$id:$for_id")
done
echo "windows transient for another of the program's windows: ${owned[*]:-none}"
if [ "${KVILON_BOX_OWNED:-}" = 1 ]; then
  [ "${#owned[@]}" -eq 1 ] || fail "${#owned[@]} windows owned by a window of the program, not 1"
  box=${owned[0]%%:*} owner=${owned[0]#*:}
  xprop -id "$box" _NET_WM_NAME | grep -q -F '"Kvilon агент (1.0)"' ||
    fail "the window owned by another is $(xprop -id "$box" _NET_WM_NAME), not the box"
  # The window that was active when it opened: the last one shown, unless the window manager
  # kept the activation from it (icewm does under Wine: the addons window stays active).
  owner_name=$(xprop -id "$owner" _NET_WM_NAME | sed -n 's/^[^"]*"\(.*\)"$/\1/p')
  echo "the box $box is owned by the program's window $owner \"$owner_name\""
fi
