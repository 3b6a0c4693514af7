#!/usr/bin/env bash
# Smoke test of the standalone program as a user meets it: on a private X server, with JACK's dummy
# backend as its sound card and a temporary home, its window must appear, show something, open its
# audio ports and close cleanly through its own close button.
#   standalone-smoke.sh <path of the standalone program> [folder for the screenshot and logs]
# Exits 77 (a skip for CTest) only when Xvfb or jackd is not installed.
set -uo pipefail

app=${1:?usage: standalone-smoke.sh <standalone program> [output folder]}
name=Pallvenor

fail() { echo "FAIL: $*"; for f in "$work"/*.log; do [ -s "$f" ] && { echo "--- $f"; tail -n 20 "$f"; }; done; exit 1; }

for tool in Xvfb jackd; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (scripts/setup.sh installs it); the standalone program was not started."
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/pallvenor-smoke.XXXXXX")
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
[ -x "$app" ] || fail "no standalone program at $app"

. "$(dirname "$0")/standalone-sandbox.sh"
start_sandbox smoke

"$app" >"$work/app.log" 2>&1 &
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
