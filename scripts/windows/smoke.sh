#!/usr/bin/env bash
# Starts sarumo.exe under Wine on a virtual X display and checks that it comes
# up and stays up.
#   smoke.sh SARUMO_EXE [SCREENSHOT.png]
# With SCREENSHOT, the screen is saved there once the window is up.
set -euo pipefail
exe="$(realpath "$1")"
shot="${2:-}"
export WINEDEBUG=-all
seconds="${SMOKE_SECONDS:-20}"

work="$(mktemp -d)"
cp "$exe" "$work/sarumo.exe"

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
sleep 1

(cd "$work" && DISPLAY="$display" exec wine sarumo.exe) >"$work/out.log" 2>&1 &
app=$!
for _ in $(seq "$seconds"); do
  sleep 1
  if ! kill -0 "$app" 2>/dev/null; then
    echo "smoke: FAIL: sarumo.exe ended early"
    cat "$work/out.log"
    exit 1
  fi
done
if [ -n "$shot" ]; then
  if command -v import >/dev/null; then
    DISPLAY="$display" import -window root "$shot"
    echo "smoke: screenshot in $shot"
  else
    echo "smoke: no screenshot (ImageMagick's import is not installed)"
  fi
fi
echo "smoke: PASS: sarumo.exe started and stayed up for $seconds s"
