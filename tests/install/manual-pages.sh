#!/usr/bin/env bash
# The manual pages as a user reads them: installed from the build folder, each renders with man
# without a warning and has its whatis line; the English and the Russian page of each program name
# every option its --help names; man finds the Russian pages in a Russian locale and the English
# ones otherwise.
#   manual-pages.sh BUILD_DIR PATH_TO_KVILON_AGENT PATH_TO_KVILON_AGENT_SETUP
set -uo pipefail
build=$1
agent=$2
setup=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/support/shell-fixtures.sh
. "$(dirname "$0")/../support/shell-fixtures.sh"
for tool in man lexgrog; do
  command -v "$tool" >/dev/null || { echo "manual pages: $tool is not installed"; exit 77; }
done

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; exit 1; }
man_dir=$work/root/usr/share/man

# render PAGE: the page's text as man shows it 80 columns wide; the warnings of groff's checks
# (those lintian runs) go to $work/warnings.
render() {
  LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 -Z "$1" 2>"$work/warnings" >/dev/null
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$1" 2>>"$work/warnings" | cat
}

# page LANGUAGE_DIR PROGRAM WHATIS SECTION...: the page of PROGRAM under LANGUAGE_DIR (man1 or
# ru/man1) renders without a warning, its whatis line is WHATIS, it has each SECTION heading and
# names every option of PROGRAM's --help.
page() {
  local dir=$1 program=$2 whatis=$3
  shift 3
  local name=${program##*/}
  local file=$man_dir/$dir/$name.1.gz
  [ -f "$file" ] || { fail "$dir/$name: not installed"; return; }
  local text
  text=$(render "$file")
  [ -s "$work/warnings" ] && fail "$dir/$name: man warns: $(cat "$work/warnings")"
  local entry
  entry=$(lexgrog "$file" 2>&1)
  [ "$entry" = "$file: \"$name - $whatis\"" ] || fail "$dir/$name: whatis: $entry"
  local section
  for section in "$@"; do
    grep -q -x -F -- "$section" <<<"$text" || fail "$dir/$name: no section $section"
  done
  local option
  for option in $(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help |
    grep -o -E '^  (-[a-z], )?--[a-z-]+' | tr -d ' ' | tr ',' ' '); do
    grep -q -F -w -- "$option" <<<"$text" || fail "$dir/$name: does not name $option"
  done
}

english=(NAME SYNOPSIS DESCRIPTION OPTIONS FILES 'EXIT STATUS' 'SEE ALSO')
russian=(ИМЯ ОБЗОР ОПИСАНИЕ ПАРАМЕТРЫ ФАЙЛЫ 'КОД ВЫХОДА' 'СМОТРИТЕ ТАКЖЕ')
page man1 "$agent" 'desktop agent of the Kvilon paid-mail service' "${english[@]}" SETTINGS
page ru/man1 "$agent" 'настольный агент почтового сервиса Kvilon' "${russian[@]}" НАСТРОЙКИ
page man1 "$setup" "set up the Kvilon agent's account in a window" "${english[@]}"
page ru/man1 "$setup" 'настройка учётной записи агента Kvilon в окне' "${russian[@]}"

# Where --show-settings finds the password digest, in both languages.
grep -q -F 'desktop keyring (the password' <<<"$(render "$man_dir/man1/kvilon-agent.1.gz")" ||
  fail "man1/kvilon-agent: --show-settings does not name the keyring"
grep -q -F 'связка ключей рабочего стола' <<<"$(render "$man_dir/ru/man1/kvilon-agent.1.gz")" ||
  fail "ru/man1/kvilon-agent: --show-settings does not name the keyring"

# Which page man opens: found_by NAME EXPECTED_DIR VAR=VALUE... [-- MAN_ARGS...]
found_by() {
  local name=$1 expected=$2
  shift 2
  local vars=() args=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do vars+=("$1"); shift; done
  [ $# -gt 0 ] && { shift; args=("$@"); }
  local found
  found=$(env -i PATH="$PATH" MANPATH="$man_dir" "${vars[@]}" man "${args[@]}" -w "$name" 2>&1)
  [ "$found" = "$man_dir/$expected/$name.1.gz" ] ||
    fail "man -w $name with ${vars[*]} ${args[*]}: $found"
}
for name in kvilon-agent kvilon-agent-setup; do
  found_by "$name" man1 LANG=C.UTF-8
  found_by "$name" ru/man1 LANG=C.UTF-8 -- -L ru
  found_by "$name" man1 LANG=C.UTF-8 -- -L en
done
# A Russian locale of its own, so that the test needs no locale generated on the machine.
mkdir "$work/locales"
if command -v localedef >/dev/null &&
  localedef -i ru_RU -f UTF-8 "$work/locales/ru_RU.UTF-8" >"$work/localedef.log" 2>&1; then
  for name in kvilon-agent kvilon-agent-setup; do
    found_by "$name" ru/man1 LOCPATH="$work/locales" LANG=ru_RU.UTF-8
    found_by "$name" ru/man1 LOCPATH="$work/locales" LC_ALL=ru_RU.UTF-8
  done
else
  echo "manual pages: no Russian locale could be made ($(cat "$work/localedef.log" 2>/dev/null)); man -L ru was checked instead"
fi

end_if_failed
echo "manual pages ok"
