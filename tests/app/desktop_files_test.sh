#!/usr/bin/env bash
# The desktop entry and the drawing types as a Linux desktop takes them in:
# desktop-file-validate on sarumo.desktop, and the shared-mime-info
# definition compiled by update-mime-database into a database of its own,
# which must know *.jww and *.jws in any case and files by their signature.
# A tool that is not installed skips its part; with none, the test skips.
#
# Usage: desktop_files_test.sh APP_SOURCE_DIR
set -euo pipefail
app="$1"
ran=0 failed=0
fail() { echo "FAIL: $*"; failed=1; }

if command -v desktop-file-validate >/dev/null; then
  ran=1
  desktop-file-validate "$app/sarumo.desktop" || fail "desktop-file-validate sarumo.desktop"
  grep -qx 'Exec=sarumo %F' "$app/sarumo.desktop" || fail "the desktop entry takes no files"
else
  echo "SKIP: desktop-file-validate is not installed (desktop-file-utils)"
fi

if command -v xmllint >/dev/null; then
  ran=1
  xmllint --noout "$app/sarumo-mime.xml" || fail "xmllint sarumo-mime.xml"
fi

if command -v update-mime-database >/dev/null; then
  ran=1
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/mime/packages"
  cp "$app/sarumo-mime.xml" "$work/mime/packages/sarumo.xml"
  # It reports what it does not understand on stderr, and carries on.
  XDG_DATA_HOME="$work" XDG_DATA_DIRS="$work" update-mime-database "$work/mime" 2>"$work/errors" || fail "update-mime-database"
  [ ! -s "$work/errors" ] || fail "update-mime-database says: $(cat "$work/errors")"
  # Globs without case-sensitive="true" match any case.
  for want in '50:application/x-jww:*.jww' '50:application/x-jws:*.jws'; do
    grep -qxF "$want" "$work/mime/globs2" || fail "globs2 lacks $want"
  done
  ! grep -q ':cs$' "$work/mime/globs2" || fail "a glob matches only its own case"
  LC_ALL=C grep -qa 'JwwData\.' "$work/mime/magic" || fail "magic lacks the JWW signature"
  LC_ALL=C grep -qa 'JwsData' "$work/mime/magic" || fail "magic lacks the JWS signature"
  # Every type the desktop entry names is known there or is the folder type.
  types="$(sed -n 's/^MimeType=//p' "$app/sarumo.desktop" | tr ';' '\n')"
  for type in $types; do
    [ "$type" = inode/directory ] || grep -qx "$type" "$work/mime/types" ||
      fail "the desktop entry names $type, which the definition does not"
  done
  for type in application/x-jww application/x-jws; do
    grep -qx "$type" <<<"$types" || fail "the desktop entry does not take $type"
  done
fi

if [ "$ran" = 0 ]; then
  echo "SKIP: none of desktop-file-validate, xmllint, update-mime-database is installed"
  exit 77
fi
[ "$failed" = 0 ] && echo "PASS"
exit "$failed"
