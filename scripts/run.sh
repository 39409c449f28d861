#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quarn.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
# Registers the "quarn" link scheme with the desktop for this build.
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$apps"
install -m 0644 build/quarn.desktop "$apps/quarn.desktop"
command -v update-desktop-database >/dev/null && update-desktop-database "$apps" >/dev/null 2>&1 || true
command -v xdg-mime >/dev/null && xdg-mime default quarn.desktop x-scheme-handler/quarn >/dev/null 2>&1 || true
export GDK_BACKEND=x11
exec ./build/quarn "$@"
