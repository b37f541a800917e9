#!/usr/bin/env bash
# Checks the Windows packages that scripts/windows/package.sh made, under Wine
# in a new prefix of its own (removed afterwards; KEEP_PREFIX=1 keeps it):
#   - the zip: its listing, its integrity, text files with CRLF line ends and
#     a UTF-8 byte-order mark exactly where they are not plain ASCII (the
#     Japanese guide はじめにお読みください.txt among them);
#   - the installer, run silently: the installed files (the same bytes as the
#     zip's), the Start-menu entries (the program, the guide, the
#     uninstaller), the Add/Remove Programs entry, the Explorer entry
#     「Sarumoで開く」 on .jww, .jws, folders and a folder's background in
#     HKCU (printed, with its command lines), and the installed sarumo-cli.exe
#     answering --version;
#   - the uninstaller run in place (/S _?=INSTDIR, so it finishes before Wine
#     returns) with a user's drawing and sarumo.ini files in the install
#     folder and in the user's AppData: it removes what was installed and
#     nothing of the user's. The Explorer entries go, while an association
#     that a CAD program made for .jww before (its ProgID and verb) and
#     another program's entry beside Sarumo's stay as they were through
#     install and uninstall;
#   - two installs, each into a folder of its own (/D=), the first as a
#     Japanese user: uninstalling the first with its own uninstaller leaves
#     the second's Explorer entries, Apps entry and Start-menu entries, which
#     name the second's folder; the second, uninstalled by the registered
#     QuietUninstallString as Windows would run it, takes its folder and
#     every entry with it.
# Prints PASS/FAIL lines and "N passed, N failed"; exits non-zero on a failure.
#
# Usage: scripts/windows/test-installer.sh DIST_DIR [--version X.Y]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"

dist="" version=""
while [ $# -gt 0 ]; do
  case "$1" in
    --version) version="$2"; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "test-installer.sh: unknown option '$1'" >&2; exit 2 ;;
    *) [ -z "$dist" ] || { echo "test-installer.sh: one DIST_DIR only" >&2; exit 2; }; dist="$1"; shift ;;
  esac
done
[ -n "$dist" ] || { echo "usage: test-installer.sh DIST_DIR [--version X.Y]" >&2; exit 2; }
if [ -z "$version" ]; then
  version="$(sed -nE 's/^[[:space:]]*project\([[:space:]]*Sarumo[[:space:]]+VERSION[[:space:]]+([0-9][0-9.]*).*/\1/p' \
    "$root/CMakeLists.txt" | head -n1)"
fi
dist="$(cd "$dist" && pwd)"
zip="$dist/sarumo-$version-win64.zip"
setup="$dist/sarumo-$version-setup.exe"
for f in "$zip" "$setup"; do
  [ -f "$f" ] || { echo "test-installer.sh: missing $f (run scripts/windows/package.sh first)" >&2; exit 2; }
done

need=()
command -v wine >/dev/null || need+=(wine wine64)
command -v unzip >/dev/null || need+=(unzip)
[ ${#need[@]} -eq 0 ] || "$here/../apt-install.sh" "${need[@]}"

# What both packages hold; the installer adds its uninstaller.
guide="はじめにお読みください.txt"
files=(GPL-3.txt JSON-COPYRIGHT.txt LGPL-3.txt LICENSE.txt QT-COPYRIGHT.txt QT-NOTICE.txt
  README-WINDOWS.txt README.txt XXHASH-COPYRIGHT.txt sarumo-cli.exe sarumo.exe "$guide")
text_files=(GPL-3.txt JSON-COPYRIGHT.txt LGPL-3.txt LICENSE.txt QT-COPYRIGHT.txt QT-NOTICE.txt
  README-WINDOWS.txt README.txt XXHASH-COPYRIGHT.txt "$guide")
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Sarumo'
uninstall_links=("Uninstall Sarumo.lnk" "Sarumo のアンインストール.lnk")
guide_link="はじめにお読みください.lnk"

# Wine names files in the Unix locale's encoding: the Japanese file and
# shortcut names need a UTF-8 locale that exists, as Japanese users' do.
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8
ja=""
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo localedef -i ja_JP -f UTF-8 ja_JP.UTF-8 2>/dev/null || true
fi
locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$' && ja=ja_JP.UTF-8

passed=0 failed=0
pass() { echo "PASS: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL: $1${2:+ ($2)}"; failed=$((failed + 1)); }
check() {  # DESCRIPTION COMMAND...
  local what="$1"; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
seconds_since() { local ms=$(($(now_ms) - $1)); printf '%d.%d' $((ms / 1000)) $((ms % 1000 / 100)); }
same_set() {  # "LIST A" "LIST B", newline-separated, order aside
  [ "$(printf '%s\n' "$1" | sort)" = "$(printf '%s\n' "$2" | sort)" ]
}

work="$(mktemp -d)"
export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
# No Mono or Gecko prompts, and no menu entries on this machine for the
# shortcuts made inside the prefix.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [ "${KEEP_PREFIX:-0}" = 1 ]; then echo "Kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# ---- The zip ----
echo "== $zip"
top="sarumo-$version"
expected_listing="$(printf '%s/\n' "$top"; printf "$top/%s\n" "${files[@]}")"
check "zip lists exactly $top/ and its ${#files[@]} files" \
  same_set "$(unzip -Z1 "$zip")" "$expected_listing"
check "zip passes unzip -t" unzip -tqq "$zip"
unzip -qq "$zip" -d "$work/unzipped"
portable="$work/unzipped/$top"
crlf_only() { ! LC_ALL=C grep -q $'[^\r]$\|^$\|\r\r' "$1"; }
bom_where_needed() {  # FILE: one UTF-8 byte-order mark at the start when not ASCII, else none
  python3 - "$1" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
bom = b"\xef\xbb\xbf"
body = data[len(bom):] if data.startswith(bom) else data
sys.exit(bom in body or data.startswith(bom) == body.isascii())
EOF
}
for f in "${text_files[@]}"; do
  check "zip: $f has CRLF line ends" crlf_only "$portable/$f"
  check "zip: $f has a byte-order mark exactly when it is not ASCII" bom_where_needed "$portable/$f"
done
check "zip: README-WINDOWS.txt names $guide" grep -q "$guide" "$portable/README-WINDOWS.txt"

# ---- Install ----
echo "== $setup"
start=$(now_ms)
mkdir -p "$WINEPREFIX"
wineboot -i >/dev/null 2>&1
wineserver -w
echo "new Wine prefix: $(seconds_since "$start") s"

win_to_unix() { local p="${1//\\//}"; echo "$WINEPREFIX/drive_c${p#[Cc]:}"; }
appdata="$(win_to_unix "$(wine cmd /c 'echo %APPDATA%' | tr -d '\r')")"
localappdata="$(win_to_unix "$(wine cmd /c 'echo %LOCALAPPDATA%' | tr -d '\r')")"
programs="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
menu="$programs/Sarumo"

reg_value() {  # NAME -> the value's data, or nothing (also when the key is gone)
  { wine reg query "$uninstall_key" /v "$1" /reg:64 2>/dev/null || true; } | tr -d '\r' |
    sed -nE "s/^ +$1 +REG_[A-Z_]+ +(.*)$/\\1/p"
}
key_gone() { ! wine reg query "$uninstall_key" /reg:64 >/dev/null 2>&1; }
listing() { (cd "$1" && ls -A); }

# A registry key and its subkeys as "KEY|NAME|DATA" lines (reg-lines.py);
# nothing when the key is missing.
reg_dump() {
  local file="$WINEPREFIX/drive_c/sarumo-export.reg"
  rm -f "$file"
  wine reg export "$1" 'C:\sarumo-export.reg' /y >/dev/null 2>&1 || return 0
  python3 "$here/reg-lines.py" "$file"
}

# The Explorer entry: one verb on each of these classes of the user's.
verb="Sarumo.Open"
verb_text="Sarumoで開く"
classes='HKCU\Software\Classes'
verb_classes=('SystemFileAssociations\.jww' 'SystemFileAssociations\.jws' 'Directory'
  'Directory\Background')
verb_entries() {
  local c
  for c in "${verb_classes[@]}"; do reg_dump "$classes\\$c\\shell\\$verb"; done
}
expected_verb_entries() {  # INSTALL_FOLDER (a Windows path)
  local c key argument
  for c in "${verb_classes[@]}"; do
    argument='%1'
    [ "$c" = 'Directory\Background' ] && argument='%V\.'
    key="HKEY_CURRENT_USER\\Software\\Classes\\$c\\shell\\$verb"
    printf '%s|@|%s\n' "$key" "$verb_text"
    printf '%s|Icon|%s\n' "$key" "$1\\sarumo.exe"
    printf '%s|MultiSelectModel|Single\n' "$key"
    printf '%s\\command|@|"%s\\sarumo.exe" "%s"\n' "$key" "$1" "$argument"
  done
}
check_verb_entries() {  # INSTALL_FOLDER (a Windows path)
  local got
  got="$(verb_entries)"
  echo "Explorer entries in the registry:"
  sed 's/^/  /' <<<"$got"
  if same_set "$got" "$(expected_verb_entries "$1")"; then
    pass "Explorer entry $verb_text on .jww, .jws, folders and their background runs $1\\sarumo.exe"
  else
    fail "Explorer entries" "expected: $(expected_verb_entries "$1" | tr '\n' ' ')"
  fi
}

# What a CAD program set up for .jww before Sarumo came, and another
# program's entry beside Sarumo's: neither installing nor uninstalling may
# change them.
wine reg add "$classes\\.jww" /ve /d JwCad.Drawing /f >/dev/null 2>&1
wine reg add "$classes\\JwCad.Drawing\\shell\\open\\command" /ve /d '"C:\jwcad\Jw_win.exe" "%1"' /f \
  >/dev/null 2>&1
wine reg add 'HKLM\Software\Classes\.jww' /ve /d JwCad.Drawing /f /reg:64 >/dev/null 2>&1
wine reg add "$classes\\SystemFileAssociations\\.jww\\shell\\OtherTool\\command" /ve \
  /d '"C:\other\tool.exe" "%1"' /f >/dev/null 2>&1
others() {
  reg_dump "$classes\\.jww"
  reg_dump "$classes\\JwCad.Drawing"
  reg_dump 'HKLM\Software\Classes\.jww'
  reg_dump "$classes\\SystemFileAssociations\\.jww\\shell\\OtherTool"
}
others_before="$(others)"
echo "Set up before installing, to be kept:"
sed 's/^/  /' <<<"$others_before"
check "the CAD program's .jww association and another program's entry are set up" \
  [ "$(printf '%s\n' "$others_before" | wc -l)" = 4 ]

test_start=$(now_ms)
rc=0
start=$(now_ms)
wine "$setup" /S || rc=$?
echo "install: $(seconds_since "$start") s"
check "installer /S exits 0" [ "$rc" = 0 ]
inst="$WINEPREFIX/drive_c/Program Files/Sarumo"
inst_win='C:\Program Files\Sarumo'
check "install folder holds exactly the packaged files and Uninstall.exe" \
  same_set "$(listing "$inst" 2>/dev/null)" "$(printf '%s\n' "${files[@]}" Uninstall.exe)"
for f in "${files[@]}"; do
  check "installed $f is the zip's" cmp -s "$inst/$f" "$portable/$f"
done
check "Start menu: Sarumo.lnk" [ -f "$menu/Sarumo.lnk" ]
check "Start menu: $guide_link" [ -f "$menu/$guide_link" ]
check "Start menu: the uninstaller's shortcut" \
  [ -f "$menu/${uninstall_links[0]}" -o -f "$menu/${uninstall_links[1]}" ]
declare -A want=(
  [DisplayName]="Sarumo"
  [DisplayVersion]="$version"
  [Publisher]="Sarumo"
  [InstallLocation]="$inst_win"
  [UninstallString]="\"$inst_win\\Uninstall.exe\""
  [QuietUninstallString]="\"$inst_win\\Uninstall.exe\" /S"
  [NoModify]="0x1"
  [NoRepair]="0x1"
)
for name in DisplayName DisplayVersion Publisher InstallLocation UninstallString QuietUninstallString NoModify NoRepair; do
  got="$(reg_value "$name")"
  if [ "$got" = "${want[$name]}" ]; then pass "registry $name = $got"
  else fail "registry $name" "is '$got', not '${want[$name]}'"; fi
done
size="$(reg_value EstimatedSize)"
if [ -n "$size" ] && [ $((size)) -ge 1000 ]; then pass "registry EstimatedSize = $((size)) KB"
else fail "registry EstimatedSize" "is '$size'"; fi
check_verb_entries "$inst_win"
check "install left the .jww association and the other entry as they were" \
  [ "$(others)" = "$others_before" ]
cli_says="$(wine "$inst/sarumo-cli.exe" --version 2>&1 | tr -d '\r' || true)"
check "installed sarumo-cli.exe --version says '$cli_says'" [ "$cli_says" = "sarumo-cli $version" ]

# ---- The user's files, then uninstall in place ----
user_files=(
  "$inst/ユーザー図面.jww"
  "$inst/sarumo.ini"
  "$appdata/Sarumo/sarumo.ini"
  "$localappdata/Sarumo/sarumo.ini"
)
for f in "${user_files[@]}"; do
  mkdir -p "$(dirname "$f")"
  printf '[user]\r\nfile=%s\r\n' "${f##*/}" >"$f"
done

# _?= takes the rest of the command line as it is, unquoted. Wine quotes an
# argument holding a space, so the folder goes in as separate words, which
# Wine joins with single spaces.
read -r -a in_place <<<"_?=$inst_win"
start=$(now_ms)
rc=0
wine "$inst/Uninstall.exe" /S "${in_place[@]}" || rc=$?
echo "uninstall in place: $(seconds_since "$start") s"
check "uninstaller /S _?= exits 0" [ "$rc" = 0 ]
# Run in place, the uninstaller cannot delete itself.
rm -f "$inst/Uninstall.exe"
rmdir "$inst" 2>/dev/null || true
check "uninstaller removed $guide" [ ! -e "$inst/$guide" ]
check "install folder keeps only the user's two files" \
  same_set "$(listing "$inst" 2>/dev/null)" "$(printf '%s\n' ユーザー図面.jww sarumo.ini)"
for f in "${user_files[@]}"; do
  check "user's ${f#"$WINEPREFIX/drive_c/"} is untouched" \
    [ "$(cat "$f" 2>/dev/null)" = "$(printf '[user]\r\nfile=%s\r\n' "${f##*/}")" ]
done
check "Start-menu folder Sarumo is gone" [ ! -e "$menu" ]
check "registry entry is gone" key_gone
check "Explorer entries are gone" [ -z "$(verb_entries)" ]
check "keys made for the Explorer entries alone are gone" \
  [ -z "$(reg_dump "$classes\\SystemFileAssociations\\.jws")" ]
check "uninstall left the .jww association and the other entry as they were" \
  [ "$(others)" = "$others_before" ]

# ---- Two installs, each in a folder of its own; the first uninstalled by its
# own uninstaller, the second by the registered QuietUninstallString ----
rm -f "${user_files[@]:0:2}"
rmdir "$inst" 2>/dev/null || true
other_win='C:\Apps\Sarumo Test'
other="$(win_to_unix "$other_win")"
read -r -a dest <<<"/D=$other_win"
# This time as a Japanese user: the uninstaller's shortcut gets its Japanese
# name, and the uninstaller, run as before, must still find it.
[ -n "$ja" ] || echo "SKIP: a Japanese user's install (no ja_JP.UTF-8 locale to run it in)"
rc=0
LC_ALL="${ja:-${LC_ALL:-}}" wine "$setup" /S "${dest[@]}" || rc=$?
check "installer /S /D=\"$other_win\" exits 0 and installs there" \
  [ "$rc" = 0 -a -f "$other/sarumo.exe" -a ! -e "$inst" ]
[ -z "$ja" ] || check "Start menu: ${uninstall_links[1]}" [ -f "$menu/${uninstall_links[1]}" ]
check "Start menu: $guide_link, as a Japanese user's too" [ -f "$menu/$guide_link" ]
quiet="$(reg_value QuietUninstallString)"
check "QuietUninstallString names $other_win" [ "$quiet" = "\"$other_win\\Uninstall.exe\" /S" ]
check_verb_entries "$other_win"

# A second install beside it, into another folder: the Apps entry, the
# Start-menu entries and the Explorer entries are now the second's.
second_win='C:\Apps\Sarumo Zwei'
second="$(win_to_unix "$second_win")"
read -r -a dest <<<"/D=$second_win"
rc=0
wine "$setup" /S "${dest[@]}" || rc=$?
check "installer /S /D=\"$second_win\" exits 0 and installs there beside $other_win" \
  [ "$rc" = 0 -a -f "$second/sarumo.exe" -a -f "$other/sarumo.exe" ]
check "InstallLocation names $second_win" [ "$(reg_value InstallLocation)" = "$second_win" ]
check_verb_entries "$second_win"

# The first install's own uninstaller, in place: it removes its folder, and
# none of the entries, which name the second's.
read -r -a in_place <<<"_?=$other_win"
rc=0
wine "$other/Uninstall.exe" /S "${in_place[@]}" || rc=$?
check "uninstaller of $other_win /S _?= exits 0" [ "$rc" = 0 ]
rm -f "$other/Uninstall.exe"
rmdir "$other" 2>/dev/null || true
check "the first install's folder is gone" [ ! -e "$other" ]
check "the second install's folder is whole" \
  same_set "$(listing "$second" 2>/dev/null)" "$(printf '%s\n' "${files[@]}" Uninstall.exe)"
echo "After uninstalling $other_win:"
check_verb_entries "$second_win"
check "the Apps entry is still the second's" \
  [ "$(reg_value InstallLocation)" = "$second_win" -a \
    "$(reg_value QuietUninstallString)" = "\"$second_win\\Uninstall.exe\" /S" ]
check "the second's Start-menu entries are still there" \
  [ -f "$menu/Sarumo.lnk" -a -f "$menu/$guide_link" ]

# The second install, by its registered QuietUninstallString as Windows runs
# it: now everything goes.
quiet="$(reg_value QuietUninstallString)"
printf '@%s\r\n' "$quiet" >"$WINEPREFIX/drive_c/quiet-uninstall.bat"
start=$(now_ms)
wine cmd /c 'C:\quiet-uninstall.bat' >/dev/null 2>&1 || true
wineserver -w  # the uninstaller runs on from a copy of itself in the temporary folder
echo "QuietUninstallString uninstall: $(seconds_since "$start") s"
check "the install folder is gone, with nothing left in it" [ ! -e "$second" ]
check "Start-menu folder Sarumo is gone again" [ ! -e "$menu" ]
check "registry entry is gone again" key_gone
check "Explorer entries are gone again" [ -z "$(verb_entries)" ]
check "keys made for the Explorer entries alone are gone again" \
  [ -z "$(reg_dump "$classes\\SystemFileAssociations\\.jws")" ]
check "the .jww association and the other entry are still as they were" \
  [ "$(others)" = "$others_before" ]
check "the user's AppData files are still there" \
  [ -f "$appdata/Sarumo/sarumo.ini" -a -f "$localappdata/Sarumo/sarumo.ini" ]
echo "install and uninstall checks: $(seconds_since "$test_start") s"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
