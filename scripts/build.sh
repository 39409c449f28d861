#!/usr/bin/env bash
# Builds the web pages and the native side into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -f web/vite.config.ts ]; then (cd web && npx vite build --logLevel warn); fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
