#!/usr/bin/env bash
# Installs what the project needs, builds the app and starts it. Without a display it runs the app in a
# virtual display (Xvfb), saves a screenshot of the window to build/screenshot.png once the page has
# loaded, and quits.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)" --target morvelant
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  rm -f build/screenshot.png
  xvfb-run -a -s "-screen 0 1920x1080x24" env MORVELANT_SCREENSHOT="$PWD/build/screenshot.png" ./build/app/morvelant
  echo "Screenshot of the window: build/screenshot.png"
  exit 0
fi
exec ./build/app/morvelant
