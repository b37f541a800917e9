# Sourced by the benchmark scripts (run from the project's root):
#   make_corpus DIR [MB]  fills DIR with copies of the sample drawings (or of
#                         examples/ when ../shared/samples is missing) until
#                         it holds about MB megabytes (100); sets corpus_bytes
#                         to its size.
#   make_many CORPUS DIR  fills DIR with 10,000 drawings, hard links to the
#                         first copy of each drawing in CORPUS.
make_corpus() {
  local dir=$1 mb=${2:-100} samples=../shared/samples/jww n=0 f
  if [ ! -d "$samples" ]; then
    echo "sample drawings not found at $samples; using examples/ instead" >&2
    samples=examples
  fi
  mkdir -p "$dir"
  local drawings
  mapfile -t drawings < <(find "$samples" -type f \( -iname '*.jww' -o -iname '*.jws' \) | sort)
  [ ${#drawings[@]} -gt 0 ] || { echo "no drawings in $samples" >&2; return 2; }
  corpus_bytes=0
  while [ "$corpus_bytes" -lt $((mb * 1000 * 1000)) ]; do
    for f in "${drawings[@]}"; do
      cp "$f" "$dir/$n-$(basename "$f")"
      corpus_bytes=$((corpus_bytes + $(stat -c %s "$f")))
    done
    n=$((n + 1))
  done
}

make_many() {
  local corpus=$1 dir=$2 i=0 f
  mkdir "$dir"
  while [ "$i" -lt 10000 ]; do
    for f in "$corpus"/0-*; do
      [ "$i" -lt 10000 ] || break
      ln "$f" "$dir/$i.${f##*.}"
      i=$((i + 1))
    done
  done
}
