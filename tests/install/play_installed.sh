#!/usr/bin/env bash
# Plays an installed copy of the game as a player would: started by its menu entry's command from
# a folder of its own, under a private Xvfb, with a fresh home and data folder. Checks that the
# title window comes up without a message, that the first start made the per-user data folder
# with the shipped empty ranking, that a game starts, that the sound module is loaded from the
# installed tree, that the settings menu's background item shows the "BackPic.bmp" the player put
# in that folder, and that F1 starts the installed help viewer on the installed help file.
#   Usage: play_installed.sh PREFIX SCRATCH     (PREFIX holds bin/ or games/mirelo; SCRATCH is
#   emptied)
set -euo pipefail
prefix=$(realpath "$1")
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"/{play,home,data,runtime}
scratch=$(realpath "$scratch")
chmod 700 "$scratch/runtime"

fail() { echo "FAIL: $*" >&2; [ -s "$scratch/game.log" ] && sed 's/^/game: /' "$scratch/game.log" >&2; exit 1; }
# Waits up to 30 s for a command to succeed.
wait_for() {
  local what=$1; shift
  for _ in $(seq 300); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  fail "$what"
}

# The plain layout of the install rules, or a distribution's games layout.
first() { local f; for f in "$@"; do [ -e "$f" ] && { echo "$f"; return; }; done; }
program=$(first "$prefix"/bin/mirelo "$prefix"/games/mirelo)
[ -x "$program" ] || fail "no program in $prefix/bin or $prefix/games"
module=$(first "$prefix"/lib/mirelo/mirelo-sound.so "$prefix"/lib/*/mirelo/mirelo-sound.so \
  "$prefix"/lib/games/mirelo/mirelo-sound.so)
viewer=$(first "$prefix"/libexec/mirelo/mirelo-help "$prefix"/lib/games/mirelo/mirelo-help)
data=$(first "$prefix"/share/mirelo "$prefix"/share/games/mirelo)
help="$data/Mirelo.hlp"
[ -n "$module" ] && [ -n "$viewer" ] && [ -f "$help" ] || fail "the tree lacks the module, viewer or help"

pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT
# Xvfb takes a free display itself and says which: two of these tests may start at one moment.
: > "$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
pids+=($!)
wait_for "Xvfb did not start" test -s "$scratch/display"
display=$(tr -dc 0-9 < "$scratch/display")
wait_for "Xvfb did not start" test -e /tmp/.X11-unix/X$display

# Nothing of the developer's set-up reaches the game; no sound server is started for it.
unset MIRELO_HELP_VIEWER MIRELO_SOUND_MODULE MIRELO_RECORD QT_QPA_PLATFORM LD_LIBRARY_PATH
printf 'autospawn = no\n' > "$scratch/client.conf"
export DISPLAY=":$display" HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" \
  XDG_RUNTIME_DIR="$scratch/runtime" PULSE_CLIENTCONFIG="$scratch/client.conf" \
  PULSE_SERVER="unix:$scratch/no-server"

cd "$scratch/play"
# The command of the menu entry (its main group, not its actions), with the installed program.
exec_line=$(sed -n '/^\[Desktop Entry\]/,/^\[/s/^Exec=//p' \
  "$prefix"/share/applications/org.mirelo.Mirelo.desktop)
[ "${exec_line%% *}" = mirelo ] || fail "unexpected Exec line: $exec_line"
"$program" ${exec_line#mirelo} >"$scratch/game.log" 2>&1 &
game=$!
pids+=($game)

windows() { xdotool search --onlyvisible --pid "$game" 2>/dev/null || true; }
# The shown windows of the game whose caption matches a pattern.
named() {
  local w
  for w in $(windows); do
    # shellcheck disable=SC2053
    [[ "$(xdotool getwindowname "$w")" == $1 ]] && echo "$w"
  done
  return 0
}
title_up() { [ -n "$(named "Mirelo Ver*")" ]; }
wait_for "the title window did not come up" title_up
sleep 1
[ "$(windows | wc -l)" -eq 1 ] || fail "more than the title window is shown (a message?)"
cmp -s "$XDG_DATA_HOME/mirelo/Mirelo.Rnk" "$data/Mirelo.Rnk" ||
  fail "the data folder did not get the shipped empty ranking"

# The start button has the focus: space presses it.
xdotool windowfocus --sync "$(named "Mirelo Ver*")"
xdotool key space
game_up() { [ -n "$(named "Mirelo")" ]; }
wait_for "no game window after the start button" game_up

module_loaded() { grep -qF "$(realpath "$module")" /proc/$game/maps; }
wait_for "the sound module $module was not loaded" module_loaded

# The player's background picture, all magenta, from the data folder: settings menu (Alt+S), its
# second item.
convert -size 8x8 xc:'#ff00ff' BMP3:"$XDG_DATA_HOME/mirelo/BackPic.bmp"
gamewin=$(named "Mirelo")
xdotool windowfocus --sync "$gamewin"
xdotool key alt+s
sleep 0.5
xdotool key Down Return
magenta() {
  import -window "$gamewin" "$scratch/game.png" &&
    convert "$scratch/game.png" -fill black +opaque '#ff00ff' -fill white -opaque '#ff00ff' \
      -colorspace gray -format '%[fx:mean > 0.3]' info: | grep -qx 1
}
wait_for "the background picture from $XDG_DATA_HOME/mirelo is not shown" magenta
[ "$(windows | wc -l)" -eq 2 ] || fail "a message came up with the background picture"

xdotool windowfocus --sync "$gamewin"
xdotool key F1
viewer_pid=""
find_viewer() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/exe" 2>/dev/null)" = "$(realpath "$viewer")" ] || continue
    viewer_pid=${p#/proc/}
    return 0
  done
  return 1
}
wait_for "F1 did not start the help viewer $viewer" find_viewer
pids+=($viewer_pid)
args=$(tr '\0' '\n' < /proc/$viewer_pid/cmdline | tail -n +2)
[ "$args" = "$help" ] || fail "the viewer got '$args', not '$help'"
viewer_up() { [ -n "$(xdotool search --onlyvisible --pid "$viewer_pid" 2>/dev/null)" ]; }
wait_for "the help viewer shows no window" viewer_up

kill -0 "$game" 2>/dev/null || fail "the game ended"
[ -z "$(ls -A "$scratch/play")" ] || fail "the game wrote into the folder it was started from"
[ ! -e "$HOME/Mirelo.Rnk" ] || fail "the game wrote into the home folder"
echo "the installed game plays from $scratch/play"
