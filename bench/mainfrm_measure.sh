#!/usr/bin/env bash
# Measures the game window under a private Xvfb: time to the first painted window and resident
# memory beside a bare Qt QLabel window (median of 5), and CPU use at level 9, paused, and inside
# a tick's pause.   Usage: bench/mainfrm_measure.sh [build folder]
set -euo pipefail
build=${1:-build}
probe="$build/bench/mainfrm_probe"
[ -x "$probe" ] || { echo "no $probe: build the mainfrm_probe target first" >&2; exit 2; }

display=""
for n in $(seq 120 199); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { display=$n; break; }
done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$runtime"' EXIT
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X$display ] && break; sleep 0.05; done
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
runtime=$(mktemp -d); chmod 700 "$runtime"; export XDG_RUNTIME_DIR="$runtime"

# Milliseconds from the start of the process to its first painted window, and its memory then.
first_window() {
  local start end rss
  start=$(date +%s%N)
  { read -r _; end=$(date +%s%N); read -r _ rss; } < <("$probe" "$1")
  echo "$(( (end - start) / 1000000 )) $rss"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for mode in --bare --first-window; do
  results=$(for _ in 1 2 3 4 5; do first_window "$mode"; done)
  ms=$(echo "$results" | awk '{print $1}' | median)
  kb=$(echo "$results" | awk '{print $2}' | median)
  printf '%-16s first window %4d ms   resident %6.1f MB\n' "$mode" "$ms" "$(echo "$kb / 1024" | bc -l)"
done
printf '%-16s %s\n' "level 9, 20 s" "$("$probe" --play-level9 20)"
printf '%-16s %s\n' "paused, 10 s" "$("$probe" --paused 10)"
printf '%-16s %s\n' "in a wait, 5 s" "$("$probe" --in-wait 5)"
