#!/usr/bin/env bash
# Installs what the project needs, builds the app and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"
if [ ! -x build/app/morvelant ]; then
  # The window does not exist yet: run what does exist.
  echo "The shell's window is not built yet; running the foundation's self-checks instead."
  exec ctest --preset default -L unit
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No display: run under Xvfb, save a screenshot once the page has loaded, and quit.
  exec xvfb-run -a -s "-screen 0 1920x1080x24" env MORVELANT_SCREENSHOT="$PWD/build/screenshot.png" ./build/app/morvelant
fi
exec ./build/app/morvelant
