#!/usr/bin/env bash
# Builds Sarumo for Windows on Debian and tests it under Wine:
#   scripts/windows.sh             both programs, their tests, and the packages
#                                  dist/sarumo-<version>-win64.zip and
#                                  dist/sarumo-<version>-setup.exe
#   scripts/windows.sh --cli-only  the core and sarumo-cli.exe alone (no Qt), and
#                                  the packages with a stand-in for the window
#                                  (scripts/windows/test-package.sh)
#   scripts/windows.sh --window-only
#                                  the window, its own tests and smoke test and
#                                  the packages, without the core's tests (after
#                                  --cli-only)
#
# Installs what is missing (MinGW-w64, Wine, NSIS). The window needs a static
# Qt 6 for MinGW: QT_MINGW_PREFIX when it names one, otherwise one built once
# from Debian's source package into ~/.cache/sarumo (see scripts/qt-mingw.sh;
# about 45 minutes of two cores the first time).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

cli_only=0
window_only=0
for arg in "$@"; do
  case "$arg" in
    --cli-only) cli_only=1 ;;
    --window-only) window_only=1 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "windows.sh: unknown option '$arg'" >&2; exit 2 ;;
  esac
done

step() { printf '\n== %s ==\n' "$*"; }

step "Packages"
scripts/deps.sh
scripts/apt-install.sh g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64 nsis zip \
  xauth xvfb

# A fresh Wine prefix for this run, removed at the end.
export WINEDEBUG=-all
WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/sarumo-wine.XXXXXX")"
export WINEPREFIX
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
step "Wine prefix $WINEPREFIX"
wineboot -i >/dev/null 2>&1 || true
wineserver -w

jobs="$(nproc)"

if [ "$window_only" = 0 ]; then
  step "Core and sarumo-cli.exe (MinGW-w64)"
  cmake --preset windows-cli >/dev/null
  cmake --build --preset windows-cli -j"$jobs"

  step "Core and command-line tests under Wine"
  ctest --preset windows-cli -j"$jobs"

  step "sarumo-cli.exe writes the same drawings as the Linux sarumo-cli"
  cmake --preset ci >/dev/null
  cmake --build --preset ci -j"$jobs" --target sarumo-cli
  scripts/windows/identical.sh build-ci/cli/sarumo-cli build-windows-cli/cli/sarumo-cli.exe
fi

if [ "$cli_only" = 1 ]; then
  step "Packages, with a stand-in for sarumo.exe, install and uninstall under Wine"
  scripts/windows/test-package.sh build-windows-cli/cli/sarumo-cli.exe
  step "Done (core and sarumo-cli.exe only)"
  exit 0
fi

step "Qt 6 for MinGW"
QT_MINGW_PREFIX="$(scripts/qt-mingw.sh)"
export QT_MINGW_PREFIX
echo "Using $QT_MINGW_PREFIX"

step "sarumo.exe, sarumo-cli.exe and the window's tests"
cmake --preset windows -DSARUMO_BUILD_TESTS=ON >/dev/null
cmake --build --preset windows -j"$jobs" --target sarumo sarumo-cli app_tests

step "The window's tests under Wine"
# Qt's offscreen platform draws nothing, but under Wine even it makes hidden
# windows, which need an X display: a virtual one.
xvfb-run -a -s "-screen 0 1280x900x24 -nolisten tcp" ctest --preset windows -L window

step "sarumo.exe starts under Wine"
scripts/windows/smoke.sh build-windows/app/sarumo.exe

step "Packages"
stage="$(mktemp -d)"
cp build-windows/app/sarumo.exe build-windows/cli/sarumo-cli.exe "$stage/"
x86_64-w64-mingw32-strip "$stage/sarumo.exe" "$stage/sarumo-cli.exe"
scripts/windows/package.sh --bin "$stage" --out "$root/dist"
rm -rf "$stage"

step "The installer installs and uninstalls under Wine"
scripts/windows/test-installer.sh "$root/dist"

step "Done"
ls -l dist/
