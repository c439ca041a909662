#!/usr/bin/env bash
# The sound module links nothing the program has not loaded already: it speaks the sound
# server's protocol itself, so no client library (and no codec behind one) comes in with it.
#   module_libraries.sh MODULE
set -euo pipefail
module=$1
needed=$(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || { echo "no libraries read from $module" >&2; exit 1; }
status=0
for lib in $needed; do
  case "$lib" in
    libc.so.*|libm.so.*|libstdc++.so.*|libgcc_s.so.*|libQt6Core.so.*) ;;
    libasan.so.*|libubsan.so.*) ;;  # the sanitizer build's runtime, in the program too
    *) echo "the sound module links $lib" >&2; status=1 ;;
  esac
done
[ $status -ne 0 ] || echo "the sound module links only: $needed" | tr '\n' ' '
echo
exit $status
