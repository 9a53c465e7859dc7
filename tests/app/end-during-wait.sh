#!/usr/bin/env bash
# An end request during the feed's wait, on a real X server with a real window manager and real
# X input: starts Xvfb on a free display and icewm, and for each way to end the program ("Выход"
# on the account window, Alt+F4 on the login window, its frame's close button, the menu's
# "Выход" by F10, Up, Return) and
# each thing the server does 4 s after the request (a reply, a reset, 404, nothing at all), runs
# the agent against a server on 127.0.0.1, clicks "XML", asks to end during the wait and checks
# that the agent ends with code 0 and closes the request's connection before the server's answer
# is due. Every service is started here and stopped by its pid; every wait is bounded. Exits 77
# (skipped) when xdotool, Xvfb, icewm or python3 is missing.
#   [ROWS="button alt-f4 close-button menu"] end-during-wait.sh KVILON_AGENT
set -euo pipefail
program=$1
for tool in xdotool Xvfb icewm xprop python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
pids=()
stop() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap stop EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Once a child has been waited for, its pid may belong to someone else: it is no longer stopped.
forget() { local kept=() pid; for pid in "${pids[@]}"; do [ "$pid" = "$1" ] || kept+=("$pid"); done; pids=("${kept[@]}"); }
# Polls a command every 0.1 s, for at most the given number of seconds.
wait_for() {
  local seconds=$1; shift
  for ((tries = 0; tries < seconds * 10; tries++)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for 10 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"
HOME="$work" icewm >"$work/icewm.log" 2>&1 &
pids+=($!)
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_for 10 wm_ready || fail "icewm did not start: $(cat "$work/icewm.log")"

# One connection: reads the request, then after 4 s does what it was told, unless the client
# closes the connection first. Writes its port, then what happened, to the files it is given.
cat >"$work/server.py" <<'EOF'
import select, socket, struct, sys, time
outcome, port_file, log_file = sys.argv[1:4]
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(1)
listener.settimeout(60)
open(port_file, "w").write(str(listener.getsockname()[1]))
connection, _ = listener.accept()
request = b""
while b"\r\n\r\n" not in request:
    request += connection.recv(4096)
due = time.monotonic() + 4
happened = "answer due"
while time.monotonic() < due:
    readable, _, _ = select.select([connection], [], [], max(0, due - time.monotonic()))
    if readable and not connection.recv(4096):
        happened = "closed by the client"
        break
if happened == "answer due":
    if outcome == "reply":
        connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nlate")
    elif outcome == "404":
        connection.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
    elif outcome == "reset":
        connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    elif outcome == "silent":
        time.sleep(30)
connection.close()
open(log_file, "w").write(happened)
EOF

# The program's windows titled as the login and account windows (both "Kvilon агент (1.0)"),
# told apart by width: the login window's is fixed at 654.
window_of_width() { # window_of_width PID WIDTH_TEST
  local id width
  for id in $(xdotool search --pid "$1" --onlyvisible --name 'Kvilon' 2>/dev/null); do
    width=$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
    if [ "$2" = login ] && [ "$width" = 654 ]; then echo "$id"; return 0; fi
    if [ "$2" = account ] && [ "$width" != 654 ]; then echo "$id"; return 0; fi
  done
  return 1
}

run_row() { # run_row HOW OUTCOME
  local how=$1 outcome=$2 row="$1, $2"
  rm -f "$work/port" "$work/happened"
  python3 "$work/server.py" "$outcome" "$work/port" "$work/happened" &
  local server=$!
  pids+=("$server")
  wait_for 10 test -s "$work/port" || fail "$row: the server did not start"
  env -u DBUS_SESSION_BUS_ADDRESS HOME="$work" XDG_CONFIG_HOME="$work/config" \
    QT_QPA_PLATFORM=xcb KVILON_SERVICE_URL="http://127.0.0.1:$(cat "$work/port")" \
    KVILON_LOGIN=agent7 KVILON_PASSWORD_MD5=0cc175b9c0f1b6a831c399e269772661 \
    "$program" >"$work/agent.out" 2>"$work/agent.err" &
  local agent=$!
  pids+=("$agent")
  local login account
  wait_for 30 window_of_width "$agent" login || fail "$row: no login window: $(cat "$work/agent.err")"
  login=$(window_of_width "$agent" login)
  # Button1 of the login window opens the account window; under the menu bar, 12 px down.
  xdotool mousemove --window "$login" 253 32 click 1
  wait_for 10 window_of_width "$agent" account || fail "$row: no account window"
  account=$(window_of_width "$agent" account)
  sleep 0.3
  xdotool mousemove --window "$account" 333 284 click 1 # XML
  sleep 0.7
  case $how in
    button) xdotool mousemove --window "$account" 53 348 click 1 ;; # Выход
    alt-f4) xdotool windowactivate --sync "$login" key --clearmodifiers alt+F4 ;;
    close-button)
      # icewm's frame (the login window's ancestor just below the root) has the close button at
      # its caption's right end, 16 px from the frame's edge and 14 px down.
      local frame=$login step
      for ((step = 0; step < 8; step++)); do
        xwininfo -tree -id "$frame" | grep 'Parent window id' | grep -q 'the root window' && break
        frame=$(xwininfo -tree -id "$frame" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
        [ -n "$frame" ] || fail "$row: no frame around the login window"
      done
      local fx fy fw
      fx=$(xwininfo -id "$frame" | sed -n 's/^ *Absolute upper-left X: *//p')
      fy=$(xwininfo -id "$frame" | sed -n 's/^ *Absolute upper-left Y: *//p')
      fw=$(xwininfo -id "$frame" | sed -n 's/^ *Width: *//p')
      # The account window covers it: the login window comes to the front first.
      xdotool windowactivate --sync "$login"
      xdotool mousemove $((fx + fw - 16)) $((fy + 14)) click 1
      ;;
    menu) xdotool windowactivate --sync "$login" key F10 Up Return ;;
  esac
  local code=none
  for ((tries = 0; tries < 30; tries++)); do
    if ! kill -0 "$agent" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if ! kill -0 "$agent" 2>/dev/null; then
    code=0
    wait "$agent" || code=$?
    forget "$agent"
  fi
  wait_for 10 test -s "$work/happened" || fail "$row: the server never ended"
  wait "$server" 2>/dev/null || true
  forget "$server"
  [ "$code" = 0 ] || fail "$row: the agent did not end with code 0 within 3 s (code $code)"
  [ "$(cat "$work/happened")" = "closed by the client" ] ||
    fail "$row: the agent let the server's answer come: $(cat "$work/happened")"
  echo "ok: $row: ended with code 0, its request's connection closed before the answer"
}

for how in ${ROWS:-button alt-f4 close-button menu}; do
  for outcome in reply reset 404 silent; do
    run_row "$how" "$outcome"
  done
done
