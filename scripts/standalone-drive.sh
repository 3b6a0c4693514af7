#!/usr/bin/env bash
# The standalone program driven as a user drives it: started as `make run` starts it, on a private
# X server with JACK's dummy backend as its sound card and a temporary home. Keys and clicks go
# through the X server (xdotool); what they changed is read from the window and from screenshots:
#   F11 fills the screen and F11 again gives the old size back,
#   a click on the power switch of the settings page dims the window and a second click undims it,
#   Ctrl+Q ends the program cleanly, its settings saved.
#   standalone-drive.sh <build folder> [folder for the screenshots]
# Exits 77 (a skip for CTest) only when Xvfb or jackd is not installed.
set -uo pipefail

build=${1:?usage: standalone-drive.sh <build folder> [output folder]}
name=Pallvenor
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "FAIL: $*"; for f in "$work"/*.log; do [ -s "$f" ] && { echo "--- $f"; tail -n 20 "$f"; }; done; exit 1; }

for tool in Xvfb jackd; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (scripts/setup.sh installs it); the standalone program was not started."
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/pallvenor-drive.XXXXXX")
out=${2:-$work/out}
mkdir -p "$out"
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

for tool in xdotool xwd /usr/bin/convert jack_wait jack_lsp; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (scripts/setup.sh installs it)"
done

. "$(dirname "$0")/standalone-sandbox.sh"
start_sandbox drive

# the README's run command, after its build
bash "$here/run-standalone.sh" "$build" >"$work/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)

window=""
for _ in $(seq 100); do
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended on its own at start"
  window=$(xdotool search --name "^$name\$" 2>/dev/null | head -n1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no window named $name appeared"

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

# The power switch is the first row of the settings page: its icon is the first blue thing in the
# right half of the window from the top. A click on it switches the power off and the editor dims
# (its contrast falls to a quarter); a second click switches it on again.
read -r power_x power_y < <(/usr/bin/convert "$out/start.png" -crop "$((WIDTH / 2))x$((HEIGHT / 2))+$((X + WIDTH / 2))+$Y" +repage txt:- |
  awk -v x0="$((X + WIDTH / 2))" -v y0="$Y" 'NR > 1 { split($1, p, /[,:]/); split($2, c, /[(),]/);
    if (c[4] > c[2] + 40 && c[4] > 120) { print x0 + p[1], y0 + p[2]; exit } }')
[ -n "${power_y:-}" ] || fail "no power switch found on the settings page (screenshot $out/start.png)"
# the editor's rows below the power switch, clear of the window's edges
area="$((WIDTH - 20))x$((Y + HEIGHT - power_y - 60))+$((X + 10))+$((power_y + 15))"
contrast() { /usr/bin/convert "$out/$1.png" -crop "$area" +repage -colorspace Gray -format '%[fx:standard_deviation]' info:; }
on=$(contrast start)
xdotool mousemove "$power_x" "$power_y" click 1
sleep 1
shot off
off=$(contrast off)
awk -v on="$on" -v off="$off" 'BEGIN { exit !(off < on * 0.5) }' \
  || fail "the click on power did not dim the window (contrast $on, then $off)"
xdotool mousemove "$power_x" "$power_y" click 1
sleep 1
shot on
again=$(contrast on)
awk -v on="$on" -v again="$again" 'BEGIN { exit !(again > on * 0.9 && again < on * 1.1) }' \
  || fail "the second click did not undim the window (contrast $on, then $again)"

# Ctrl+Q: the program ends by itself, cleanly, and keeps its settings
rm -f "$XDG_CONFIG_HOME/$name.settings"
key ctrl+q
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "Ctrl+Q did not end the program"
wait "$app_pid"
rc=$?
[ "$rc" -eq 0 ] || fail "the program exited with $rc after Ctrl+Q"
grep -q 'name="filterState"' "$XDG_CONFIG_HOME/$name.settings" 2>/dev/null || fail "the program ended without saving its state"

echo "OK: ${w0}x${h0}, full screen 1280x800 and back, power dims (contrast $on -> $off -> $again), Ctrl+Q quit; screenshots in $out"
