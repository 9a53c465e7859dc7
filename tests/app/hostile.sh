#!/usr/bin/env bash
# The real executable against a hostile desktop and hostile input: a session bus that accepts and
# never answers on a KDE desktop, a KDE desktop with no bus address (whose bus helpers must not
# inherit the digest), endless standard input, the terminal's echo after a signal at the password
# prompt, unwritable standard output, a control character in a settings key, and the toolkit's
# session-restore arguments; and the set-up tool's window against the same silent bus. Every daemon
# it starts (the silent bus, Xvfb) is stopped by its pid.
#   hostile.sh PATH_TO_KVILON_AGENT [PATH_TO_KVILON_AGENT_SETUP]
set -uo pipefail
# shellcheck source=tests/support/shell-fixtures.sh
. "$(dirname "$0")/../support/shell-fixtures.sh"
agent=$1
setup=${2:-}
work=$(mktemp -d)
agent_pid=
cleanup() {
  [ -n "$agent_pid" ] && kill "$agent_pid" 2>/dev/null && wait "$agent_pid" 2>/dev/null
  stop_tracked
  rm -rf "$work"
}
trap cleanup EXIT

unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM KVILON_SERVICE_URL KVILON_LOGIN KVILON_PASSWORD_MD5 \
  KVILON_DIGEST_URL DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run HOME=$work
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/kvilon-agent"
conf=$XDG_CONFIG_HOME/kvilon-agent/kvilon-agent.conf
digest=0cc175b9c0f1b6a831c399e269772661

# Each run ends by itself; this only stops a hang from hanging the suite.
bounded() { timeout -k 5 "$@"; }

# expect NAME CODE ERR_PATTERN: the last run's exit code is CODE and its stderr, one line, matches
# the extended regular expression.
expect() {
  local name=$1 code=$2 pattern=$3
  [ "$got" = "$code" ] || fail "$name: exit code $got, expected $code; stderr: $(cat "$work/err")"
  if [ "$(wc -l <"$work/err")" != 1 ] || ! grep -Eq -- "$pattern" "$work/err"; then
    fail "$name: stderr: $(cat "$work/err")"
  fi
  if grep -q -i -- "$digest" "$work/err" "$work/out" 2>/dev/null; then
    fail "$name: the digest was printed"
  fi
}

# A session bus that takes every connection and never answers.
start_silent_bus "$work/silent-bus" 10
silent=(XDG_CURRENT_DESKTOP=KDE DBUS_SESSION_BUS_ADDRESS=unix:path=$work/silent-bus KVILON_LOGIN=me)

# The options keep their limits on the KDE desktop too: 5 s to show, 30 s to store.
bounded 60 env "${silent[@]}" "$agent" --show-settings >"$work/out" 2>"$work/err" </dev/null
got=$?
expect "KDE, silent bus: --show-settings" 0 \
  '^kvilon-agent: связка ключей рабочего стола не ответила за 5 с; пароль не задан$'
printf 'secret\n' | bounded 90 env "${silent[@]}" "$agent" --set-password >"$work/out" 2>"$work/err"
got=$?
expect "KDE, silent bus: --set-password" 1 \
  '^kvilon-agent: связка ключей рабочего стола не ответила за 30 с$'

# Start-up does not wait on the silent bus: the toolkit (its accessibility bridge, a desktop menu
# bar) and the keyring would wait on it; the program finds the bus silent before it makes its
# windows, goes on without it and says so. The login window is on the screen before the keyring's
# limit could have passed, and the keyring's note comes beside it.
if command -v Xvfb >/dev/null && command -v xwininfo >/dev/null; then
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  track_pid $!
  wait_for 10 test -s "$work/display"
  display=$(head -n 1 "$work/display")
  if [ -z "$display" ]; then
    fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  else
    # TITLE PID: whether a window of that title comes on the display while PID runs. The bound
    # only stops a hang (a loaded machine is slow to map a window); whether the window came in
    # time is told by the keyring's note, checked below.
    window_shown() {
      for i in $(seq 400); do
        DISPLAY=:$display xwininfo -root -tree 2>/dev/null | grep -qF "\"$1\"" && return 0
        kill -0 "$2" 2>/dev/null || return 1
        sleep 0.05
      done
      return 1
    }
    env "${silent[@]}" DISPLAY=:$display "$agent" </dev/null >"$work/out" 2>"$work/err" &
    agent_pid=$!
    window_shown "Kvilon агент (1.0)" "$agent_pid" \
      || fail "KDE, silent bus: the login window did not appear"
    if grep -q 'не ответила за 5 с' "$work/err"; then
      fail "KDE, silent bus: the window came only after the keyring's limit: $(cat "$work/err")"
    fi
    for i in $(seq 100); do
      [ "$(grep -c '^kvilon-agent: ' "$work/err")" -ge 2 ] && break
      sleep 0.1
    done
    own=$(grep '^kvilon-agent: ' "$work/err")
    if [ "$(printf '%s\n' "$own" | wc -l)" != 2 ] \
      || ! printf '%s\n' "$own" | head -n 1 | grep -Eq \
        '^kvilon-agent: сессионная шина D-Bus не ответила за 1 с: программа работает без неё ' \
      || ! printf '%s\n' "$own" | tail -n 1 | grep -Eq \
        '^kvilon-agent: связка ключей рабочего стола .*; пароль не задан$'; then
      fail "KDE, silent bus: start-up lines: $own"
    fi
    kill -0 "$agent_pid" 2>/dev/null || fail "KDE, silent bus: the program ended"
    kill "$agent_pid"
    wait "$agent_pid" 2>/dev/null
    agent_pid=

    # The set-up tool leaves the silent bus as the agent does: its window comes at once, and
    # the keyring then answers "unavailable" instead of holding the window back.
    if [ -n "$setup" ]; then
      env "${silent[@]}" DISPLAY=:$display "$setup" </dev/null >"$work/out" 2>"$work/err" &
      agent_pid=$!
      window_shown "Kvilon агент — учётная запись" "$agent_pid" \
        || fail "KDE, silent bus: the set-up tool's window did not appear; stderr: $(cat "$work/err")"
      grep -q '^kvilon-agent-setup: сессионная шина D-Bus не ответила за 1 с' "$work/err" \
        || fail "KDE, silent bus: the set-up tool's note: $(cat "$work/err")"
      kill "$agent_pid"
      wait "$agent_pid" 2>/dev/null
      agent_pid=
    fi

    # A KDE desktop with no bus address: making the application object may start a bus of its
    # own (dbus-launch); nothing the program starts may carry the digest in its environment.
    before=$(ls /proc | grep -E '^[0-9]+$' | sort)
    env XDG_CURRENT_DESKTOP=KDE KVILON_LOGIN=me KVILON_PASSWORD_MD5=$digest DISPLAY=:$display \
      "$agent" </dev/null >"$work/out" 2>"$work/err" &
    agent_pid=$!
    for i in $(seq 100); do
      DISPLAY=:$display xwininfo -root -tree 2>/dev/null | grep -q '"Kvilon агент (1.0)"' && break
      kill -0 "$agent_pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -0 "$agent_pid" 2>/dev/null || fail "KDE, no bus: the program ended: $(cat "$work/err")"
    leaked=
    for pid in $(comm -13 <(echo "$before") <(ls /proc | grep -E '^[0-9]+$' | sort)); do
      if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -q -i -- "$digest"; then
        leaked+=" $pid:$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
      fi
    done
    [ -z "$leaked" ] || fail "KDE, no bus: processes with the digest in their environment:$leaked"
    kill "$agent_pid"
    wait "$agent_pid" 2>/dev/null
    agent_pid=
  fi
fi

# Endless standard input under a small address space: one line, exit 1, no abort. A build with
# AddressSanitizer reserves terabytes of shadow memory at start and cannot run under such a
# limit at all; it reads the same endless input without one, where its own checks watch.
limit="ulimit -v 2000000"
ldd "$agent" 2>/dev/null | grep -q 'libasan' && limit=":"
(eval "$limit"; KVILON_LOGIN=me bounded 30 "$agent" --set-password </dev/zero \
  >"$work/out" 2>"$work/err")
got=$?
expect "--set-password from /dev/zero" 1 '^kvilon-agent: строка пароля длиннее 4096 байт$'
head -c 4096 /dev/zero | tr '\0' x >"$work/long"
printf 'y\n' >>"$work/long"
KVILON_LOGIN=me DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus bounded 30 "$agent" \
  --set-password <"$work/long" >"$work/out" 2>"$work/err"
got=$?
expect "--set-password, 4097 bytes" 1 '^kvilon-agent: строка пароля длиннее 4096 байт$'
head -c 4096 /dev/zero | tr '\0' x >"$work/long"
printf '\n' >>"$work/long"
KVILON_LOGIN=me DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus bounded 30 "$agent" \
  --set-password <"$work/long" >"$work/out" 2>"$work/err"
got=$?
expect "--set-password, 4096 bytes are a password" 1 '^kvilon-agent: связка ключей'

# Unwritable standard output: a message on stderr and exit 1, for every option that prints.
for option in --help --version --show-settings; do
  KVILON_LOGIN=me KVILON_PASSWORD_MD5=$digest bounded 30 "$agent" "$option" >/dev/full \
    2>"$work/err" </dev/null
  got=$?
  expect "$option >/dev/full" 1 '^kvilon-agent: не удалось записать стандартный вывод: .+$'
done
if [ -n "$setup" ]; then
  for option in --help --version; do
    bounded 30 "$setup" "$option" >/dev/full 2>"$work/err" </dev/null
    got=$?
    expect "set-up tool $option >/dev/full" 1 \
      '^kvilon-agent-setup: не удалось записать стандартный вывод: .+$'
  done
fi

# A C1 control character in a settings key reaches stderr as an escape, not as itself.
printf '\302\2332J = 1\n' >"$conf"
KVILON_LOGIN=me KVILON_PASSWORD_MD5=$digest bounded 30 "$agent" --show-settings >"$work/out" \
  2>"$work/err" </dev/null
got=$?
expect "C1 in a settings key" 0 '\\u009B2J: такой настройки нет'
if LC_ALL=C grep -q $'\xc2\x9b' "$work/err"; then fail "C1 in a settings key: printed as itself"; fi
rm "$conf"

# The echo comes back after every signal that ends the program at the prompt.
for signal in INT TERM QUIT HUP ALRM USR1 USR2 PIPE; do
  result=$(KVILON_LOGIN=me bounded 30 python3 - "$agent" "$signal" <<'EOF'
import os, pty, select, signal, sys, termios, time
agent, name = sys.argv[1], sys.argv[2]
pid, master = pty.fork()
if pid == 0:
    # Python ignores SIGPIPE, and an ignored signal would stay ignored in the program.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    os.execv(agent, [agent, "--set-password"])
seen = b""
deadline = time.monotonic() + 20
while b"Password" not in seen and "Пароль".encode() not in seen and time.monotonic() < deadline:
    if select.select([master], [], [], 0.2)[0]:
        try:
            seen += os.read(master, 1024)
        except OSError:
            break
# The prompt is out; the echo goes off right after it.
for _ in range(100):
    if not termios.tcgetattr(master)[3] & termios.ECHO:
        break
    time.sleep(0.05)
echo_off = not termios.tcgetattr(master)[3] & termios.ECHO
os.kill(pid, getattr(signal, "SIG" + name))
_, status = os.waitpid(pid, 0)
echo_back = bool(termios.tcgetattr(master)[3] & termios.ECHO)
print(f"off={echo_off} back={echo_back} signalled={os.WIFSIGNALED(status)}")
EOF
)
  [ "$result" = "off=True back=True signalled=True" ] || fail "SIG$signal at the prompt: $result"
done

# The toolkit's session-restore arguments are the toolkit's: the program starts with them; an
# argument nobody takes is still refused.
QT_QPA_PLATFORM=offscreen KVILON_LOGIN=me KVILON_PASSWORD_MD5=$digest \
  "$agent" -session 1234abcd -name kvilon -style=Fusion </dev/null >"$work/out" 2>"$work/err" &
agent_pid=$!
for i in $(seq 20); do
  kill -0 "$agent_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$agent_pid" 2>/dev/null || fail "-session: the program ended: $(cat "$work/err")"
if grep '^kvilon-agent: ' "$work/err"; then fail "-session: a line of the program's own"; fi
kill "$agent_pid"
wait "$agent_pid" 2>/dev/null
agent_pid=
QT_QPA_PLATFORM=offscreen bounded 30 "$agent" -session 1234abcd extra </dev/null \
  >"$work/out" 2>"$work/err"
got=$?
[ "$got" = 2 ] && grep -q '^kvilon-agent: .*extra' "$work/err" \
  || fail "-session with a stray argument: exit $got, stderr: $(cat "$work/err")"

end_if_failed
echo "hostile input ok"
