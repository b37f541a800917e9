#!/usr/bin/env bash
# How does sarumo-cli.exe under Wine compare with the Linux sarumo-cli? Both
# convert the same corpus of about 100 MB (the sample drawings, replicated)
# into empty folders, side by side in each round; the ratio of their times
# is taken per round and the median printed. Wine's file I/O is not
# Windows', so this says how the Windows build behaves under Wine, not how
# fast it is on Windows.
#
#   bench/wine_vs_linux.sh LINUX_CLI WINDOWS_CLI_EXE [RUNS]   (default 5 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
linux_cli="$(realpath "$1")"
windows_cli="$(realpath "$2")"
runs=${3:-5}
export WINEDEBUG=-all

. bench/corpus.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/sarumo-bench.XXXXXX")
export WINEPREFIX="${WINEPREFIX:-$work/wine}"
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

make_corpus "$work/corpus"
total=$corpus_bytes
echo "corpus: $(find "$work/corpus" -type f | wc -l) drawings, $((total / 1000000)) MB; $runs rounds"

# Wine's start-up (the wineserver, the prefix) is not part of the measure.
wineboot -i >/dev/null 2>&1 || true
wine "$windows_cli" --version >/dev/null
cat "$work"/corpus/* >/dev/null

seconds() { # command...: wall time in seconds
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

ratios=()
for round in $(seq "$runs"); do
  rm -rf "$work/out-linux" "$work/out-wine"
  mkdir "$work/out-linux" "$work/out-wine"
  sync
  linux=$(cd "$work" && seconds "$linux_cli" convert --dest out-linux corpus)
  sync
  wine=$(cd "$work" && seconds wine "$windows_cli" convert --dest out-wine corpus)
  ratio=$(echo "$wine / $linux" | bc -l)
  ratios+=("$ratio")
  printf 'round %d: Linux %.2f s, Wine %.2f s, ratio %.2f\n' "$round" "$linux" "$wine" "$ratio"
done
median=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
printf 'median ratio sarumo-cli.exe under Wine / Linux sarumo-cli: %.2f\n' "$median"
