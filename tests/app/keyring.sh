#!/usr/bin/env bash
# The password digest's round trip through the real executable and a real Secret Service:
# --set-password from standard input, start-up and --show-settings reading it, --forget-password;
# then the set-up tool's window storing a password that --show-settings reads.
# The keyring daemon runs on a session bus of its own, with its own home and runtime folders in a
# temporary folder, so that the user's keyring is never touched; both are stopped by their pids.
#   keyring.sh PATH_TO_KVILON_AGENT PATH_TO_DRIVE_SETUP
set -uo pipefail
agent=$1
drive_setup=${2:-}
for tool in gnome-keyring-daemon dbus-run-session dbus-send secret-tool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/install-deps --tests installs it)"
    exit 77
  fi
done

if [ "${1:-}" != --inside ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p -m 700 "$work/run"
  unset DISPLAY WAYLAND_DISPLAY KVILON_SERVICE_URL KVILON_LOGIN KVILON_PASSWORD_MD5 \
    KVILON_DIGEST_URL GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
  HOME=$work XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run \
    XDG_CACHE_HOME=$work/cache dbus-run-session -- "$0" --inside "$agent" "$drive_setup" &
  session_pid=$!
  wait "$session_pid"
  exit $?
fi

# Inside the session bus.
# shellcheck source=tests/support/shell-fixtures.sh
. "$(dirname "$0")/../support/shell-fixtures.sh"
agent=$2
drive_setup=$3
daemon_pid=
agent_pid=
cleanup() {
  [ -n "$agent_pid" ] && kill "$agent_pid" 2>/dev/null && wait "$agent_pid" 2>/dev/null
  [ -n "$daemon_pid" ] && kill "$daemon_pid" 2>/dev/null && wait "$daemon_pid" 2>/dev/null
  stop_tracked
}
trap cleanup EXIT

printf 'keyring-password' | gnome-keyring-daemon --foreground --unlock --components=secrets \
  >"$HOME/daemon.log" 2>&1 &
daemon_pid=$!
ready=no
for i in $(seq 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
       org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null \
       | grep -q 'boolean true'; then
    ready=yes
    break
  fi
  kill -0 "$daemon_pid" 2>/dev/null || break
  sleep 0.1
done
if [ "$ready" != yes ]; then
  echo "FAIL: the keyring daemon did not come up: $(cat "$HOME/daemon.log")" >&2
  exit 1
fi

mkdir -p "$XDG_CONFIG_HOME/kvilon-agent"
printf 'login = иван\n' >"$XDG_CONFIG_HOME/kvilon-agent/kvilon-agent.conf"
# MD5 of "пароль" in Windows-1251, the bytes the service's pages send.
digest=$(printf 'пароль' | iconv -f UTF-8 -t WINDOWS-1251 | md5sum | cut -d' ' -f1)

no_digest_note='^kvilon-agent: пароль для логина иван не задан: kvilon-agent --set-password'

# option NAME EXPECTED_CODE STDOUT_PATTERN STDERR_PATTERN STDIN ARGS...: runs an option and
# checks its exit code, that a line of stdout matches, and that stderr is empty or, when a
# pattern is given, one line that matches it (grep -E).
option() {
  local name=$1 code=$2 pattern=$3 err_pattern=$4 input=$5
  shift 5
  printf '%s' "$input" | "$agent" "$@" >"$HOME/out" 2>"$HOME/err"
  local got=$?
  [ "$got" = "$code" ] || fail "$name: exit code $got, expected $code; stderr: $(cat "$HOME/err")"
  grep -Eq -- "$pattern" "$HOME/out" || fail "$name: stdout: $(cat "$HOME/out")"
  if [ -z "$err_pattern" ]; then
    [ -s "$HOME/err" ] && fail "$name: stderr: $(cat "$HOME/err")"
  elif [ "$(wc -l <"$HOME/err")" != 1 ] || ! grep -Eq -- "$err_pattern" "$HOME/err"; then
    fail "$name: stderr: $(cat "$HOME/err")"
  fi
  if grep -q -i -- "$digest" "$HOME/out" "$HOME/err"; then fail "$name: the digest was printed"; fi
}

option "nothing stored yet" 0 '^password_md5 = не задан  \(по умолчанию\)$' "$no_digest_note" \
  '' --show-settings
option "forget with nothing stored" 0 'нет пароля для логина иван' '' '' --forget-password
option "set from standard input" 0 'сохранён в связке ключей .*служба kvilon-agent.*иван' '' \
  $'пароль\n' --set-password
option "show reads it" 0 \
  '^password_md5 = задан  \(связка ключей, служба kvilon-agent, логин иван\)$' '' '' \
  --show-settings

# What was stored: the digest itself, under the service name and the login.
stored=$(secret-tool lookup server kvilon-agent user иван 2>&1)
[ "$stored" = "$digest" ] || fail "the keyring holds '$stored', not the password's digest"

# Start-up reads it: no line about a missing digest, and the program goes on.
QT_QPA_PLATFORM=offscreen "$agent" </dev/null >"$HOME/out" 2>"$HOME/err" &
agent_pid=$!
for i in $(seq 30); do
  kill -0 "$agent_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$agent_pid" 2>/dev/null || fail "start-up ended: $(cat "$HOME/err")"
kill "$agent_pid"
wait "$agent_pid" 2>/dev/null
agent_pid=
if grep '^kvilon-agent: ' "$HOME/err"; then fail "start-up printed a line of its own"; fi

option "a second password replaces the first" 0 'сохранён' '' $'Пароль\r\n' --set-password
stored=$(secret-tool lookup server kvilon-agent user иван 2>&1)
[ "$stored" = "$(printf 'Пароль' | iconv -f UTF-8 -t WINDOWS-1251 | md5sum | cut -d' ' -f1)" ] \
  || fail "the second password's digest was not stored: '$stored'"
option "forget" 0 'удалён из связки ключей' '' '' --forget-password
option "show after forget" 0 '^password_md5 = не задан  \(по умолчанию\)$' "$no_digest_note" \
  '' --show-settings

# The set-up tool's window: the login goes into the file (its comment kept), the digest into the
# keyring and never into the file; the agent then reads both.
conf=$XDG_CONFIG_HOME/kvilon-agent/kvilon-agent.conf
printf '; written by hand\nservice_url = http://127.0.0.1:8080\n' >"$conf"
if [ -n "$drive_setup" ]; then
  QT_QPA_PLATFORM=offscreen "$drive_setup" мария 'пароль тоже' >"$HOME/out" 2>"$HOME/err" \
    || fail "set-up tool: $(cat "$HOME/out" "$HOME/err")"
  grep -q 'связке ключей рабочего стола (служба kvilon-agent, ключ мария)' "$HOME/out" \
    || fail "set-up tool's report: $(cat "$HOME/out")"
  [ "$(cat "$conf")" = $'; written by hand\nservice_url = http://127.0.0.1:8080\nlogin = мария' ] \
    || fail "set-up tool's file: $(cat "$conf")"
  setup_digest=$(printf 'пароль тоже' | iconv -f UTF-8 -t WINDOWS-1251 | md5sum | cut -d' ' -f1)
  stored=$(secret-tool lookup server kvilon-agent user мария 2>&1)
  [ "$stored" = "$setup_digest" ] || fail "the set-up tool stored '$stored'"
  if grep -q -i "$setup_digest" "$conf" "$HOME/out"; then fail "the digest reached the file or the report"; fi
  option "show reads what the set-up tool stored" 0 \
    '^password_md5 = задан  \(связка ключей, служба kvilon-agent, логин мария\)$' '' '' \
    --show-settings
  option "and its login" 0 '^login = мария  \(файл настроек, ключ login\)$' '' '' --show-settings

  # A Secret Service that never answers: "Сохранить", pressed while the window still asks it,
  # waits out the question (5 s) and then writes the file.
  start_silent_bus "$HOME/silent-bus" 5
  DBUS_SESSION_BUS_ADDRESS=unix:path=$HOME/silent-bus QT_QPA_PLATFORM=offscreen \
    timeout 60 "$drive_setup" пётр '' >"$HOME/out" 2>"$HOME/err" \
    || fail "set-up tool beside a silent keyring: $(cat "$HOME/out" "$HOME/err")"
  stop_pid "$silent_bus_pid"
  grep -q "^Записано в файл настроек $conf: login.$" "$HOME/out" \
    || fail "set-up tool's report beside a silent keyring: $(cat "$HOME/out")"
  grep -q '^login = пётр$' "$conf" || fail "set-up tool's file beside a silent keyring: $(cat "$conf")"
fi

end_if_failed
echo "keyring ok"
