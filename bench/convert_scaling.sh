#!/usr/bin/env bash
# Does converting stay linear in the size of the batch? Converts corpora of
# about 100 MB and 1 GB (the sample drawings, replicated) with sarumo-cli,
# one job, into empty folders, and prints seconds per 100 MB of each and
# their ratio, with the peak memory of each run.
#
#   bench/convert_scaling.sh [BUILD_DIR] [RUNS]      (defaults: build, 3)
#
# Runs alternate between the two sizes so that a busy machine slows both
# alike; the medians are printed. Needs about 3 GB of free space in TMPDIR.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
cli=$build/cli/sarumo-cli
[ -x "$cli" ] || { echo "missing $cli: build the target sarumo-cli" >&2; exit 2; }
. bench/corpus.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/sarumo-scaling.XXXXXX")
trap 'rm -rf "$work"' EXIT
make_corpus "$work/1x" 100
small=$corpus_bytes
make_corpus "$work/10x" 1000
large=$corpus_bytes
echo "corpora: $((small / 1000000)) MB and $((large / 1000000)) MB; $runs rounds"

# run SIZE: "seconds peak-kilobytes" of one conversion of corpus SIZE.
run() {
  rm -rf "$work/out"
  mkdir "$work/out"
  sync
  cat "$work/$1"/* >/dev/null
  /usr/bin/time -f "%e %M" "$cli" convert --jobs 1 --dest "$work/out" "$work/$1" 2>&1 >/dev/null | tail -1
}

declare -a t1 t10 m1 m10
for round in $(seq 1 "$runs"); do
  read -r s m < <(run 1x); t1+=("$s"); m1+=("$m")
  read -r s m < <(run 10x); t10+=("$s"); m10+=("$m")
  printf 'round %d: 100 MB %.2f s, 1 GB %.2f s\n' "$round" "${t1[-1]}" "${t10[-1]}"
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
a=$(median "${t1[@]}"); b=$(median "${t10[@]}")
per1=$(echo "$a * 100000000 / $small" | bc -l)
per10=$(echo "$b * 100000000 / $large" | bc -l)
printf '%-36s %8.3f s per 100 MB, peak %s kB\n' "convert --jobs 1, 100 MB" "$per1" "$(median "${m1[@]}")"
printf '%-36s %8.3f s per 100 MB, peak %s kB\n' "convert --jobs 1, 1 GB" "$per10" "$(median "${m10[@]}")"
printf '%-36s %8.2f\n' "1 GB per MB / 100 MB per MB" "$(echo "$per10 / $per1" | bc -l)"
