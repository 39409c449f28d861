#!/usr/bin/env bash
# Sync benchmark: generated libraries (BENCH_SIZES, default 1000,10000,100000; or one size in
# BENCH_ITEMS) in a temporary HOME, each synced through the test host into an empty stand-in
# iCloud Drive folder beside rsync -a of the same items/ folder, then once more with nothing
# changed; and the size of 100,000 item tombstones. Not part of the tests; prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/bench-common.sh
bench_test_host build-bench-sync
# library.json is read and written by the manifest worker as built for the pages.
if ! ls web/dist/assets/manifest.worker-*.js >/dev/null 2>&1; then (cd web && npx vite build --logLevel warn); fi
bench_run_module /bench/sync-benchmark.ts
