#!/usr/bin/env bash
# Checks the Windows packages where there is no window program to put in
# them (it needs a static Qt for MinGW): makes the zip and the installer with
# package.sh from the given sarumo-cli.exe and a stand-in for sarumo.exe (the
# bare header of an x86-64 Windows program, which nothing runs), then runs
# test-installer.sh on them under Wine. Everything else in the packages is
# what a real build ships: the guide, the READMEs, the licences.
#
# Usage: scripts/windows/test-package.sh SARUMO_CLI_EXE
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

case "${1:-}" in
  -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
  "") echo "usage: test-package.sh SARUMO_CLI_EXE" >&2; exit 2 ;;
esac
cli="$1"
[ -f "$cli" ] || { echo "test-package.sh: missing $cli" >&2; exit 2; }

command -v python3 >/dev/null || "$here/../apt-install.sh" python3

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$work/sarumo.exe" <<'EOF'
import struct, sys
image = bytearray(512)
image[0:2] = b"MZ"
struct.pack_into("<I", image, 0x3C, 0x40)     # where the PE header is
image[0x40:0x44] = b"PE\0\0"
struct.pack_into("<H", image, 0x44, 0x8664)  # x86-64
open(sys.argv[1], "wb").write(image)
EOF

"$here/package.sh" --app "$work/sarumo.exe" --cli "$cli" --out "$work/dist"
"$here/test-installer.sh" "$work/dist"
