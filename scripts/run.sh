#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quarn.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
./scripts/install-desktop-entry.sh build/quarn
export GDK_BACKEND=x11
exec ./build/quarn "$@"
