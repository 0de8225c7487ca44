#!/usr/bin/env bash
# Installs what is missing, builds Quorvane and runs it. Without a display it says so, starts
# the app under a virtual X server and prints that server's display.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_BUILD_BENCH=OFF
cmake --build build/release --target quorvane

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display found: starting Quorvane under a virtual X server (Xvfb)."
    # xvfb-run picks a free display and hands it, with its access cookie, to the command it runs
    # only, so that command says which one it got.
    exec xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
        echo "Quorvane runs on display $DISPLAY (virtual X server). Reach it with" \
            "DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY, e.g. x11vnc to view it or xdotool to drive it."
        exec "$@"' run-app.sh build/release/src/app/quorvane "$@"
fi
exec build/release/src/app/quorvane "$@"
