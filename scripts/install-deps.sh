#!/usr/bin/env bash
# Installs what building, running and testing Quorvane needs on Debian 12 (run as root).
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins qtkeychain-qt6-dev libgl-dev libxcb-xinput-dev
    libbenchmark-dev
    xvfb xauth trayer xdotool dbus dbus-x11 systemd procps python3-venv
    fonts-dejavu-core
)
# The Node dependency checks run the real npm and pnpm; a fresh machine has neither, so they come
# from the distribution unless a Node.js is already installed (Debian's trusts the system's certificates).
command -v node >/dev/null || packages+=(nodejs ca-certificates)
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# pnpm comes from the npm registry.
if ! command -v pnpm >/dev/null; then
    echo "Installing: pnpm@9"
    npm install -g pnpm@9
fi
