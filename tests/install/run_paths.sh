#!/usr/bin/env bash
# Checks the run paths of the given programs and modules: every entry absolute or relative to
# the file's own folder ($ORIGIN), none empty or relative to the current folder, where the
# loader would take a library planted there before the system's.
#   Usage: run_paths.sh FILE...
set -euo pipefail
status=0
for file; do
  entries=$(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
  [ -n "$entries" ] || continue
  # An empty entry shows as a leading, trailing or doubled colon.
  IFS=: read -r -a parts <<<"$entries:"
  [[ "$entries" == :* || "$entries" == *: || "$entries" == *::* ]] &&
    { echo "FAIL: $file: empty entry in its run path [$entries]"; status=1; continue; }
  for part in "${parts[@]}"; do
    [[ "$part" == /* || "$part" == '$ORIGIN' || "$part" == '$ORIGIN/'* ]] ||
      { echo "FAIL: $file: run path entry '$part' is relative to the current folder"; status=1; }
  done
done
((status == 0)) && echo "run paths of $# files are absolute"
exit $status
