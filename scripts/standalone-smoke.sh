#!/usr/bin/env bash
# Smoke test of the standalone program as a user meets it: on a private X server, with JACK's dummy
# backend as its sound card and a temporary home, its window must appear, show something, open its
# audio ports and close cleanly through its own close button.
#   standalone-smoke.sh <path of the standalone program> [folder for the screenshot and logs]
# Exits 77 (a skip for CTest) only when Xvfb or jackd is not installed.
set -uo pipefail

app=${1:?usage: standalone-smoke.sh <standalone program> [output folder]}
name=Pallvenor

. "$(dirname "$0")/standalone-sandbox.sh"
open_sandbox smoke "${2:-}"
[ -x "$app" ] || fail "no standalone program at $app"

start_sandbox smoke

start_program app.log "at start" "$app"

ports=""
for _ in $(seq 50); do
  ports=$(jack_lsp 2>/dev/null | grep "^$name:" | tr '\n' ' ')
  [[ "$ports" == *"$name:out_1"* ]] && break
  sleep 0.1
done
[[ "$ports" == *"$name:out_1"* ]] || fail "the program opened no JACK ports (ports: $(jack_lsp 2>/dev/null | tr '\n' ' '))"

sleep 1 # let it paint
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -ge 100 ] && [ "$HEIGHT" -ge 100 ] || fail "the window is only ${WIDTH}x${HEIGHT}"
shot="$out/standalone.png"
xwd -root -silent | /usr/bin/convert xwd:- "$shot" || fail "no screenshot"
spread=$(/usr/bin/convert "$shot" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -colorspace Gray -format '%[fx:standard_deviation]' info:)
awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' || fail "the window shows nothing (grey spread $spread)"

# Close as a user does: the close button at the right end of the window's own title bar.
rm -f "$XDG_CONFIG_HOME/$name.settings"
xdotool mousemove "$((X + WIDTH - 19))" "$((Y + 16))" click 1
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not close from its close button"
wait "$app_pid"
rc=$?
[ "$rc" -eq 0 ] || fail "the program exited with $rc"
[ -s "$XDG_CONFIG_HOME/$name.settings" ] || fail "the program closed without saving its settings"

echo "OK: window ${WIDTH}x${HEIGHT} at $X,$Y on $DISPLAY, ports: $ports, screenshot: $shot"
