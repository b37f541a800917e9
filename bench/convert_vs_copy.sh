#!/usr/bin/env bash
# How much slower than copying the files is converting them? Converts a corpus
# of about 100 MB (the sample drawings, replicated) with sarumo-cli into an
# empty folder, next to a copy of the same files made the way the conversion
# reads and writes them (whole into memory, whole out), and next to cp. Then
# times sarumo-cli list over a folder of 10,000 drawings next to ls -l.
#
#   bench/convert_vs_copy.sh [BUILD_DIR]      (default: build)
#
# Runs on a warm page cache: each step reads the corpus once beforehand.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cli=$build/cli/sarumo-cli
copy=$build/bench/bench_convert_copy
for p in "$cli" "$copy"; do
  [ -x "$p" ] || { echo "missing $p: build the targets sarumo-cli and bench_convert_copy" >&2; exit 2; }
done

samples=../shared/samples/jww
if [ ! -d "$samples" ]; then
  echo "sample drawings not found at $samples; using examples/ instead" >&2
  samples=examples
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/sarumo-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The corpus: copies of every sample drawing until it holds about 100 MB.
mkdir "$work/corpus"
mapfile -t drawings < <(find "$samples" -type f \( -iname '*.jww' -o -iname '*.jws' \) | sort)
[ ${#drawings[@]} -gt 0 ] || { echo "no drawings in $samples" >&2; exit 2; }
target=$((100 * 1000 * 1000))
total=0
n=0
while [ "$total" -lt "$target" ]; do
  for f in "${drawings[@]}"; do
    name=$(basename "$f")
    cp "$f" "$work/corpus/$n-$name"
    total=$((total + $(stat -c %s "$f")))
  done
  n=$((n + 1))
done
files=$(find "$work/corpus" -type f | wc -l)
echo "corpus: $files drawings, $((total / 1000000)) MB in $work/corpus"

now() { date +%s.%N; }
elapsed() { echo "$2 - $1" | bc -l; }
warm() { cat "$work"/corpus/* >/dev/null; }
fresh() { rm -rf "$work/out"; mkdir "$work/out"; sync; }

declare -A t
run() {  # run NAME COMMAND...
  local name=$1; shift
  fresh; warm
  local s; s=$(now)
  "$@" >/dev/null
  t[$name]=$(elapsed "$s" "$(now)")
  printf '%-34s %8.3f s\n' "$name" "${t[$name]}"
}

run "copy (read whole, write whole)" "$copy" "$work/corpus" "$work/out"
run "copy through FileWriter, syncfs" "$copy" --writer "$work/corpus" "$work/out"
run "copy, fsync of every file" "$copy" --durable "$work/corpus" "$work/out"
run "cp -r" cp -r "$work/corpus/." "$work/out/"
run "sarumo-cli convert --jobs 1" "$cli" convert --jobs 1 --dest "$work/out" "$work/corpus"
run "sarumo-cli convert --jobs 2" "$cli" convert --jobs 2 --dest "$work/out" "$work/corpus"

ratio() { printf '%-34s %8.2f\n' "$1" "$(echo "${t[$2]} / ${t[$3]}" | bc -l)"; }
echo
ratio "convert --jobs 1 / plain copy" "sarumo-cli convert --jobs 1" "copy (read whole, write whole)"
ratio "convert --jobs 1 / FileWriter copy" "sarumo-cli convert --jobs 1" "copy through FileWriter, syncfs"
ratio "convert --jobs 2 / FileWriter copy" "sarumo-cli convert --jobs 2" "copy through FileWriter, syncfs"
ratio "convert --jobs 1 / cp" "sarumo-cli convert --jobs 1" "cp -r"

# Listing: 10,000 drawings in one folder, hard links to the sample drawings
# (each is read for its version and memo all the same).
mkdir "$work/many"
i=0
while [ "$i" -lt 10000 ]; do
  for f in "$work"/corpus/0-*; do
    [ "$i" -lt 10000 ] || break
    ln "$f" "$work/many/$i.${f##*.}"
    i=$((i + 1))
  done
done
echo
for cmd in "ls -l" "sarumo-cli list"; do
  if [ "$cmd" = "ls -l" ]; then set -- ls -l "$work/many"; else set -- "$cli" list "$work/many"; fi
  "$@" >/dev/null  # warm
  s=$(now)
  "$@" >/dev/null
  t[$cmd]=$(elapsed "$s" "$(now)")
  printf '%-34s %8.3f s\n' "$cmd (10,000 drawings)" "${t[$cmd]}"
done
ratio "list / ls -l" "sarumo-cli list" "ls -l"
