#!/usr/bin/env bash
# Converts the same drawings with the Linux sarumo-cli and with sarumo-cli.exe
# under Wine, under several settings, and checks that every written drawing
# is byte for byte the same, with the same exit status.
#   identical.sh LINUX_CLI WINDOWS_CLI_EXE
# Drawings: the examples/ fixtures and, when present, ../shared/samples/jww
# (real drawings saved by the CAD program; never copied into the repository).
# WINEPREFIX names the Wine prefix to use.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
linux_cli="$(realpath "$1")"
windows_cli="$(realpath "$2")"
export WINEDEBUG=-all

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The inputs, gathered in one folder tree with their own (often Japanese) names.
mkdir -p "$work/in"
cp "$root"/examples/*.jw[ws] "$work/in/"
samples="$root/../shared/samples/jww"
if [ -d "$samples" ]; then
  cp -R "$samples" "$work/in/samples"
  echo "identical: with the real drawings of $samples"
else
  echo "identical: SKIPPED the real drawings: $samples does not exist (fixtures only)"
fi
count=$(find "$work/in" -type f | wc -l)

settings=(
  ""
  "--markers --shape 1 --scale 2.5"
  "--markers --shape 6 --scale 0.001 --sxf-dimensions --blocks"
  "--no-markers --no-blocks --no-sxf-dimensions"
  "--to temporary --reverse-markers --reverse-end-markers"
)
failed=0
for i in "${!settings[@]}"; do
  opts=${settings[$i]}
  mkdir -p "$work/linux$i" "$work/windows$i"
  set +e
  # shellcheck disable=SC2086
  (cd "$work" && "$linux_cli" convert --recursive $opts --dest "linux$i" in >"linux$i.log" 2>&1)
  linux_status=$?
  # Relative paths: the same names for both, and no drive letters to map.
  # shellcheck disable=SC2086
  (cd "$work" && wine "$windows_cli" convert --recursive $opts --dest "windows$i" in >"windows$i.log" 2>&1)
  windows_status=$?
  set -e
  if [ "$linux_status" != "$windows_status" ]; then
    echo "FAIL [$opts]: exit status $linux_status on Linux, $windows_status under Wine"
    failed=1
  fi
  if ! diff <(cd "$work/linux$i" && find . -type f | sort) \
            <(cd "$work/windows$i" && find . -type f | sort); then
    echo "FAIL [$opts]: different sets of files written"
    failed=1
  fi
  same=0
  while IFS= read -r -d '' f; do
    name="${f#"$work/linux$i/"}"
    if cmp -s "$f" "$work/windows$i/$name"; then
      same=$((same + 1))
    else
      echo "FAIL [$opts]: $name differs"
      failed=1
    fi
  done < <(find "$work/linux$i" -type f -print0)
  echo "identical [${opts:-defaults}]: $same of $count drawings byte-identical (exit status $linux_status)"
done
if [ "$failed" != 0 ]; then
  echo "identical: FAILED"
  exit 1
fi
echo "identical: PASS"
