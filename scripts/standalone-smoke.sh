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

# Never the real home or machine folders: everything the program writes lands here.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache"
export PALLVENOR_USER_DATA_DIR="$work/user" PALLVENOR_COMMON_DATA_DIR="$work/common"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$PALLVENOR_USER_DATA_DIR" "$PALLVENOR_COMMON_DATA_DIR"
unset XAUTHORITY

# A private X server on the first free display.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

# A private JACK server with the dummy backend: real, paced audio callbacks without a sound card.
export JACK_DEFAULT_SERVER="pallvenor-smoke-$$" JACK_NO_AUDIO_RESERVATION=1
jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 10 >/dev/null 2>&1 || fail "jackd did not start"

# Ask for JACK, so the test does not depend on which sound cards the machine has.
cat >"$XDG_CONFIG_HOME/$name.settings" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>
  </VALUE>
</PROPERTIES>
EOF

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
