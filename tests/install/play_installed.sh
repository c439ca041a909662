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
# Xvfb takes a free display itself (two of these tests may start at one moment) and says which
# once it takes connections, on a pipe read here.
mkfifo "$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
pids+=($!)
read -r -t 30 display < "$scratch/display" || fail "Xvfb did not start"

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
# The game opens its sound module when it first plays: the module is watched from before the
# game starts, each time it is opened and closed again (closed, it is mapped if it loaded).
exec {opened}< <(exec inotifywait -m -e close_nowrite "$(realpath "$module")" 2>&1)
pids+=($!)
read -r -t 30 -u "$opened" line && [ "$line" = "Setting up watches." ] &&
  read -r -t 30 -u "$opened" line && [ "$line" = "Watches established." ] ||
  fail "inotifywait cannot watch $module"

"$program" ${exec_line#mirelo} >"$scratch/game.log" 2>&1 &
game=$!
pids+=($game)

windows() { xdotool search --onlyvisible --pid "$game" 2>/dev/null || true; }
# The first shown window of process $1 whose caption matches the regular expression $2, once there
# is one (xdotool waits for it); nothing after 30 s.
window_of() {
  { timeout 30 xdotool search --sync --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null ||
    true; } | head -n 1
}
title=$(window_of "$game" '^Mirelo Ver')
[ -n "$title" ] || fail "the title window did not come up"
# A message at the start comes with the title window; when none comes there is no event to wait
# for, so the test gives it a second.
sleep 1
[ "$(windows | wc -l)" -eq 1 ] || fail "more than the title window is shown (a message?)"
cmp -s "$XDG_DATA_HOME/mirelo/Mirelo.Rnk" "$data/Mirelo.Rnk" ||
  fail "the data folder did not get the shipped empty ranking"

# The start button has the focus: space presses it.
xdotool windowfocus --sync "$title"
xdotool key space
gamewin=$(window_of "$game" '^Mirelo$')
[ -n "$gamewin" ] || fail "no game window after the start button"

module_loaded() { grep -qF "$(realpath "$module")" /proc/$game/maps; }
until module_loaded; do
  read -r -t 30 -u "$opened" _ || fail "the sound module $module was not loaded"
done

# The player's background picture, all magenta, from the data folder: settings menu (Alt+S), its
# second item.
convert -size 8x8 xc:'#ff00ff' BMP3:"$XDG_DATA_HOME/mirelo/BackPic.bmp"
xdotool windowfocus --sync "$gamewin"
# The menu opens as the game handles Alt+S, before it reads the keys that follow it.
xdotool key alt+s Down Return
magenta() {
  import -window "$gamewin" "$scratch/game.png" &&
    convert "$scratch/game.png" -fill black +opaque '#ff00ff' -fill white -opaque '#ff00ff' \
      -colorspace gray -format '%[fx:mean > 0.3]' info: | grep -qx 1
}
# The repaint with the picture is the one step that shows no event outside the game: it is looked
# at again until it shows, for up to 30 s.
for _ in $(seq 300); do magenta && break; sleep 0.1; done
magenta || fail "the background picture from $XDG_DATA_HOME/mirelo is not shown"
[ "$(windows | wc -l)" -eq 2 ] || fail "a message came up with the background picture"

xdotool windowfocus --sync "$gamewin"
xdotool key F1
# The viewer is known by its window's class (the game's is "mirelo").
viewerwin=$({ timeout 30 xdotool search --sync --onlyvisible --classname '^mirelo-help$' \
  2>/dev/null || true; } | head -n 1)
[ -n "$viewerwin" ] || fail "F1 did not start a help viewer that shows a window"
viewer_pid=$(xdotool getwindowpid "$viewerwin")
pids+=($viewer_pid)
[ "$(readlink "/proc/$viewer_pid/exe")" = "$(realpath "$viewer")" ] ||
  fail "F1 started $(readlink "/proc/$viewer_pid/exe"), not the help viewer $viewer"
args=$(tr '\0' '\n' < /proc/$viewer_pid/cmdline | tail -n +2)
[ "$args" = "$help" ] || fail "the viewer got '$args', not '$help'"

kill -0 "$game" 2>/dev/null || fail "the game ended"
[ -z "$(ls -A "$scratch/play")" ] || fail "the game wrote into the folder it was started from"
[ ! -e "$HOME/Mirelo.Rnk" ] || fail "the game wrote into the home folder"
echo "the installed game plays from $scratch/play"
