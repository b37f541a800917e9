#!/usr/bin/env bash
# Makes Sarumo's Windows packages from the cross-built programs:
#   OUT/sarumo-VERSION-win64.zip   the portable form, in a folder sarumo-VERSION/
#   OUT/sarumo-VERSION-setup.exe   the installer (scripts/windows/installer.nsi)
# Both hold the same files: the two programs, the Japanese guide
# はじめにお読みください.txt, README.txt, README-WINDOWS.txt, LICENSE.txt, and
# for the Qt linked into sarumo.exe QT-NOTICE.txt, QT-COPYRIGHT.txt, LGPL-3.txt
# and GPL-3.txt, and for the header-only libraries compiled into both
# programs XXHASH-COPYRIGHT.txt (xxHash) and JSON-COPYRIGHT.txt (JSON for
# Modern C++). Text files get CRLF line ends, and those that are not plain
# ASCII a UTF-8 byte-order mark.
#
# Usage: scripts/windows/package.sh --bin DIR [--out DIR] [--version X.Y]
#          [--app FILE] [--cli FILE] [--no-installer] [--no-zip]
#   --bin DIR      folder holding sarumo.exe and sarumo-cli.exe
#   --app FILE     sarumo.exe to package (instead of DIR/sarumo.exe)
#   --cli FILE     sarumo-cli.exe to package (instead of DIR/sarumo-cli.exe)
#   --out DIR      where the packages go (default: dist/ in the source tree)
#   --version V    package version (default: project(Sarumo VERSION ...) in CMakeLists.txt)
# The same inputs make the same bytes: sorted zip entries, and every file's
# time stamp SOURCE_DATE_EPOCH (default: the time of the last commit).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"

# The Qt that scripts/qt-mingw.sh builds into sarumo.exe: keep in step.
qt_version=6.4.2
qt_debian_version=6.4.2+dfsg-10

bin="" app="" cli="" out="$root/dist" version="" make_zip=1 make_installer=1
usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; }
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin="$2"; shift 2 ;;
    --app) app="$2"; shift 2 ;;
    --cli) cli="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --version) version="$2"; shift 2 ;;
    --no-zip) make_zip=0; shift ;;
    --no-installer) make_installer=0; shift ;;
    -h|--help) usage; exit 0 ;;
    *) echo "package.sh: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
  esac
done
[ -n "$app" ] || app="${bin:+$bin/}sarumo.exe"
[ -n "$cli" ] || cli="${bin:+$bin/}sarumo-cli.exe"
if [ -z "$bin" ] && { [ ! -f "$app" ] || [ ! -f "$cli" ]; }; then
  echo "package.sh: say where the programs are with --bin DIR (or --app and --cli)" >&2
  exit 2
fi

if [ -z "$version" ]; then
  version="$(sed -nE 's/^[[:space:]]*project\([[:space:]]*Sarumo[[:space:]]+VERSION[[:space:]]+([0-9][0-9.]*).*/\1/p' \
    "$root/CMakeLists.txt" | head -n1)"
  [ -n "$version" ] || { echo "package.sh: no project(Sarumo VERSION ...) in $root/CMakeLists.txt" >&2; exit 2; }
fi
if ! [[ "$version" =~ ^[0-9]+(\.[0-9]+){0,3}$ ]]; then
  echo "package.sh: version '$version' is not 1 to 4 numbers separated by dots" >&2
  exit 2
fi
# The four numbers Windows' version resource wants: 1.02 -> 1.2.0.0
IFS=. read -r -a parts <<<"$version"
while [ ${#parts[@]} -lt 4 ]; do parts+=(0); done
version4="$((10#${parts[0]})).$((10#${parts[1]})).$((10#${parts[2]})).$((10#${parts[3]}))"

# Debian packages this needs, installed when missing.
need=()
command -v python3 >/dev/null || need+=(python3)
[ "$make_installer" = 0 ] || command -v makensis >/dev/null || need+=(nsis)
[ ${#need[@]} -eq 0 ] || "$here/../apt-install.sh" "${need[@]}"

# Debian's python3 when there is one: it starts faster than a shim in front of it.
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3

# Both programs must be x86-64 Windows executables.
for f in "$app" "$cli"; do
  [ -f "$f" ] || { echo "package.sh: missing $f" >&2; exit 1; }
done
"$py" - "$app" "$cli" <<'EOF'
import struct, sys
for path in sys.argv[1:]:
    with open(path, "rb") as f:
        head = f.read(4096)
    ok = head[:2] == b"MZ" and len(head) >= 64
    if ok:
        pe = struct.unpack_from("<I", head, 0x3C)[0]
        ok = pe + 6 <= len(head) and head[pe:pe + 4] == b"PE\0\0" and \
            struct.unpack_from("<H", head, pe + 4)[0] == 0x8664
    if not ok:
        sys.exit(f"package.sh: {path} is not an x86-64 Windows program")
EOF

# Debian's copyright file for qt6-base (installed with libqt6core6, which
# scripts/deps.sh brings in): Qt's licences and those of the code it bundles.
qt_copyright=/usr/share/doc/libqt6core6/copyright
# The same of the header-only libraries (scripts/deps.sh installs them).
xxhash_copyright=/usr/share/doc/libxxhash-dev/copyright
json_copyright=/usr/share/doc/nlohmann-json3-dev/copyright
# The Japanese guide keeps its name from the repository to the user's folder.
guide="はじめにお読みください.txt"
sources=(
  "$root/README.md" "$root/LICENSE" "$here/$guide" "$here/README-WINDOWS.txt" "$here/QT-NOTICE.txt"
  /usr/share/common-licenses/LGPL-3 /usr/share/common-licenses/GPL-3 "$qt_copyright"
  "$xxhash_copyright" "$json_copyright"
)
for f in "${sources[@]}"; do
  [ -f "$f" ] || { echo "package.sh: missing $f" >&2; exit 1; }
done
installed_qt="$(dpkg-query -W -f='${Version}' libqt6core6 2>/dev/null || true)"
if [ "$installed_qt" != "$qt_debian_version" ]; then
  echo "package.sh: warning: QT-COPYRIGHT.txt comes from libqt6core6 $installed_qt, QT-NOTICE.txt names qt6-base $qt_debian_version" >&2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
name="sarumo-$version"
stage="$work/$name"
mkdir -p "$stage"
cp "$app" "$stage/sarumo.exe"
cp "$cli" "$stage/sarumo-cli.exe"

fill() {  # TEMPLATE -> stdout, with the @NAMES@ filled in
  sed -e "s/@VERSION@/$version/g" -e "s/@QT_VERSION@/$qt_version/g" \
      -e "s/@QT_SERIES@/${qt_version%.*}/g" -e "s/@QT_DEBIAN_VERSION@/$qt_debian_version/g" "$1"
}
fill "$here/$guide" >"$work/$guide"
fill "$here/README-WINDOWS.txt" >"$work/README-WINDOWS.txt"
fill "$here/QT-NOTICE.txt" >"$work/QT-NOTICE.txt"
if grep -q '@[A-Z_]*@' "$work/$guide" "$work/README-WINDOWS.txt" "$work/QT-NOTICE.txt"; then
  echo "package.sh: a template name was left unfilled" >&2
  exit 1
fi

# Text for Windows: CRLF line ends; a UTF-8 byte-order mark where the text is
# not plain ASCII, so that older Notepads read it as UTF-8. A source may have
# either line ends and a mark of its own: neither is doubled.
"$py" - "$stage" \
  "$work/$guide" "$guide" \
  "$root/README.md" README.txt "$root/LICENSE" LICENSE.txt \
  "$work/README-WINDOWS.txt" README-WINDOWS.txt "$work/QT-NOTICE.txt" QT-NOTICE.txt \
  "$qt_copyright" QT-COPYRIGHT.txt \
  "$xxhash_copyright" XXHASH-COPYRIGHT.txt "$json_copyright" JSON-COPYRIGHT.txt \
  /usr/share/common-licenses/LGPL-3 LGPL-3.txt /usr/share/common-licenses/GPL-3 GPL-3.txt <<'EOF'
import os, sys
stage, pairs = sys.argv[1], sys.argv[2:]
for source, name in zip(pairs[0::2], pairs[1::2]):
    text = open(source, encoding="utf-8-sig").read().replace("\r\n", "\n").replace("\n", "\r\n")
    bom = "" if text.isascii() else "\ufeff"
    with open(os.path.join(stage, name), "w", encoding="utf-8", newline="") as f:
        f.write(bom + text)
EOF

mkdir -p "$out"
out="$(cd "$out" && pwd)"

# One time stamp for every packaged file, so that the same inputs make the
# same zip (and the installer keeps the same file times).
epoch="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 315532800)}"
[ "$epoch" -ge 315532800 ] || epoch=315532800  # a zip cannot say before 1980
touch -d "@$epoch" "$stage"/*

if [ "$make_zip" = 1 ]; then
  zip="$out/$name-win64.zip"
  "$py" - "$work" "$name" "$zip" "$epoch" <<'EOF'
import os, sys, time, zipfile
base, top, dest, epoch = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
stamp = time.gmtime(epoch)[:6]
tmp = dest + ".part"
with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    entry = zipfile.ZipInfo(top + "/", stamp)
    entry.external_attr = (0o40755 << 16) | 0x10  # a directory
    z.writestr(entry, b"")
    for name in sorted(os.listdir(os.path.join(base, top))):
        entry = zipfile.ZipInfo(top + "/" + name, stamp)
        entry.compress_type = zipfile.ZIP_DEFLATED
        mode = 0o755 if name.endswith(".exe") else 0o644
        entry.external_attr = (0o100000 | mode) << 16
        with open(os.path.join(base, top, name), "rb") as f:
            z.writestr(entry, f.read())
os.replace(tmp, dest)
EOF
  echo "Made $zip ($(du -k "$zip" | cut -f1) KB)"
fi

if [ "$make_installer" = 1 ]; then
  setup="$out/$name-setup.exe"
  start=$(date +%s%N)
  # makensis names the files it reads in the locale's encoding, and crashes
  # in the C locale: give it a UTF-8 one when this one is not.
  utf8_locale=()
  [ "$(locale charmap 2>/dev/null)" = UTF-8 ] || utf8_locale=(env LC_ALL=C.UTF-8)
  "${utf8_locale[@]}" makensis -V2 -INPUTCHARSET UTF8 \
    "-DVERSION=$version" "-DVERSION4=$version4" "-DSTAGE=$stage" "-DOUTFILE=$setup.part" \
    "$here/installer.nsi"
  mv "$setup.part" "$setup"
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  printf 'Made %s (%s KB); makensis took %d.%01d s\n' "$setup" "$(du -k "$setup" | cut -f1)" \
    $((ms / 1000)) $((ms % 1000 / 100))
fi
