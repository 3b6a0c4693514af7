# Sourced by the standalone checks. open_sandbox <tag> [output folder] skips the check (exit 77) without
# Xvfb or jackd, makes its work folder (removed with everything started, at exit) and checks the
# tools; start_sandbox <tag> gives the program a temporary home and data
# folders, a private X server on the first free display and a private JACK server with the dummy
# backend (real, paced audio callbacks without a sound card), and asks the program for JACK.
# Needs the caller's name.
fail() { echo "FAIL: $*"; for f in "$work"/*.log; do [ -s "$f" ] && { echo "--- $f"; tail -n 20 "$f"; }; done; exit 1; }

open_sandbox() {
  local tool
  for tool in Xvfb jackd; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIPPED: $tool is not installed (scripts/setup.sh installs it); the standalone program was not started."
      exit 77
    fi
  done

  work=$(mktemp -d "${TMPDIR:-/tmp}/pallvenor-$1.XXXXXX")
  out=${2:-$work/out}
  mkdir -p "$out"
  pids=()
  trap cleanup EXIT

  for tool in xdotool xwd /usr/bin/convert jack_wait jack_lsp; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (scripts/setup.sh installs it)"
  done
}

cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$work"
}

# start_program <log name> <when> <command...>: starts the program and waits for its window
# (app_pid, window).
start_program() {
  local log=$1 when=$2
  shift 2
  "$@" >"$work/$log" 2>&1 &
  app_pid=$!
  pids+=($app_pid)
  window=""
  for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended on its own $when"
    window=$(xdotool search --name "^$name\$" 2>/dev/null | head -n1)
    [ -n "$window" ] && return 0
    sleep 0.1
  done
  fail "no window named $name appeared $when"
}

start_sandbox() {
  # Never the real home or machine folders: everything the program writes lands here.
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
  export XDG_CACHE_HOME="$work/home/.cache"
  export PALLVENOR_USER_DATA_DIR="$work/user" PALLVENOR_COMMON_DATA_DIR="$work/common"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$PALLVENOR_USER_DATA_DIR" "$PALLVENOR_COMMON_DATA_DIR"
  unset XAUTHORITY

  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  exec 3>&-
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"

  export JACK_DEFAULT_SERVER="pallvenor-$1-$$" JACK_NO_AUDIO_RESERVATION=1
  jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
  pids+=($!)
  jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 10 >/dev/null 2>&1 || fail "jackd did not start"

  # JACK, so the checks do not depend on which sound cards the machine has.
  cat >"$XDG_CONFIG_HOME/$name.settings" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>
  </VALUE>
</PROPERTIES>
EOF
}
