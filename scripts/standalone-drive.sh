#!/usr/bin/env bash
# The standalone program driven as a user drives it: started as `make run` starts it, on a private
# X server with JACK's dummy backend as its sound card and a temporary home. Keys and clicks go
# through the X server (xdotool); what they changed is read from the window and from screenshots:
#   F11 fills the screen and F11 again gives the old size back,
#   on the EQ graph three double-clicks add three bands, one is dragged, the band menu makes it a
#   low shelf and two undos take both back, and the bands are saved as a preset,
#   Ctrl+Q ends the program cleanly, its settings saved, and a fresh start shows the bands as left;
#   cleared there, the preset loaded from the preset bar brings them back.
#   standalone-drive.sh <build folder> [folder for the screenshots]
# Exits 77 (a skip for CTest) only when Xvfb or jackd is not installed.
set -uo pipefail

build=${1:?usage: standalone-drive.sh <build folder> [output folder]}
name=Pallvenor
here=$(cd "$(dirname "$0")" && pwd)

. "$(dirname "$0")/standalone-sandbox.sh"
open_sandbox drive "${2:-}"

start_sandbox drive

# the README's run command, after its build
start_program app.log "at start" bash "$here/run-standalone.sh" "$build"

# the framework's splash logo fades out within its first seconds
sleep 5

geometry() { eval "$(xdotool getwindowgeometry --shell "$window")"; }
shot() { xwd -root -silent | /usr/bin/convert xwd:- "$out/$1.png" || fail "no screenshot $1"; }
key() { xdotool windowfocus --sync "$window" 2>/dev/null; xdotool key --clearmodifiers "$@"; sleep 1; }

geometry
w0=$WIDTH h0=$HEIGHT x0=$X y0=$Y
[ "$w0" -ge 900 ] && [ "$h0" -ge 556 ] || fail "the window is only ${w0}x${h0}"
shot start

# F11: the whole screen; F11 again: the old size
key F11
geometry
[ "$WIDTH" -eq 1280 ] && [ "$HEIGHT" -eq 800 ] || fail "F11 did not fill the screen (${WIDTH}x${HEIGHT})"
shot fullscreen
key F11
geometry
[ "$WIDTH" -eq "$w0" ] && [ "$HEIGHT" -eq "$h0" ] || fail "F11 again did not give back ${w0}x${h0} (${WIDTH}x${HEIGHT})"

# The EQ screen as a new user meets it. The flat curve is the bright line across the middle of the
# graph; a band lifts it where the band sits.
column_ink() { # screenshot, root column: the rows (root y) of bright grey curve ink in that column
  /usr/bin/convert "$out/$1.png" -crop "1x$((HEIGHT * 2 / 3))+$2+$((Y + HEIGHT / 3))" +repage txt:- |
    awk -v y0="$((Y + HEIGHT / 3))" 'NR > 1 { split($1, p, /[,:]/); split($2, c, /[(),]/);
      d = c[2] - c[4]; if (d < 0) d = -d; if (c[2] > 150 && c[3] > 150 && c[4] > 150 && d < 30) print y0 + p[2] }'
}
curve_top() { column_ink "$1" "$2" | head -n1; }
lifted() { # screenshot, column, at least: the curve there lies that many pixels above the 0 dB line
  local top; top=$(curve_top "$1" "$2")
  [ -n "$top" ] && [ "$((zero - top))" -ge "$3" ]
}
flat() { local top; top=$(curve_top "$1" "$2"); [ -n "$top" ] && [ "$((zero - top))" -le 2 ] && [ "$((top - zero))" -le 2 ]; }

xa=$((X + WIDTH * 35 / 100)) xb=$((X + WIDTH / 2)) xc=$((X + WIDTH * 65 / 100)) xlow=$((X + 12))
zero=$(curve_top start "$xb")
[ -n "$zero" ] || fail "no flat curve on the EQ graph (screenshot $out/start.png)"
for x in $xa $xc $xlow; do flat start "$x" || fail "the curve is not flat at start (column $x, screenshot $out/start.png)"; done
yb=$((zero - 60))

# three bands by double-clicks above the line
for x in $xa $xb $xc; do
  xdotool mousemove "$x" "$yb" click --repeat 2 --delay 90 1
  sleep 0.6
done
sleep 1
shot bands
for x in $xa $xb $xc; do lifted bands "$x" 40 || fail "a double-click at $x did not add a band there (screenshot $out/bands.png)"; done

# drag the middle band to the right and down
xdotool mousemove "$xb" "$yb" mousedown 1
for step in 1 2 3 4 5 6 7 8; do xdotool mousemove "$((xb + step * 10))" "$((yb + step * 3))"; sleep 0.05; done
xdotool mouseup 1
sleep 1
shot dragged
xd=$((xb + 80)) yd=$((yb + 24))
lifted dragged "$xd" 25 || fail "the dragged band is not at its new place (screenshot $out/dragged.png)"

# its menu: the sixth entry from the top is the low shelf among the filter types
xdotool mousemove "$xd" "$yd" click 3
sleep 1
for _ in 1 2 3 4 5 6; do xdotool key Down; sleep 0.15; done
xdotool key Return
sleep 1
shot retyped
lifted retyped "$xlow" 15 || fail "the band menu did not make the band a low shelf (screenshot $out/retyped.png)"

# undo twice: the type, then the drag
key ctrl+z
key ctrl+z
shot undone
flat undone "$xlow" || fail "undo did not take the low shelf back (screenshot $out/undone.png)"
lifted undone "$xb" 40 || fail "the second undo did not bring the band back to its place (screenshot $out/undone.png)"

# save the bands as a preset: the preset bar's save button, a name, Return
presets="$PALLVENOR_USER_DATA_DIR/VEXO/$name/presets"
xdotool mousemove "$((X + 432))" "$((Y + 74))" click 1
sleep 1.5
xdotool mousemove "$((X + 480))" "$((Y + 497))" click 1
sleep 0.3
xdotool type --delay 60 "Three bands"
xdotool key Return
sleep 1.5
shot saved
[ -s "$presets/Three bands.xml" ] || fail "saving the preset wrote no file (screenshot $out/saved.png)"

# Ctrl+Q: the program ends by itself, cleanly, and keeps its settings
rm -f "$XDG_CONFIG_HOME/$name.settings"
key ctrl+q
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "Ctrl+Q did not end the program"
wait "$app_pid"
rc=$?
[ "$rc" -eq 0 ] || fail "the program exited with $rc after Ctrl+Q"
grep -q 'name="filterState"' "$XDG_CONFIG_HOME/$name.settings" 2>/dev/null || fail "the program ended without saving its state"

# a fresh start shows the bands as they were left
start_program app2.log "at its second start" bash "$here/run-standalone.sh" "$build"
sleep 5
geometry
xa=$((X + WIDTH * 35 / 100)) xb=$((X + WIDTH / 2)) xc=$((X + WIDTH * 65 / 100)) xlow=$((X + 12))
shot restarted
zero=$(curve_top restarted "$xlow")
for x in $xa $xb $xc; do lifted restarted "$x" 40 || fail "the fresh start lost the bands (screenshot $out/restarted.png)"; done

# clear the bands, then load the saved preset through the preset bar's open button
xdotool mousemove "$((X + 102))" "$((Y + 74))" click 1
sleep 1
shot cleared
for x in $xa $xb $xc; do flat cleared "$x" || fail "the clear button left bands (screenshot $out/cleared.png)"; done
xdotool mousemove "$((X + 130))" "$((Y + 74))" click 1
sleep 1.5
xdotool mousemove "$((X + 480))" "$((Y + 497))" click 1
sleep 0.3
xdotool type --delay 60 "Three bands.xml"
xdotool key Return
sleep 1.5
shot loaded
for x in $xa $xb $xc; do lifted loaded "$x" 40 || fail "loading the preset did not bring the bands back (screenshot $out/loaded.png)"; done
key ctrl+q
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "Ctrl+Q did not end the second start"

echo "OK: ${w0}x${h0}, full screen 1280x800 and back, three bands added, dragged, retyped, undone and saved as a preset, Ctrl+Q quit, bands back at a fresh start, cleared and loaded back from the preset; screenshots in $out"
