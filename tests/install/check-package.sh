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
fail() { echo "FAIL: $*" >&2; exit 1; }

[ "$(dpkg-deb -f "$deb" Package)" = kvilon-agent ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = 1.0 ] || fail "version: $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in 'libqt6widgets6' 'libqt6gui6' 'libpsl5' 'fonts-wine | fonts-liberation' \
              'qt6-translations-l10n' 'xdg-utils' 'libqt6keychain1' 'libsecret-1-0'; do
  grep -q -F -- "$needed" <<<"$depends" || fail "Depends lacks '$needed': $depends"
done
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
icons=./usr/share/icons/hicolor
for path in ./usr/bin/kvilon-agent ./usr/share/applications/kvilon-agent.desktop \
            ./usr/share/metainfo/ru.kvilon.agent.metainfo.xml \
            ./usr/share/doc/kvilon-agent/copyright ./usr/share/doc/kvilon-agent/changelog.gz \
            ./usr/share/man/man1/kvilon-agent.1.gz $icons/scalable/apps/kvilon-agent.svg \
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
for gz in usr/share/doc/kvilon-agent/changelog.gz usr/share/man/man1/kvilon-agent.1.gz; do
  info=$(file -b "$root/$gz")
  grep -q 'max compression' <<<"$info" || fail "$gz not gzip -9: $info"
  if grep -q -E 'was "|last modified' <<<"$info"; then fail "$gz keeps a name or time: $info"; fi
done
page=$(zcat "$root/usr/share/man/man1/kvilon-agent.1.gz")
for section in OPTIONS SETTINGS FILES 'EXIT STATUS'; do
  grep -q -x -F ".SH $section" <<<"$page" || fail "the manual page lacks $section"
done

desktop-file-validate "$root/usr/share/applications/kvilon-agent.desktop" ||
  fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/ru.kvilon.agent.metainfo.xml" ||
  fail "appstreamcli validate"
# No error and no warning from lintian; its notes (I:) are shown but pass.
lintian --fail-on error,warning --info "$deb" 2>&1 | grep -v 'running with root privileges' ||
  true
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || fail "lintian reports errors or warnings"
echo "package ok: $(basename "$deb"), $(stat -c %s "$deb") bytes; Depends: $depends"
