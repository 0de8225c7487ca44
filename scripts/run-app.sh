#!/usr/bin/env bash
# Installs what is missing, builds Quorvane and runs it. Without a display it says so and
# starts the app under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_BUILD_BENCH=OFF
cmake --build build/release --target quorvane

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display found: starting Quorvane under a virtual X server (Xvfb)."
    exec xvfb-run -a -s "-screen 0 1600x1000x24" build/release/src/app/quorvane "$@"
fi
exec build/release/src/app/quorvane "$@"
