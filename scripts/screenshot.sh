#!/usr/bin/env bash
# Makes docs/sarumo-window.png, the README's picture, from the program itself:
#   scripts/screenshot.sh [OUT.png]
#
# Builds the Linux window and the example generator (preset ci) when needed,
# writes the example drawings into a scratch folder, starts `sarumo` on a
# virtual X display of its own (1280x800) with one drawing's path as its
# argument (the folder is listed and that drawing selected and previewed),
# waits until the point columns are filled in, and saves the window alone.
# The program runs from a scratch copy, so its sarumo.ini and the batches'
# records stay out of the tree and out of the user's own settings.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
out="${1:-$root/docs/sarumo-window.png}"
case "$out" in /*) ;; *) out="$root/$out" ;; esac

scripts/apt-install.sh xvfb xauth xdotool imagemagick
cmake --preset ci >/dev/null
cmake --build --preset ci --target sarumo make_examples

work="$(mktemp -d "${TMPDIR:-/tmp}/sarumo-shot.XXXXXX")"
xvfb=""
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The drawings: the examples, under the names a drafter's folders might hold.
search="$work/図面"
drawings="$search/意匠"
build-ci/tests/cli/make_examples "$work/examples" >/dev/null
mkdir -p "$drawings" "$search/部品" "$search/変換後"
cp "$work/examples/plan-230.jww" "$drawings/1階平面図.jww"
cp "$work/examples/plan-351.jww" "$drawings/2階平面図.jww"
cp "$work/examples/plan-420.jww" "$drawings/配置図.jww"
cp "$work/examples/plan-600.jww" "$drawings/立面図.jww"
cp "$work/examples/plan-700.jww" "$drawings/断面図.jww"
cp "$work/examples/door.jws" "$drawings/片開き戸.jws"
cp "$work/examples/door.jws" "$search/部品/片開き戸.jws"
selected="$drawings/立面図.jww"
# One date for all, so that the picture changes only when the program does.
find "$search" -exec touch -d '2024-04-01 09:30:00' {} +

# The program from a scratch folder: sarumo.ini is written beside it. It
# starts as a returning user's: the search folder and the destination chosen
# before, and the window taller than the first start's least height so that
# the preview has room (its width stays the program's own choice).
mkdir -p "$work/program" "$work/records" "$work/home"
chmod 700 "$work/home"
cp build-ci/app/sarumo "$work/program/sarumo"
cat >"$work/program/sarumo.ini" <<INI
[Form]
F1_H=680
[Preview]
Height=250
[Set]
FLD1=$search/
FLD2=$search/変換後/
INI

if locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
  lang=ja_JP.UTF-8
else
  lang=C.UTF-8
fi

# A display of its own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do
  [ -s "$work/display" ] && break
  sleep 0.2
done
[ -s "$work/display" ] || { echo "screenshot: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

(
  cd "$work/program"
  export LANG="$lang" LC_ALL="$lang" LANGUAGE=ja
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
  export XDG_STATE_HOME="$work/home/.local/state" XDG_RUNTIME_DIR="$work/home"
  export SARUMO_BATCH_RECORDS="$work/records"
  export QT_QPA_PLATFORM=xcb
  exec ./sarumo "$selected"
) >"$work/sarumo.log" 2>&1 &
app=$!

window=""
for _ in $(seq 60); do
  sleep 0.5
  kill -0 "$app" 2>/dev/null || { echo "screenshot: sarumo ended early" >&2; cat "$work/sarumo.log" >&2; exit 1; }
  window="$(xdotool search --onlyvisible --name '^Sarumo Ver' 2>/dev/null | head -n1 || true)"
  [ -n "$window" ] && break
done
[ -n "$window" ] || { echo "screenshot: no window" >&2; exit 1; }

# The listing, its point counts and the preview come in the background: the
# window is taken once it has looked the same for two seconds running.
last=""
same=0
for _ in $(seq 40); do
  sleep 1
  import -window "$window" "$work/shot.png"
  now="$(identify -format '%#' "$work/shot.png")"
  if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
  last="$now"
  [ "$same" -ge 2 ] && break
done
[ "$same" -ge 2 ] || echo "screenshot: the window kept changing; taking it as it is" >&2
if [ -s "$work/sarumo.log" ]; then
  echo "screenshot: sarumo said:" >&2
  cat "$work/sarumo.log" >&2
fi

mkdir -p "$(dirname "$out")"
# Without the dates ImageMagick writes in, so the same window makes the same file.
convert "$work/shot.png" -strip -define png:exclude-chunks=date,time "$out"
echo "screenshot: $out ($(identify -format '%wx%h' "$out"), LANG=$lang)"
