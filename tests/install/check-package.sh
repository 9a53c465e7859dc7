#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks it as a distribution would: control
# fields, file list, icons, documentation, and lintian, appstreamcli and desktop-file-validate on
# the package's own files.
#   check-package.sh BUILD_DIR
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/kvilon-agent_*.deb)
# shellcheck source=tests/support/shell-fixtures.sh
. "$(dirname "$0")/../support/shell-fixtures.sh"
fail_stops=1

[ "$(dpkg-deb -f "$deb" Package)" = kvilon-agent ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = 1.0 ] || fail "version: $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in 'libqt6widgets6' 'libqt6gui6' 'libpsl5' 'fonts-wine | fonts-liberation' \
              'qt6-translations-l10n' 'xdg-utils' 'libqt6keychain1' 'libsecret-1-0' \
              'qt6-wayland'; do
  grep -q -F -- "$needed" <<<"$depends" || fail "Depends lacks '$needed': $depends"
done
# Every entry of the list kept by hand reaches the package as it is written there.
run_depends="$(cd "$(dirname "$0")/../.." && pwd)/packaging/run-depends"
while IFS= read -r entry || [ -n "$entry" ]; do
  entry=$(sed -e 's/#.*//' -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' <<<"$entry")
  [ -z "$entry" ] || grep -q -F -- "$entry" <<<"$depends" ||
    fail "Depends lacks '$entry' of packaging/run-depends: $depends"
done <"$run_depends"
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
icons=./usr/share/icons/hicolor
for path in ./usr/bin/kvilon-agent ./usr/share/applications/kvilon-agent.desktop \
            ./usr/bin/kvilon-agent-setup ./usr/share/applications/kvilon-agent-setup.desktop \
            ./usr/share/man/man1/kvilon-agent-setup.1.gz \
            ./usr/share/metainfo/ru.kvilon.agent.metainfo.xml \
            ./usr/share/doc/kvilon-agent/copyright ./usr/share/doc/kvilon-agent/changelog.gz \
            ./usr/share/man/man1/kvilon-agent.1.gz $icons/scalable/apps/kvilon-agent.svg \
            ./usr/share/man/ru/man1/kvilon-agent.1.gz \
            ./usr/share/man/ru/man1/kvilon-agent-setup.1.gz \
            ./usr/share/doc/kvilon-agent/kvilon-agent.conf; do
  grep -q -x -F -- "$path" <<<"$files" || fail "missing $path"
done
# Nothing from the build or the tests goes into the package.
if grep -E 'tst_|kvilon-http|\.a$|include/' <<<"$files"; then fail "unexpected files"; fi

root="$out/root"
dpkg-deb -x "$deb" "$root"
# Every icon is as large as the folder it stands in says, and drawn in full colour.
for size in 16 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/kvilon-agent.png"
  [ -f "$icon" ] || fail "no ${size} px icon"
  info=$(file -b "$icon")
  grep -q -F "PNG image data, $size x $size, 8-bit/color RGBA" <<<"$info" ||
    fail "icon $size: $info"
done
# The changelog and the manual page: gzip without a stored name or time, so builds repeat.
for gz in usr/share/doc/kvilon-agent/changelog.gz usr/share/man/man1/kvilon-agent.1.gz \
          usr/share/man/man1/kvilon-agent-setup.1.gz usr/share/man/ru/man1/kvilon-agent.1.gz \
          usr/share/man/ru/man1/kvilon-agent-setup.1.gz; do
  info=$(file -b "$root/$gz")
  grep -q 'max compression' <<<"$info" || fail "$gz not gzip -9: $info"
  if grep -q -E 'was "|last modified' <<<"$info"; then fail "$gz keeps a name or time: $info"; fi
done
page=$(zcat "$root/usr/share/man/man1/kvilon-agent.1.gz")
for section in OPTIONS SETTINGS FILES 'EXIT STATUS'; do
  grep -q -x -F ".SH $section" <<<"$page" || fail "the manual page lacks $section"
done

grep -q -F '.BR kvilon\-agent\-setup (1)' <<<"$page" ||
  fail "the manual page does not name the set-up tool"
zcat "$root/usr/share/man/man1/kvilon-agent-setup.1.gz" | grep -q -x -F '.SH DESCRIPTION' ||
  fail "the set-up tool's manual page"
# The Russian pages, which man shows in a Russian locale.
page=$(zcat "$root/usr/share/man/ru/man1/kvilon-agent.1.gz")
for section in ПАРАМЕТРЫ НАСТРОЙКИ ФАЙЛЫ '"КОД ВЫХОДА"'; do
  grep -q -x -F ".SH $section" <<<"$page" || fail "the Russian manual page lacks $section"
done
zcat "$root/usr/share/man/ru/man1/kvilon-agent-setup.1.gz" | grep -q -x -F '.SH ОПИСАНИЕ' ||
  fail "the set-up tool's Russian manual page"

# Both desktop entries pass the validator; the agent's has the action that opens the set-up tool,
# and the set-up tool's its own name and the icon.
applications=$root/usr/share/applications
desktop-file-validate "$applications/kvilon-agent.desktop" "$applications/kvilon-agent-setup.desktop" ||
  fail "desktop-file-validate"
entry_value() { # entry_value FILE GROUP KEY
  awk -v group="[$2]" -v key="$3" '/^\[/ { in_group = ($0 == group) }
    in_group && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }' "$1"
}
agent_entry=$applications/kvilon-agent.desktop
setup_entry=$applications/kvilon-agent-setup.desktop
[ "$(entry_value "$agent_entry" 'Desktop Entry' Actions)" = 'setup;' ] || fail "no action in the agent's entry"
[ "$(entry_value "$agent_entry" 'Desktop Action setup' Name)" = 'Учётная запись…' ] ||
  fail "the action's name"
[ "$(entry_value "$agent_entry" 'Desktop Action setup' Exec)" = kvilon-agent-setup ] ||
  fail "the action's command"
[ "$(entry_value "$setup_entry" 'Desktop Entry' Name)" = 'Kvilon агент — учётная запись' ] ||
  fail "the set-up tool's entry name"
[ "$(entry_value "$setup_entry" 'Desktop Entry' Exec)" = kvilon-agent-setup ] ||
  fail "the set-up tool's entry command"
[ "$(entry_value "$setup_entry" 'Desktop Entry' Icon)" = kvilon-agent ] ||
  fail "the set-up tool's entry icon"
appstreamcli validate --no-net "$root/usr/share/metainfo/ru.kvilon.agent.metainfo.xml" ||
  fail "appstreamcli validate"
# No error and no warning from lintian; its notes (I:) are shown but pass.
lintian --fail-on error,warning --info "$deb" 2>&1 | grep -v 'running with root privileges' ||
  true
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || fail "lintian reports errors or warnings"
echo "package ok: $(basename "$deb"), $(stat -c %s "$deb") bytes; Depends: $depends"
