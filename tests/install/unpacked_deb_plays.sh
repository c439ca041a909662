#!/usr/bin/env bash
# Checks the Debian package's fields, unpacks it with dpkg -x into a scratch folder (no install)
# and plays the unpacked game from another folder.
#   Usage: unpacked_deb_plays.sh PACKAGE_FOLDER SCRATCH
set -euo pipefail
here=$(dirname "$(realpath "$0")")
debs=("$1"/*.deb)
deb=${debs[0]}
scratch=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
field() { dpkg-deb -f "$deb" "$1"; }

[ "$(field Package)" = mirelo ] || fail "package name $(field Package)"
[ "$(field Section)" = games ] || fail "section $(field Section)"
[[ "$(field Maintainer)" == *@* ]] || fail "maintainer $(field Maintainer)"
# Computed from the shared libraries: the program's, the viewer's and the sound module's.
for lib in libc6 libqt6widgets6 libpulse0; do
  [[ ", $(field Depends)" == *", $lib "* ]] || fail "Depends lacks $lib: $(field Depends)"
done
contents=$(dpkg-deb -c "$deb")
grep -q ' ./usr/share/doc/mirelo/copyright$' <<<"$contents" || fail "no copyright file"

rm -rf "$scratch"
mkdir -p "$scratch"
dpkg -x "$deb" "$scratch/root"
grep -q 'MIT License' "$scratch/root/usr/share/doc/mirelo/copyright" || fail "the licence is not MIT"
"$here/play_installed.sh" "$scratch/root/usr" "$scratch/game"
