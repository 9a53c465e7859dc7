#!/usr/bin/env bash
# What a screen reader hears, read through AT-SPI as Orca reads it: on Xvfb, on a session bus of
# the test's own with its own accessibility bus, the agent opens the login and account windows
# and the error box; the two windows, which share their caption, must be named apart, and the
# box's stop icon must have a name. Every service is started here and stopped by its pid; every
# wait is bounded. Missing pieces skip (exit code 77).
#   screen-reader-tree.sh DRIVE_WINDOWS_PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher
# Debian's own Python, which has the AT-SPI bindings, whatever python3 is first on the path.
python=/usr/bin/python3
for tool in Xvfb dbus-run-session "$launcher" "$python"; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
"$python" -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }

if [ -z "${KVILON_OWN_BUS:-}" ]; then
  # The session bus ends with the command it runs.
  exec dbus-run-session -- env KVILON_OWN_BUS=1 "$0" "$@"
fi

# shellcheck source=tests/support/shell-fixtures.sh
. "$here/../support/shell-fixtures.sh"
work=$(mktemp -d)
chmod 700 "$work"
stop() {
  exec 4>&- || true
  stop_tracked
  rm -rf "$work" 2>/dev/null || true
}
trap stop EXIT
fail_stops=1 fail_log=$work/program.err

start_xvfb "$work" 10

"$launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
track_pid $!
# Asked of the bus itself, so that the asking does not start a second launcher.
a11y_bus() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus | grep -q 'boolean true'
}
wait_for 10 a11y_bus || fail "the accessibility bus did not start: $(cat "$work/launcher.log")"

mkfifo "$work/input"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" \
  KVILON_LOGIN=demo KVILON_SERVICE_URL=http://127.0.0.1:9 QT_QPA_PLATFORM=xcb \
  "$program" <"$work/input" >"$work/program.out" 2>"$work/program.err" &
track_pid $!
exec 4>"$work/input"
wait_for 30 grep -q '^ready' "$work/program.out" || fail "the login window did not open"
answers() { [ "$(grep -c '^done' "$work/program.out")" -ge "$1" ]; }
echo "open account" >&4
wait_for 20 answers 1 || fail "the account window did not open"
echo error >&4
wait_for 20 answers 2 || fail "the error box did not open"

tree_has_box() {
  "$python" "$here/screen_reader_tree.py" drive_windows 10 >"$work/tree" 2>"$work/tree.err" &&
    grep -q '^dialog ' "$work/tree"
}
wait_for 30 tree_has_box || fail "no box on the accessibility bus: $(cat "$work/tree" "$work/tree.err")"
cat "$work/tree"

frames=$(sed -n 's/^frame \(.*\) | .*$/\1/p' "$work/tree")
grep -qx 'Kvilon агент (1.0) — вход' <<<"$frames" || fail "no login window named apart: $frames"
grep -qx 'Kvilon агент (1.0) — аккаунт' <<<"$frames" || fail "no account window named apart: $frames"
[ "$(sort <<<"$frames" | uniq -d)" = "" ] || fail "two frames share a name: $frames"
grep -qx 'dialog Kvilon агент (1.0)' "$work/tree" || fail "the box is not named by its caption"
grep -qx 'picture Ошибка' "$work/tree" || fail "the box's stop icon is not named 'Ошибка'"
! grep -qx 'picture ' "$work/tree" || fail "a picture without a name"
echo "the two windows and the box's icon are named apart"
