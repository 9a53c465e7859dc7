#!/usr/bin/env bash
# The real executables' options (exit code, standard output, standard error) with no display and
# no keyring answering, and the agent's start-up lines: every start-up failure and a missing login
# are printed on stderr; the digest is gone from its environment block once it has started. The
# usage and its errors, in Russian, are checked for both programs with no display, on Qt's
# offscreen platform and on a real X server (Xvfb, when installed).
#   options.sh PATH_TO_KVILON_AGENT PATH_TO_KVILON_AGENT_SETUP
set -uo pipefail
# shellcheck source=tests/support/shell-fixtures.sh
. "$(dirname "$0")/../support/shell-fixtures.sh"
agent=$1
setup=$2
work=$(mktemp -d)
agent_pid=
cleanup() {
  [ -n "$agent_pid" ] && kill "$agent_pid" 2>/dev/null && wait "$agent_pid" 2>/dev/null
  stop_tracked
  rm -rf "$work"
}
trap cleanup EXIT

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
# program on standard input (else it is empty); PROGRAM=PATH runs that program instead of the
# agent. A program that does not end within 60 s (one that opened a window) is stopped: 124.
run() {
  local name=$1 code=$2 out_pattern=$3 err_pattern=$4
  shift 4
  local vars=() input= program=$agent
  while [ "$1" != -- ]; do
    case $1 in
      STDIN=*) input=${1#STDIN=} ;;
      PROGRAM=*) program=${1#PROGRAM=} ;;
      *) vars+=("$1") ;;
    esac
    shift
  done
  shift
  printf '%s' "$input" | env "${vars[@]}" timeout 60 "$program" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  local out err
  # The "x" keeps the trailing line breaks that command substitution would drop.
  out=$(cat "$work/out"; printf x); out=${out%x}
  err=$(cat "$work/err"; printf x); err=${err%x}
  [ "$got" = "$code" ] || fail "$name: exit code $got, expected $code; stderr: $err"
  matches "$out" "$out_pattern" || fail "$name: stdout: $out"
  matches "$err" "$err_pattern" || fail "$name: stderr: $err"
  if grep -q -E '(Usage|Options|Arguments):|Unknown option|Missing value|Unexpected value' \
    "$work/out" "$work/err"; then
    fail "$name: the parser's English texts"
  fi
  if grep -q -i -- "$digest" "$work/out" "$work/err"; then fail "$name: the digest was printed"; fi
}

# The usage and its errors, the program's own Russian texts and the parser's, for both programs;
# neither needs a display for them, and the set-up tool answers them without opening its window.
# usage_rows WHERE VAR=VALUE...: the rows, run with the variables (the display) given.
usage_rows() {
  local where=$1
  shift
  local program name version
  for program in "$agent" "$setup"; do
    name=${program##*/}
    if [ "$program" = "$agent" ]; then
      version='Kvilon агент 1\.0\n'
    else
      version='Kvilon агент — учётная запись 1\.0\n'
    fi
    local usage="Использование: [^\n]*$name \[параметры\]\nKvilon агент[^\n]*\n.*\n\nПараметры:\n  -h, --help +Показать эту справку\.\n  -v, --version +Показать версию\.\n.*"
    local row
    while IFS='|' read -r row code out err args; do
      [ -n "$row" ] || continue
      out=${out//@VERSION@/$version}
      out=${out//@USAGE@/$usage}
      err=${err//@USAGE@/$usage}
      # shellcheck disable=SC2086 # the row's arguments are words
      run "$name, $where: $row" "$code" "$out" "$err" PROGRAM="$program" "$@" -- $args
    done <<ROWS
help|0|@USAGE@||--help
help, short|0|@USAGE@||-h
version|0|@VERSION@||--version
version, short|0|@VERSION@||-v
unknown option|2||$name: неизвестный параметр «bogus»\n@USAGE@|--bogus
unknown short option|2||$name: неизвестный параметр «x»\n@USAGE@|-x
two unknown options|2||$name: неизвестные параметры: bogus, odd\n@USAGE@|--bogus --odd
unknown beside a known one|2||$name: неизвестный параметр «bogus»\n@USAGE@|--help --bogus
a value for an option that takes none|2||$name: параметр «--version» не принимает значения\n@USAGE@|--version=2
stray argument|2||$name: лишний параметр: extra\n@USAGE@|extra
two options|2||$name: нужен один параметр\n@USAGE@|--version --help
ROWS
  done
}

usage_rows "no display"
usage_rows "offscreen" QT_QPA_PLATFORM=offscreen
if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  track_pid "$xvfb_pid"
  if wait_for 10 test -s "$work/display"; then
    usage_rows "X server" DISPLAY=":$(head -n 1 "$work/display")"
  else
    fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  fi
  stop_pid "$xvfb_pid"
else
  echo "options: Xvfb is not installed; the usage rows ran without a real X server"
fi
run "help lists every option" 0 \
  'Использование: .*\n  --show-settings .*\n  --set-password .*\n  --forget-password .*' '' \
  -- --help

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
# The keyring's failure in the program's words; the library's own, if any, only in parentheses.
run "show settings: no keyring answers" 0 \
  '.*\nlogin = file-login  \(файл настроек, ключ login\)\npassword_md5 = не задан  \(по умолчанию\)\n.*' \
  'kvilon-agent: связка ключей рабочего стола недоступна( \([^\n]*\))?; пароль не задан\n' \
  -- --show-settings
run "show settings: bad value from the environment" 1 '' \
  'kvilon-agent: KVILON_SERVICE_URL: порт[^\n]*\n' KVILON_SERVICE_URL=http://127.0.0.1:99999 \
  -- --show-settings
run "show settings: bad digest" 1 '' 'kvilon-agent: KVILON_PASSWORD_MD5: [^\n]*\n' \
  KVILON_PASSWORD_MD5=${digest}0 -- --show-settings
run "set password: no keyring answers" 1 '' \
  'kvilon-agent: связка ключей рабочего стола недоступна( \([^\n]*\))?\n' \
  STDIN=$'secret\n' -- --set-password
run "forget password: no keyring answers" 1 '' \
  'kvilon-agent: связка ключей рабочего стола недоступна( \([^\n]*\))?\n' -- --forget-password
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

run "start-up without a display" 1 '' \
  'kvilon-agent: нет дисплея для окон \(не заданы DISPLAY и WAYLAND_DISPLAY\); без дисплея программу запускает xvfb-run -a kvilon-agent\n' --
# The set-up tool says so too, in one line and with exit code 1, instead of the toolkit's abort;
# the toolkit's own arguments without a display are no display either.
no_display_setup='kvilon-agent-setup: нет дисплея для окна \(не заданы DISPLAY и WAYLAND_DISPLAY\); без дисплея программу запускает xvfb-run -a kvilon-agent-setup\n'
run "set-up tool without a display" 1 '' "$no_display_setup" PROGRAM="$setup" --
run "set-up tool without a display, a toolkit argument" 1 '' "$no_display_setup" \
  PROGRAM="$setup" -- -style Windows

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
start_silent_bus "$work/silent-bus" 5
run "show settings: the keyring never answers" 0 '.*password_md5 = не задан  \(по умолчанию\)\n.*' \
  'kvilon-agent: связка ключей рабочего стола не ответила за 5 с; пароль не задан\n' \
  KVILON_LOGIN=me DBUS_SESSION_BUS_ADDRESS=unix:path=$work/silent-bus -- --show-settings
start_agent KVILON_LOGIN=me DBUS_SESSION_BUS_ADDRESS=unix:path=$work/silent-bus
# Start-up finds the bus silent before it makes its windows and goes on without it: the keyring
# then fails at once, beside the window.
expect_startup_line "start-up while the bus never answers" \
  'kvilon-agent: сессионная шина D-Bus не ответила за 1 с: программа работает без неё [^\n]*(\nkvilon-agent: связка ключей рабочего стола [^\n]*; пароль не задан)?'
stop_pid "$silent_bus_pid"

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

end_if_failed
echo "options ok"
