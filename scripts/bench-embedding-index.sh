#!/usr/bin/env bash
# Builds and runs the embedding index benchmark (nearest-neighbour search, upserts at three
# sizes beside a keyed anchor, a wide library index query). Not part of the tests; prints its
# figures.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=build-bench
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target quarn-embedding-bench -j"$(nproc)" >/dev/null
echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) threads"
"$BUILD/quarn-embedding-bench"
