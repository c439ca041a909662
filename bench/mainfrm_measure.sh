#!/usr/bin/env bash
# Measures the game window under a private Xvfb: time to the first painted window, CPU spent until
# then and resident memory, beside a bare Qt window in a program that links only Qt Widgets
# (bench/mainfrm_bare), both started in turn, median of the runs; then CPU use at level 9, paused,
# and inside a tick's pause.   Usage: bench/mainfrm_measure.sh [build folder] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-25}
probe="$build/bench/mainfrm_probe"
bare="$build/bench/mainfrm_bare"
for p in "$probe" "$bare"; do
  [ -x "$p" ] || { echo "no $p: build the mainfrm_probe and mainfrm_bare targets first" >&2; exit 2; }
done

display=""
for n in $(seq 120 199); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { display=$n; break; }
done
runtime=$(mktemp -d); chmod 700 "$runtime"
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$runtime"' EXIT
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X$display ] && break; sleep 0.05; done
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$runtime"
# The probe does not lie beside the sound module; the game it stands for does.
export MIRELO_SOUND_MODULE="$build/mirelo-sound.so"

# One start: "<ms to the first painted window> <CPU ms until then> <resident kB a second later>".
first_window() {
  local start end cpu rss
  start=$(date +%s%N)
  { read -r _ _ cpu; end=$(date +%s%N); read -r _ rss; } < <("$@")
  echo "$(( (end - start) / 1000000 )) $cpu $rss"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

results=$(mktemp)
for _ in $(seq "$runs"); do
  echo "bare $(first_window "$bare")" >> "$results"
  echo "game $(first_window "$probe" --first-window)" >> "$results"
done
for who in bare game; do
  ms=$(awk -v w=$who '$1 == w {print $2}' "$results" | median)
  cpu=$(awk -v w=$who '$1 == w {print $3}' "$results" | median)
  kb=$(awk -v w=$who '$1 == w {print $4}' "$results" | median)
  printf '%-5s first window %4d ms   CPU until then %5.1f ms   resident %6.1f MB\n' \
    "$who" "$ms" "$cpu" "$(echo "$kb / 1024" | bc -l)"
  eval "${who}_ms=$ms ${who}_cpu=$cpu ${who}_kb=$kb"
done
printf 'game / bare: first window %.2f, CPU %.2f, resident %.2f (median of %d runs each)\n' \
  "$(echo "$game_ms / $bare_ms" | bc -l)" "$(echo "$game_cpu / $bare_cpu" | bc -l)" \
  "$(echo "$game_kb / $bare_kb" | bc -l)" "$runs"
rm -f "$results"
printf '%-16s %s\n' "level 9, 20 s" "$("$probe" --play-level9 20)"
printf '%-16s %s\n' "paused, 10 s" "$("$probe" --paused 10)"
printf '%-16s %s\n' "in a wait, 5 s" "$("$probe" --in-wait 5)"
