#!/usr/bin/env bash
# Runs a command on an X server of its own, so window tests running side by side never share
# the pointer, the keyboard focus or each other's windows. Without Xvfb the command runs as is.
set -uo pipefail

if ! command -v Xvfb >/dev/null 2>&1; then
  exec "$@"
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/pallvenor-x.XXXXXX") || exec "$@"
fifo="$dir/display"
mkfifo "$fifo"

# The server picks a free display itself and writes its number once it accepts connections.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
server=$!

cleanup() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

display=
if read -r -t 30 display <"$fifo" && [ -n "$display" ]; then
  DISPLAY=":$display" "$@"
  status=$?
else
  echo "with-display: Xvfb did not start" >&2
  status=1
fi
exit $status
