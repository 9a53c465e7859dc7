#!/usr/bin/env bash
# Every text readable under real desktop themes, through Qt's own platform themes on a real X
# server: GTK's Adwaita-dark through the gtk3 platform theme, and qt6ct's "darker" colour scheme.
# Runs the readable-colours test under each, which first checks that the theme's palette is in
# effect. Xvfb is started here and stopped by its pid; a theme whose platform plugin is not
# installed is left out, and with none of them the test is skipped.
#   desktop-themes.sh READABLE_COLOURS_TEST
set -euo pipefail
test_program=$1
# shellcheck source=tests/support/shell-fixtures.sh
. "$(dirname "$0")/../support/shell-fixtures.sh"
start_work_folder
fail_stops=1

command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 77; }
plugins=$(qtpaths6 --plugin-dir 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
have() { [ -e "$plugins/platformthemes/lib$1.so" ]; }

start_xvfb "$work" 10

ran=0
failed=()
# run NAME KIND ENVIRONMENT...: the test under one theme, KIND being what its palette must be.
run() {
  local name=$1 kind=$2; shift 2
  echo "== $name"
  # In the sanitizer build the leak check at exit stops every thread the theme plugin started,
  # and its tracer has been seen to crash there now and then (the theme's threads are not ours,
  # and the other tests check the program's leaks): this test is about colours, so no leak check.
  if env -u QT_STYLE_OVERRIDE "$@" QT_QPA_PLATFORM=xcb KVILON_DESKTOP_THEME="$kind" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    HOME="$work/home" XDG_CONFIG_HOME="$work/config" "$test_program" >"$work/out" 2>&1; then
    ran=$((ran + 1))
  else
    cat "$work/out"
    failed+=("$name")
  fi
}
mkdir -p "$work/home" "$work/config/qt6ct"

# Qt 6.4's gtk3 theme tells only a dark theme from a light one: with GTK's HighContrast themes
# it gives its light default, so high contrast is measured on palettes applied in-process.
if have qgtk3; then
  run "GTK Adwaita-dark" dark QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark
else
  echo "left out: the gtk3 platform theme (qt6-gtk-platformtheme) is not installed"
fi
if have qt6ct; then
  for scheme in darker; do
    file=/usr/share/qt6ct/colors/$scheme.conf
    [ -e "$file" ] || continue
    printf '[Appearance]\ncolor_scheme_path=%s\ncustom_palette=true\n' "$file" \
      >"$work/config/qt6ct/qt6ct.conf"
    run "qt6ct $scheme" dark QT_QPA_PLATFORMTHEME=qt6ct
  done
else
  echo "left out: qt6ct is not installed"
fi

[ ${#failed[@]} -eq 0 ] || { echo "FAIL under: ${failed[*]}" >&2; exit 1; }
[ "$ran" -gt 0 ] || { echo "SKIP: no platform theme to run under"; exit 77; }
echo "readable under $ran themes"
