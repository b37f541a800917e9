#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs all tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset ci >/dev/null
cmake --build --preset ci -j"$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --preset ci -j"$(nproc)"
