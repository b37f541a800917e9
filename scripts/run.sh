#!/usr/bin/env bash
# Installs what is missing, builds Sarumo and runs it: the window when a display
# is present; otherwise sarumo-cli converts the example drawings into a fresh
# temporary folder and describes one result.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/app/sarumo ]; then
  exec build/app/sarumo
fi

cli=build/cli/sarumo-cli
out=$(mktemp -d "${TMPDIR:-/tmp}/sarumo-examples.XXXXXX")
echo
echo "== $cli convert --markers --shape 1 --dest $out examples"
"$cli" convert --markers --shape 1 --dest "$out" examples
echo
echo "== $cli list $out"
"$cli" list "$out"
echo
echo "== $cli info $out/plan-600.jww"
"$cli" info "$out/plan-600.jww"
echo
echo "The converted drawings are in $out"
