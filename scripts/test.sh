#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test (unit and end-to-end under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"
# End-to-end tests need a display: one private X server serves the whole run.
exec xvfb-run -a -s "-screen 0 1920x1080x24" ctest --preset default -j "$(nproc)" "$@"
