#!/usr/bin/env bash
# How fast are the point columns counted? Over a folder of 10,000 drawings
# (hard links to the sample drawings, as bench/convert_vs_copy.sh makes it),
# on a warm page cache, side by side in each round:
#   - sarumo-cli list --points, in bytes of drawings per second (the goal is
#     at least 1 GB/s), and sarumo-cli list without the counts;
#   - the window's listing of the same folder (the seven columns, with the
#     count started after it and without) and its count until every cell is
#     filled in (bench_file_list_window, offscreen), which should take at most
#     twice as long as list --points;
# and, once, bench_jww_load_save's speed of the whole load over the folder.
#
#   bench/list_points.sh [BUILD_DIR] [RUNS]      (defaults: build, 5)
#
# The medians of the rounds are printed, with the machine's load.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
cli=$build/cli/sarumo-cli
window=$build/bench/bench_file_list_window
load=$build/bench/bench_jww_load_save
for p in "$cli" "$load"; do
  [ -x "$p" ] || { echo "missing $p: build sarumo-cli and bench_jww_load_save" >&2; exit 2; }
done
[ -x "$window" ] || echo "no $window (the desktop program is not built): the window is left out" >&2
. bench/corpus.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/sarumo-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
make_corpus "$work/corpus" 2
make_many "$work/corpus" "$work/many"
bytes=$(find "$work/many" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
echo "folder: 10000 drawings, $((bytes / 1000000)) MB of drawing bytes; $runs rounds"

now() { date +%s.%N; }
# time_warm COMMAND...: seconds of a second run (the first warms the caches).
time_warm() {
  "$@" >/dev/null
  local s; s=$(now)
  "$@" >/dev/null || { echo "failed: $*" >&2; kill $$; }
  echo "$(now) - $s" | bc -l
}
# cpu_of COMMAND...: the processor seconds (user and system) of one run.
cpu_of() {
  local me=$BASHPID t0 t1
  t0=$(awk '{ print $14 + $15 + $16 + $17 }' "/proc/$me/stat")
  "$@" >/dev/null
  t1=$(awk '{ print $14 + $15 + $16 + $17 }' "/proc/$me/stat")
  echo "($t1 - $t0) / $(getconf CLK_TCK)" | bc -l
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -a points plain wlist wbare wcount cpu
for round in $(seq 1 "$runs"); do
  points+=("$(time_warm "$cli" list --points "$work/many")")
  cpu+=("$(cpu_of "$cli" list --points "$work/many")")
  plain+=("$(time_warm "$cli" list "$work/many")")
  if [ -x "$window" ]; then
    out=$(QT_QPA_PLATFORM=offscreen "$window" "$work/many" 1 2>/dev/null)
    wlist+=("$(echo "$out" | awk '/count started after it/ { print $(NF-1) }')")
    wbare+=("$(echo "$out" | awk '/no count/ { print $(NF-1) }')")
    wcount+=("$(echo "$out" | awk '/until every cell/ { print $(NF-3) }')")
    printf 'round %d: list --points %.3f s  list %.3f s  window: listing %.3f s (no count %.3f s), count %.3f s\n' \
      "$round" "${points[-1]}" "${plain[-1]}" "${wlist[-1]}" "${wbare[-1]}" "${wcount[-1]}"
  else
    printf 'round %d: list --points %.3f s  list %.3f s\n' "$round" "${points[-1]}" "${plain[-1]}"
  fi
done

echo
p=$(median "${points[@]}")
printf '%-52s %8.3f s  %6.0f MB/s\n' "sarumo-cli list --points (10,000 drawings)" "$p" "$(echo "$bytes / $p / 1000000" | bc -l)"
# On a machine busy with other work the wall time says little; the
# processor time of the command, spread over the processors, says what it
# takes when it has them to itself.
c=$(median "${cpu[@]}")
printf '%-52s %8.3f s  %6.0f MB/s on %d processors of its own\n' "  its processor time (user and system)" "$c" \
  "$(echo "$bytes / ($c / $(nproc)) / 1000000" | bc -l)" "$(nproc)"
printf '%-52s %8.3f s\n' "sarumo-cli list (10,000 drawings)" "$(median "${plain[@]}")"
if [ -x "$window" ]; then
  c=$(median "${wcount[@]}")
  printf '%-52s %8.3f s\n' "window listing, seven columns, count after it" "$(median "${wlist[@]}")"
  printf '%-52s %8.3f s\n' "window listing, seven columns, no count" "$(median "${wbare[@]}")"
  printf '%-52s %8.3f s  %6.0f MB/s\n' "window count until every cell is filled" "$c" "$(echo "$bytes / $c / 1000000" | bc -l)"
  l=$(median "${wlist[@]}")
  printf '%-52s %8.2f\n' "window count / list --points" "$(echo "$c / $p" | bc -l)"
  printf '%-52s %8.2f\n' "window listing and count / list --points" "$(echo "($l + $c) / $p" | bc -l)"
fi
echo "the whole load (bench_jww_load_save over the same folder):"
"$load" "$work/many" | grep -E 'corpus|parse only'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
