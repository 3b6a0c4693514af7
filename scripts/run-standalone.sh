#!/usr/bin/env bash
# Starts the standalone program built in the given build folder.
set -euo pipefail
build=${1:-build/release}
app="$build/apps/Pallvenor_artefacts/Release/Standalone/Pallvenor"
if [ ! -x "$app" ]; then
  echo "The standalone program is not built yet."
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Pallvenor needs a desktop to open its window: no DISPLAY is set."
  exit 1
fi
exec "$app"
