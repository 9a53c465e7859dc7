#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks its control fields and file list.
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
for needed in 'libqt6widgets6' 'libqt6gui6' 'libpsl5' 'fonts-wine | fonts-liberation' 'xdg-utils' \
              'libqt6keychain1' 'libsecret-1-0'; do
  grep -q -F -- "$needed" <<<"$depends" || fail "Depends lacks '$needed': $depends"
done
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/kvilon-agent ./usr/share/applications/kvilon-agent.desktop \
            ./usr/share/icons/hicolor/32x32/apps/kvilon-agent.png \
            ./usr/share/icons/hicolor/128x128/apps/kvilon-agent.png \
            ./usr/share/doc/kvilon-agent/kvilon-agent.conf; do
  grep -q -x -F -- "$path" <<<"$files" || fail "missing $path"
done
# Nothing from the build or the tests goes into the package.
if grep -E 'tst_|kvilon-http|\.a$|include/' <<<"$files"; then fail "unexpected files"; fi
echo "package ok: $(basename "$deb"), $(stat -c %s "$deb") bytes; Depends: $depends"
