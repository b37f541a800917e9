#!/usr/bin/env bash
# Installs what is missing, builds Sarumo and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"
echo "Built: core libraries and tests under build/."
