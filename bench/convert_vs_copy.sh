#!/usr/bin/env bash
# How much slower than copying the files is converting them? Converts a corpus
# of about 100 MB (the sample drawings, replicated) with sarumo-cli into an
# empty folder, next to copies of the same files made the way the conversion
# reads and writes them (whole into memory, whole out): a plain copy, and a
# durable copy, which flushes the file system once at the end as a batch
# does. The durable copy is the floor: a conversion must be on disk before it
# reports success. Then times sarumo-cli list over a folder of 10,000
# drawings next to ls -l.
#
#   bench/convert_vs_copy.sh [BUILD_DIR] [RUNS]      (defaults: build, 5)
#
# Each round runs every step once, side by side, so that a machine busy with
# other work slows all of them alike; the ratios are taken per round and
# their medians printed. Runs on a warm page cache: each step reads the
# corpus once beforehand, and what earlier steps wrote is flushed first.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
cli=$build/cli/sarumo-cli
copy=$build/bench/bench_convert_copy
for p in "$cli" "$copy"; do
  [ -x "$p" ] || { echo "missing $p: build the targets sarumo-cli and bench_convert_copy" >&2; exit 2; }
done
. bench/corpus.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/sarumo-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

make_corpus "$work/corpus"
total=$corpus_bytes
files=$(find "$work/corpus" -type f | wc -l)
echo "corpus: $files drawings, $((total / 1000000)) MB; $runs rounds"

# Listing: 10,000 drawings in one folder, hard links to the sample drawings
# (each is read for its version and memo all the same).
make_many "$work/corpus" "$work/many"

now() { date +%s.%N; }
warm() { cat "$work"/corpus/* >/dev/null; }
fresh() { rm -rf "$work/out"; mkdir "$work/out"; sync; }

# time_of COMMAND...: seconds the command takes, after a fresh start.
time_of() {
  fresh; warm
  local s; s=$(now)
  "$@" >/dev/null || { echo "failed: $*" >&2; kill $$; }
  echo "$(now) - $s" | bc -l
}
# time_warm COMMAND...: seconds of a second run (the first warms the caches).
time_warm() {
  "$@" >/dev/null
  local s; s=$(now)
  "$@" >/dev/null || { echo "failed: $*" >&2; kill $$; }
  echo "$(now) - $s" | bc -l
}

declare -a plain durable conv1 conv2 convd ls list
for round in $(seq 1 "$runs"); do
  plain+=("$(time_of "$copy" "$work/corpus" "$work/out")")
  durable+=("$(time_of "$copy" --sync "$work/corpus" "$work/out")")
  conv1+=("$(time_of "$cli" convert --jobs 1 --dest "$work/out" "$work/corpus")")
  conv2+=("$(time_of "$cli" convert --jobs 2 --dest "$work/out" "$work/corpus")")
  convd+=("$(time_of "$cli" convert --dest "$work/out" "$work/corpus")")
  ls+=("$(time_warm ls -l "$work/many")")
  list+=("$(time_warm "$cli" list "$work/many")")
  printf 'round %d: plain %.3f  durable %.3f  convert -j1 %.3f  -j2 %.3f  default %.3f  ls -l %.3f  list %.3f\n' \
    "$round" "${plain[-1]}" "${durable[-1]}" "${conv1[-1]}" "${conv2[-1]}" "${convd[-1]}" "${ls[-1]}" \
    "${list[-1]}"
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# ratios A B: the per-round ratios of the arrays named A and B.
ratios() {
  local -n a=$1 b=$2
  local k
  for k in "${!a[@]}"; do echo "${a[$k]} / ${b[$k]}" | bc -l; done
}

echo
printf '%-40s %8.3f s\n' "copy (read whole, write whole)" "$(median "${plain[@]}")"
printf '%-40s %8.3f s\n' "durable copy (the same, then one sync)" "$(median "${durable[@]}")"
printf '%-40s %8.3f s\n' "sarumo-cli convert --jobs 1" "$(median "${conv1[@]}")"
printf '%-40s %8.3f s\n' "sarumo-cli convert --jobs 2" "$(median "${conv2[@]}")"
printf '%-40s %8.3f s\n' "sarumo-cli convert (default jobs)" "$(median "${convd[@]}")"
printf '%-40s %8.3f s\n' "ls -l (10,000 drawings)" "$(median "${ls[@]}")"
printf '%-40s %8.3f s\n' "sarumo-cli list (10,000 drawings)" "$(median "${list[@]}")"
echo "median of the per-round ratios:"
mapfile -t r < <(ratios conv1 durable); printf '%-40s %8.2f\n' "convert --jobs 1 / durable copy" "$(median "${r[@]}")"
mapfile -t r < <(ratios conv2 durable); printf '%-40s %8.2f\n' "convert --jobs 2 / durable copy" "$(median "${r[@]}")"
mapfile -t r < <(ratios convd durable); printf '%-40s %8.2f\n' "convert (default) / durable copy" "$(median "${r[@]}")"
mapfile -t r < <(ratios conv1 plain); printf '%-40s %8.2f\n' "convert --jobs 1 / plain copy" "$(median "${r[@]}")"
mapfile -t r < <(ratios list ls); printf '%-40s %8.2f\n' "list / ls -l" "$(median "${r[@]}")"
