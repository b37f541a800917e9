#!/usr/bin/env bash
# Prints the prefix of a static Qt 6 for MinGW-w64, building it first when
# there is none. QT_MINGW_PREFIX, when it names an existing Qt, is used as it
# is. Otherwise the one shared beside the project (../shared/qt-mingw, when
# its checksum holds) is unpacked into the cache, with --if-cached too; or
# else qtbase (Core, Gui, Widgets, Test) is built once from Debian's own
# source package, at the version of Debian's qt6-base-dev whose host tools
# (moc, rcc, uic) the cross build uses, into
#   ${XDG_CACHE_HOME:-$HOME/.cache}/sarumo/qt-<version>-mingw-static
# Progress goes to standard error; the prefix alone to standard output.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ -n "${QT_MINGW_PREFIX:-}" ]; then
  if [ -f "$QT_MINGW_PREFIX/lib/cmake/Qt6/Qt6Config.cmake" ]; then
    echo "$QT_MINGW_PREFIX"
    exit 0
  fi
  echo "QT_MINGW_PREFIX=$QT_MINGW_PREFIX holds no Qt 6 (no lib/cmake/Qt6/Qt6Config.cmake)" >&2
  exit 2
fi

version=6.4.2
cache="${XDG_CACHE_HOME:-$HOME/.cache}/sarumo"
prefix="$cache/qt-$version-mingw-static"
if [ -f "$prefix/lib/cmake/Qt6/Qt6Config.cmake" ]; then
  echo "$prefix"
  exit 0
fi

# The same build, made once and shared beside the project: checked against
# its checksum and unpacked into the cache, in seconds instead of an hour.
shared="$root/../shared/qt-mingw"
archive="qt-$version-mingw-static.tar.xz"
if [ -f "$shared/$archive" ] && [ -f "$shared/SHA256SUMS" ]; then
  if (cd "$shared" && grep " $archive\$" SHA256SUMS | sha256sum -c --status -); then
    echo "Unpacking $shared/$archive into $cache" >&2
    mkdir -p "$cache"
    unpack="$(mktemp -d "$cache/unpack.XXXXXX")"
    if tar -xJf "$shared/$archive" -C "$unpack" &&
      [ -f "$unpack/qt-$version-mingw-static/lib/cmake/Qt6/Qt6Config.cmake" ]; then
      rm -rf "$prefix"
      mv "$unpack/qt-$version-mingw-static" "$prefix"
      rmdir "$unpack"
      echo "$prefix"
      exit 0
    fi
    rm -rf "$unpack"
    echo "$shared/$archive could not be unpacked; building instead" >&2
  else
    echo "$shared/$archive does not match its checksum; not used" >&2
  fi
fi
[ "${1:-}" = "--if-cached" ] && exit 1

host_version="$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)"
case "$host_version" in
  "$version"*) ;;
  *) echo "Debian's qt6-base-dev is '${host_version:-not installed}', not $version: its host tools must match" >&2; exit 2 ;;
esac

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
work="$cache/qt-$version-mingw-work"
mkdir -p "$work"
src="$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)"
if [ -z "$src" ]; then
  # Debian's source package for the suite this machine runs.
  if ! apt-get source --print-uris qt6-base >/dev/null 2>&1; then
    codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    suites="$codename $codename-updates"
    # The mirror this machine's own binary packages come from, for the suite
    # it runs: from deb822 .sources files, then one-line .list files.
    uri="$(awk -v suite="$codename" '
      function flush() { if (isdeb && hassuite && uris != "" && found == "") found = uris }
      FNR == 1 || /^[ \t]*$/ { flush(); isdeb = 0; hassuite = 0; uris = "" }
      /^[ \t]*$/ { next }
      /^Types:/ { for (i = 2; i <= NF; i++) if ($i == "deb") isdeb = 1 }
      /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite) hassuite = 1 }
      /^URIs:/ { uris = $2 }
      END { flush(); print found }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)"
    if [ -z "$uri" ]; then
      uri="$(awk -v suite="$codename" '
        $1 == "deb" { i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                      if ($(i + 1) == suite) { print $i; exit } }' \
        /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true)"
    fi
    if [ -z "$uri" ]; then
      echo "No apt source of this machine serves '$codename'; add a deb-src entry for qt6-base by hand" >&2
      exit 2
    fi
    echo "Adding a deb-src entry for $suites from $uri" >&2
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$uri" "$suites" | $sudo tee /etc/apt/sources.list.d/sarumo-deb-src.sources >/dev/null
    $sudo apt-get update -qq
  fi
  "$root/scripts/apt-install.sh" dpkg-dev >&2
  (cd "$work" && apt-get source -qq "qt6-base=$host_version") >&2
  src="$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)"
fi

echo "Building static Qt $version for MinGW-w64 into $prefix (about 1,050 steps)" >&2
# The window program needs Core, Gui, Widgets and Test, the windows, offscreen
# and minimal platform plugins and the windowsvista style; the rest is left
# out. OpenGL goes with INPUT_opengl=no, as configure's -no-opengl does:
# FEATURE_opengl=OFF alone leaves opengl-dynamic on, and with it
# QT_OPENGL_DYNAMIC. The Direct2D platform plugin hangs on direct2d1_1; plain
# direct2d stays on, as Gui builds its DirectWrite font engine under it.
features_off=(sql network dbus printsupport concurrent xml tabletevent direct2d1_1)
off_flags=(-DINPUT_opengl=no)
for f in "${features_off[@]}"; do off_flags+=("-DFEATURE_$f=OFF"); done
bundled=(zlib pcre2 harfbuzz freetype png jpeg doubleconversion)
for f in "${bundled[@]}"; do off_flags+=("-DFEATURE_system_$f=OFF"); done

build="$work/build"
cmake -S "$src" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DBUILD_SHARED_LIBS=OFF \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
  -DCMAKE_CROSSCOMPILING_EMULATOR= \
  "${off_flags[@]}" >&2
cmake --build "$build" -j"$(nproc)" >&2
cmake --install "$build" >&2
rm -rf "$work"
echo "$prefix"
