#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang) and runs each for a
# bounded time, starting from seed drawings composed by the test fixtures.
# Exits non-zero when a target finds a crash; the crashing input is kept in
# build-fuzz/artifacts/.
#
#   FUZZ_SECONDS=60 scripts/fuzz.sh          # seconds per target (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-60}"
build=build-fuzz

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)" --target jww_seed_corpus \
  $(cd tests/fuzz && ls *_fuzz.cpp | sed 's/\.cpp$//')

seeds="$build/fuzz-seeds"
rm -rf "$seeds"
"$build/tests/fuzz/jww_seed_corpus" "$seeds" >/dev/null
mkdir -p "$build/artifacts"

status=0
for src in tests/fuzz/*_fuzz.cpp; do
  name="$(basename "$src" .cpp)"
  corpus="$build/fuzz-corpus/$name"
  mkdir -p "$corpus"
  echo "== $name: ${seconds}s =="
  if ! "$build/tests/fuzz/$name" "$corpus" "$seeds" \
      -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=25 \
      -artifact_prefix="$build/artifacts/$name-" -print_final_stats=1 2>"$build/$name.log"; then
    echo "$name FAILED; see $build/$name.log and $build/artifacts/" >&2
    tail -n 40 "$build/$name.log" >&2
    status=1
  else
    grep -E "^stat::number_of_executed_units|^Done" "$build/$name.log" || true
  fi
done
exit $status
