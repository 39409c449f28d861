#!/usr/bin/env bash
# Builds the web pages and the native side into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -f web/vite.config.ts ]; then (cd web && npx vite build --logLevel warn); fi
# QUARN_CPU_VARIANTS (the test run sets it) builds only some of the speech engine's CPU variants.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARN_CPU_VARIANTS="${QUARN_CPU_VARIANTS:-all}" >/dev/null
cmake --build build -j"$(nproc)"
