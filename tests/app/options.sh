#!/usr/bin/env bash
# The real executable's options (exit code, standard output, standard error) with no display and
# no keyring answering, and its start-up lines: every start-up failure and a missing login are
# printed on stderr; the digest is gone from its environment block once it has started.
#   options.sh PATH_TO_KVILON_AGENT
set -uo pipefail
support=$(cd "$(dirname "$0")/../support" && pwd)
agent=$1
work=$(mktemp -d)
agent_pid=
bus_pid=
cleanup() {
  [ -n "$agent_pid" ] && kill "$agent_pid" 2>/dev/null && wait "$agent_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null && wait "$bus_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# No display, no keyring: a session bus address that leads nowhere.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM KVILON_SERVICE_URL KVILON_LOGIN KVILON_PASSWORD_MD5 \
  KVILON_DIGEST_URL
export XDG_CONFIG_HOME=$work/config
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus
conf=$XDG_CONFIG_HOME/kvilon-agent/kvilon-agent.conf
digest=0cc175b9c0f1b6a831c399e269772661

# matches TEXT PATTERN: the extended regular expression, in which "\n" stands for a line break,
# matches the whole text.
matches() {
  local pattern=${2//\\n/$'\n'}
  [[ $1 =~ ^$pattern$ ]]
}

# run NAME EXPECTED_CODE STDOUT_PATTERN STDERR_PATTERN [VAR=VALUE...] -- ARGS...
# Patterns match the whole output ('' = empty). STDIN=TEXT among the variables is given to the
# program on standard input (else it is empty).
run() {
  local name=$1 code=$2 out_pattern=$3 err_pattern=$4
  shift 4
  local vars=() input=
  while [ "$1" != -- ]; do
    case $1 in STDIN=*) input=${1#STDIN=} ;; *) vars+=("$1") ;; esac
    shift
  done
  shift
  printf '%s' "$input" | env "${vars[@]}" "$agent" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  local out err
  # The "x" keeps the trailing line breaks that command substitution would drop.
  out=$(cat "$work/out"; printf x); out=${out%x}
  err=$(cat "$work/err"; printf x); err=${err%x}
  [ "$got" = "$code" ] || fail "$name: exit code $got, expected $code; stderr: $err"
  matches "$out" "$out_pattern" || fail "$name: stdout: $out"
  matches "$err" "$err_pattern" || fail "$name: stderr: $err"
  if grep -q -i -- "$digest" "$work/out" "$work/err"; then fail "$name: the digest was printed"; fi
}

run "version" 0 'Kvilon агент 1\.0\n' '' -- --version
run "version, short" 0 'Kvilon агент 1\.0\n' '' -- -v
run "help" 0 'Usage: .*--help.*--version.*--show-settings.*--set-password.*--forget-password.*' '' \
  -- --help
run "unknown option" 2 '' 'kvilon-agent: [^\n]*bogus[^\n]*\nUsage: .*--set-password.*' -- --bogus
run "stray argument" 2 '' 'kvilon-agent: [^\n]*extra\nUsage: .*--help.*' -- extra
run "two options" 2 '' 'kvilon-agent: [^\n]*\nUsage: .*--help.*' -- --version --help

run "show settings: defaults, no file" 0 \
  "Файл настроек: $conf \(файла нет\)\nservice_url = http://www\.kvilon\.ru  \(по умолчанию\)\nlogin =   \(по умолчанию\)\npassword_md5 = не задан  \(по умолчанию\)\ndigest_url =   \(по умолчанию\)\n" \
  'kvilon-agent: логин не задан[^\n]*KVILON_LOGIN; учётную запись настраивает kvilon-agent-setup\n' \
  -- --show-settings

mkdir -p "$(dirname "$conf")"
printf 'service_url = http://127.0.0.1:8080\nlogin = file-login\n' >"$conf"
run "show settings: file, environment, and a digest that stays hidden" 0 \
  "Файл настроек: $conf\nservice_url = http://127\.0\.0\.1:8080  \(файл настроек, ключ service_url\)\nlogin = env-login  \(переменная KVILON_LOGIN\)\npassword_md5 = задан  \(переменная KVILON_PASSWORD_MD5\)\ndigest_url = http://d\.example/  \(переменная KVILON_DIGEST_URL\)\n" \
  '' KVILON_LOGIN=env-login KVILON_PASSWORD_MD5=$digest KVILON_DIGEST_URL=http://d.example/ \
  -- --show-settings
run "show settings: no keyring answers" 0 \
  '.*\nlogin = file-login  \(файл настроек, ключ login\)\npassword_md5 = не задан  \(по умолчанию\)\n.*' \
  'kvilon-agent: связка ключей[^\n]*; пароль не задан\n' -- --show-settings
run "show settings: bad value from the environment" 1 '' \
  'kvilon-agent: KVILON_SERVICE_URL: порт[^\n]*\n' KVILON_SERVICE_URL=http://127.0.0.1:99999 \
  -- --show-settings
run "show settings: bad digest" 1 '' 'kvilon-agent: KVILON_PASSWORD_MD5: [^\n]*\n' \
  KVILON_PASSWORD_MD5=${digest}0 -- --show-settings
run "set password: no keyring answers" 1 '' 'kvilon-agent: связка ключей[^\n]*\n' \
  STDIN=$'secret\n' -- --set-password
run "forget password: no keyring answers" 1 '' 'kvilon-agent: связка ключей[^\n]*\n' \
  -- --forget-password
printf 'service_url = http://127.0.0.1:0\n' >"$conf"
run "show settings: bad value from the file" 1 '' \
  "kvilon-agent: $conf, ключ service_url: порт[^\n]*\n" -- --show-settings
rm "$conf"
run "set password: no login" 1 '' 'kvilon-agent: логин не задан[^\n]*\n' STDIN=$'secret\n' \
  -- --set-password
run "forget password: no login" 1 '' 'kvilon-agent: логин не задан[^\n]*\n' -- --forget-password
run "set password: nothing on standard input" 1 '' 'kvilon-agent: пароль не введён\n' \
  KVILON_LOGIN=me -- --set-password
run "set password: an empty line" 1 '' 'kvilon-agent: пароль пуст\n' KVILON_LOGIN=me \
  STDIN=$'\n' -- --set-password

run "start-up without a display" 1 '' 'kvilon-agent: no display[^\n]*\n' --

# Start-up on Qt's offscreen platform, which adds notes of its own on stderr; the program's own
# lines start with its name. The windows stay, so each run is ended by its pid once its line has
# been seen. expect_startup_line NAME LINE_PATTERN [TRIES]: polls (TRIES times 0.1 s, 100 unless
# given) until the program prints a line of its own, then checks that its lines are this one and
# that it still runs.
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
start_agent() {
  env QT_QPA_PLATFORM=offscreen "$@" "$agent" </dev/null >"$work/out" 2>"$work/err" &
  agent_pid=$!
}
stop_agent() {
  kill "$agent_pid" 2>/dev/null
  wait "$agent_pid" 2>/dev/null
  agent_pid=
}
expect_startup_line() {
  local i own
  for i in $(seq "${3:-100}"); do
    own=$(grep '^kvilon-agent: ' "$work/err")
    [ -n "$own" ] && break
    kill -0 "$agent_pid" 2>/dev/null || break
    sleep 0.1
  done
  sleep 0.2 # a second line would come at once
  own=$(grep '^kvilon-agent: ' "$work/err")
  matches "$own" "$2" || fail "$1: stderr: $(cat "$work/err")"
  kill -0 "$agent_pid" 2>/dev/null || fail "$1: the program ended"
  stop_agent
}

# A bad value: one line on stderr, before the box (which waits for its OK here).
start_agent KVILON_DIGEST_URL=http://d.example:70000/
expect_startup_line "start-up with a bad value" 'kvilon-agent: KVILON_DIGEST_URL: порт[^\n]*'

start_agent
expect_startup_line "start-up without a login" \
  "kvilon-agent: логин не задан: впишите login=ЛОГИН в $conf или задайте переменную KVILON_LOGIN; учётную запись настраивает kvilon-agent-setup"

start_agent KVILON_LOGIN=me
expect_startup_line "start-up without a keyring answering" \
  'kvilon-agent: связка ключей рабочего стола[^\n]*; пароль не задан'

# A session bus that takes the connection and never answers: --show-settings waits for the
# keyring five seconds at most, says so in one line and goes on.
python3 "$support/silent-bus.py" "$work/silent-bus" &
bus_pid=$!
for i in $(seq 50); do [ -S "$work/silent-bus" ] && break; sleep 0.1; done
run "show settings: the keyring never answers" 0 '.*password_md5 = не задан  \(по умолчанию\)\n.*' \
  'kvilon-agent: связка ключей рабочего стола не ответила за 5 с; пароль не задан\n' \
  KVILON_LOGIN=me DBUS_SESSION_BUS_ADDRESS=unix:path=$work/silent-bus -- --show-settings
start_agent KVILON_LOGIN=me DBUS_SESSION_BUS_ADDRESS=unix:path=$work/silent-bus
# Start-up finds the bus silent before it makes its windows and goes on without it: the keyring
# then fails at once, beside the window.
expect_startup_line "start-up while the bus never answers" \
  'kvilon-agent: сессионная шина D-Bus не ответила за 1 с: программа работает без неё [^\n]*(\nkvilon-agent: связка ключей рабочего стола [^\n]*; пароль не задан)?'
kill "$bus_pid"
wait "$bus_pid" 2>/dev/null
bus_pid=

# The digest in the environment: once start-up has taken it, the process's environment block
# (what /proc shows and a core file would hold) no longer has it; nothing is printed.
start_agent KVILON_LOGIN=me KVILON_PASSWORD_MD5=$digest
gone=no
for i in $(seq 100); do
  kill -0 "$agent_pid" 2>/dev/null || break
  if ! tr '\0' '\n' <"/proc/$agent_pid/environ" 2>/dev/null | grep -q -i -- "$digest"; then
    gone=yes
    break
  fi
  sleep 0.1
done
[ "$gone" = yes ] || fail "the digest stayed in the environment block"
tr '\0' '\n' <"/proc/$agent_pid/environ" 2>/dev/null | grep -q '^KVILON_LOGIN=me$' \
  || fail "the environment block could not be read"
expect_startup_line "start-up with a login and a digest" '' 10

[ "$failures" = 0 ] || exit 1
echo "options ok"
